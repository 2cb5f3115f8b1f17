#pragma once

#include <cstdint>
#include <functional>

#include "tools/art/palette.h"

namespace vz::art {

// The ink a shape is painted with at each pixel.
using Brush = std::function<Ink(int32_t x, int32_t y)>;

Brush Solid(Ink ink);
// Mixes two inks by an ordered 4 x 4 dither: share is the part of pixels (0..1) that get `over`.
Brush Dithered(Ink base, Ink over, double share);

}  // namespace vz::art
