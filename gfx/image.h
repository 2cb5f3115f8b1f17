#pragma once

#include <cstdint>
#include <vector>

#include "gfx/canvas.h"

namespace gfx {

// A decoded picture: Width x Height colours (0x00BBGGRR), rows top-down.
struct Image {
    int32_t Width = 0;
    int32_t Height = 0;
    std::vector<Color> Pixels;

    Color At(int32_t x, int32_t y) const { return Pixels[static_cast<size_t>(y) * Width + x]; }
};

}  // namespace gfx
