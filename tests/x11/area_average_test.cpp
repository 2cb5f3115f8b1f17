/*
 * Tests AreaAverage, which resizes an image by weighing source pixels by the area they cover. An
 * object is built for one pair of sizes, and Apply then fills a destination the caller has already
 * sized. A table of small images checks exact results, a large frame checks the sums, and the last
 * test checks that bad sizes are refused.
 */
#include "x11/area_average.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "base/exception.h"

namespace x11 {
namespace {

using Pixels = std::vector<uint32_t>;

// The filler has a non-zero top byte, unlike the expected pixels, so a pixel that Apply leaves
// unwritten fails the comparison.
Pixels Averaged(const Pixels& source, int32_t sw, int32_t sh, int32_t dw, int32_t dh) {
    AreaAverage average(sw, sh, dw, dh);
    Pixels dest(static_cast<size_t>(dw) * dh, 0xDEADBEEF);
    average.Apply(source, dest);
    return dest;
}

struct AverageCase {
    const char* what;
    Pixels source;
    int32_t sw, sh, dw, dh;
    Pixels expected;
};

// In "three into two" each result pixel spans 1.5 source pixels: (0 + 0x90 / 2) / 1.5 is 0x30, and
// (0x90 / 2 + 0x30) / 1.5 is 0x50.
TEST(AreaAverage, WeighsEachSourcePixelByTheAreaItCovers) {
    const AverageCase cases[] = {
        {"same size is a copy",
         {0x010203, 0xFFFFFF, 0x000000, 0x808080},
         2,
         2,
         2,
         2,
         {0x010203, 0xFFFFFF, 0x000000, 0x808080}},
        {"top byte dropped", {0xFF123456}, 1, 1, 1, 1, {0x123456}},
        {"four into one, channel by channel",
         {0x000000, 0x0000FF, 0x00FF00, 0xFF0000},
         2,
         2,
         1,
         1,
         {0x404040}},
        {"rounded to the nearest", {0x000001, 0x000000}, 2, 1, 1, 1, {0x000001}},
        {"rounding down below the half", {0x000001, 0x000000, 0x000000}, 3, 1, 1, 1, {0x000000}},
        // Three into two: the middle source pixel is split in halves.
        {"three into two", {0x000000, 0x000090, 0x000030}, 3, 1, 2, 1, {0x000030, 0x000050}},
        {"vertically too", {0x000000, 0x000090, 0x000030}, 1, 3, 1, 2, {0x000030, 0x000050}},
        // Two into three: the middle result pixel sees both halves.
        {"grows as well", {0x000000, 0x000060}, 2, 1, 3, 1, {0x000000, 0x000030, 0x000060}},
        {"white stays white", Pixels(35, 0xFFFFFF), 7, 5, 3, 2, Pixels(6, 0xFFFFFF)},
    };
    for (const AverageCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Averaged(c.source, c.sw, c.sh, c.dw, c.dh), c.expected);
    }
}

TEST(AreaAverage, ScreenSizedFramesDoNotOverflow) {
    const int32_t w = 3840, h = 2160;
    AreaAverage average(w, h, 7, 3);
    // White gives the largest possible sums, and an overflow would show as a darker pixel. The
    // width does not divide evenly by 7, so source columns are split as well.
    const Pixels source(static_cast<size_t>(w) * h, 0xFFFFFF);
    Pixels dest(21);
    average.Apply(source, dest);
    EXPECT_EQ(dest, Pixels(21, 0xFFFFFF));
}

TEST(AreaAverage, RefusesSizesItCannotWorkWith) {
    EXPECT_THROW(AreaAverage(0, 5, 2, 2), vz::Exception);
    EXPECT_THROW(AreaAverage(5, 5, 2, -1), vz::Exception);
    EXPECT_THROW(AreaAverage(40000, 5, 2, 2), vz::Exception);
    AreaAverage average(4, 4, 2, 2);
    // One pixel short of the 4 x 4 source; tooSmall below is likewise one short of 2 x 2.
    Pixels small(15), dest(4);
    EXPECT_THROW(average.Apply(small, dest), vz::Exception);
    Pixels source(16), tooSmall(3);
    EXPECT_THROW(average.Apply(source, tooSmall), vz::Exception);
}

}  // namespace
}  // namespace x11
