#include "tools/art/brush.h"

#include <array>

namespace vz::art {

namespace {

constexpr std::array<std::array<int, 4>, 4> kBayer = {{
    {0, 8, 2, 10},
    {12, 4, 14, 6},
    {3, 11, 1, 9},
    {15, 7, 13, 5},
}};

}  // namespace

Brush Solid(Ink ink) {
    return [ink](int32_t, int32_t) { return ink; };
}

Brush Dithered(Ink base, Ink over, double share) {
    return [=](int32_t x, int32_t y) {
        const double threshold = (kBayer[y & 3][x & 3] + 0.5) / 16.0;
        return threshold < share ? over : base;
    };
}

}  // namespace vz::art
