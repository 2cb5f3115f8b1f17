#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tools/art/palette.h"

namespace vz::art {

// A picture of palette indices, rows top-down.
class IndexedImage {
public:
    IndexedImage(int32_t width, int32_t height, Ink fill = Ink::Black);

    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    Ink At(int32_t x, int32_t y) const { return pixels_[Index(x, y)]; }
    void Set(int32_t x, int32_t y, Ink ink) { pixels_[Index(x, y)] = ink; }

    // Copies the whole of source with its top-left corner at (x, y); it must fit.
    void Paste(const IndexedImage& source, int32_t x, int32_t y);

private:
    std::size_t Index(int32_t x, int32_t y) const {
        return static_cast<std::size_t>(y) * width_ + x;
    }

    int32_t width_;
    int32_t height_;
    std::vector<Ink> pixels_;
};

}  // namespace vz::art
