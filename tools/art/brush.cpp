/*
 * Builds brushes that choose an ink from the pixel's position alone, mixing inks through a
 * repeating 4 x 4 threshold pattern.
 */
#include "tools/art/brush.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace vz::art {

namespace {

constexpr std::array<std::array<int, 4>, 4> kBayer = {{
    {0, 8, 2, 10},
    {12, 4, 14, 6},
    {3, 11, 1, 9},
    {15, 7, 13, 5},
}};

// Thresholds run from 1/32 to 31/32, so a share of 0 never passes and a share of 1 always does.
double Threshold(int32_t x, int32_t y) { return (kBayer[y & 3][x & 3] + 0.5) / 16.0; }

}  // namespace

Brush Solid(Ink ink) {
    return [ink](int32_t, int32_t) { return ink; };
}

Brush Dithered(Ink base, Ink over, double share) {
    return [=](int32_t x, int32_t y) { return Threshold(x, y) < share ? over : base; };
}

Brush Ramp(std::vector<Ink> inks, std::function<double(int32_t x, int32_t y)> level) {
    return [inks = std::move(inks), level = std::move(level)](int32_t x, int32_t y) {
        const double steps = static_cast<double>(inks.size() - 1);
        const double position = std::clamp(level(x, y), 0.0, 1.0) * steps;
        // Needs at least two inks. With three, level 0.6 gives position 1.2: ink 1, with some
        // pixels of ink 2. The cap at steps - 1 keeps lower + 1 in range at level 1.
        const auto lower = static_cast<size_t>(std::min(std::floor(position), steps - 1));
        return Threshold(x, y) < position - lower ? inks[lower + 1] : inks[lower];
    };
}

}  // namespace vz::art
