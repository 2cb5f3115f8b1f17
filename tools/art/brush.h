#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "tools/art/palette.h"

namespace vz::art {

// The ink a shape is painted with at each pixel.
using Brush = std::function<Ink(int32_t x, int32_t y)>;

Brush Solid(Ink ink);
// Mixes two inks by an ordered 4 x 4 dither: share is the part of pixels (0..1) that get `over`.
Brush Dithered(Ink base, Ink over, double share);

// Picks along a ramp of inks by level (0 gives the first ink, 1 the last), dithering between
// neighbours so a smooth level gives a smooth shading.
Brush Ramp(std::vector<Ink> inks, std::function<double(int32_t x, int32_t y)> level);

}  // namespace vz::art
