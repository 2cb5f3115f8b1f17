/*
 * Checks whole-number pixel scaling from the choice of a scale to the copying of pixels. A stored
 * setting or a DPI gives the scale, SceneLength turns screen lengths into scene lengths with it,
 * and EnlargeRect and ShrinkToScene copy between buffers of those two sizes. Plain numbers are
 * checked against tables, while the main enlarging test works out each expected pixel itself by
 * dividing its coordinates by the scale. Buffers start with known values, so a missing or stray
 * write shows up in the comparison.
 */
#include "gfx/pixel_scale.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/exception.h"

namespace gfx {
namespace {

TEST(PixelScale, ForTheDpiRoundsHalvesUpWithinOneToEight) {
    // 96 DPI is scale 1 and the result is held to 1..8. The pairs 143/144 and 239/240 sit on
    // either side of a half: 144 / 96 = 1.5 gives 2, 239 / 96 = 2.49 still gives 2. INT32_MAX is
    // here because adding half a step to it before dividing would overflow 32 bits.
    const struct {
        int32_t dpi, scale;
    } cases[] = {
        {96, 1},  {120, 1},  {143, 1}, {144, 2}, {192, 2}, {239, 2}, {240, 3},       {288, 3},
        {768, 8}, {2000, 8}, {0, 1},   {-96, 1}, {47, 1},  {1, 1},   {INT32_MAX, 8}, {INT32_MIN, 1},
    };
    for (const auto& c : cases) EXPECT_EQ(ScaleForDpi(c.dpi), c.scale) << "dpi " << c.dpi;
}

TEST(PixelScale, AStoredScaleOfOneToEightWinsOverTheDpi) {
    // A stored value outside 1..8 counts as none, so 9 at 144 DPI gives the DPI's 2 and is not cut
    // down to 8.
    const struct {
        int32_t stored, dpi, scale;
    } cases[] = {
        {0, 96, 1},  {0, 192, 2},  {1, 192, 1},        {3, 96, 3},          {8, 96, 8},
        {9, 144, 2}, {-1, 288, 3}, {INT32_MIN, 96, 1}, {INT32_MAX, 192, 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ChooseScale(c.stored, c.dpi), c.scale) << c.stored << " at " << c.dpi;
    }
}

TEST(PixelScale, SceneLengthIsTheScreenLengthDividedRoundingUp) {
    // Rounding up keeps a scene pixel for a cut last block: 1081 / 3 leaves 1, so the length is
    // 361. Zero and negative lengths give 0. With INT32_MAX at 2, the sum screen + scale - 1 does
    // not fit in 32 bits, yet the exact answer 1073741824 is wanted.
    const struct {
        int32_t screen, scale, length;
    } cases[] = {
        {1920, 1, 1920},
        {1920, 2, 960},
        {1080, 2, 540},
        {1920, 3, 640},
        {1080, 3, 360},
        {1081, 3, 361},
        {1, 8, 1},
        {0, 2, 0},
        {-5, 2, 0},
        {3840, 8, 480},
        {INT32_MAX, 1, INT32_MAX},
        {INT32_MAX, 2, 1073741824},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SceneLength(c.screen, c.scale), c.length) << c.screen << " at " << c.scale;
    }
    for (int32_t bad : {0, -1, 9}) EXPECT_THROW(SceneLength(100, bad), vz::Exception);
}

// Larger than any source value the tests generate, so a copied pixel cannot be mistaken for one
// left alone.
constexpr uint32_t kUntouched = 0xDEADBEEF;

// Right and Bottom are exclusive. The scene's size is not stored, since it follows from the target
// size and changes with each scale.
struct EnlargeCase {
    const char* name;
    int32_t targetWidth, targetHeight;
    Rect rect;  // scene pixels; may reach past the scene
};

// Every target pixel is its scene pixel's inside the enlarged rectangle and untouched outside,
// whatever the scale, with strides wider than the rows on both sides.
TEST(PixelScale, EnlargesARectangleAsWholeBlocksCutAtTheEdges) {
    // The rectangle past the right edge starts at scene column 30 of at most 20, and the empty one
    // has Left equal to Right, so both must leave the whole target untouched.
    const EnlargeCase cases[] = {
        {"the whole of an even screen", 24, 16, {0, 0, 24, 16}},
        {"the whole of an uneven screen", 23, 17, {0, 0, 23, 17}},
        {"a rectangle inside", 40, 30, {1, 2, 4, 3}},
        {"a strip along the bottom, cut there", 23, 17, {0, 2, 30, 30}},
        {"a rectangle past the left and top", 23, 17, {-3, -2, 2, 1}},
        {"a rectangle past the right edge only", 20, 20, {30, 0, 40, 5}},
        {"an empty rectangle", 20, 20, {3, 3, 3, 8}},
        {"one pixel wide", 21, 5, {2, 0, 3, 5}},
    };
    for (const EnlargeCase& c : cases) {
        for (int32_t scale = 1; scale <= kLargestPixelScale; ++scale) {
            SCOPED_TRACE(std::string(c.name) + " at scale " + std::to_string(scale));
            const int32_t sceneWidth = SceneLength(c.targetWidth, scale);
            const int32_t sceneHeight = SceneLength(c.targetHeight, scale);
            // The two strides have different padding, so swapping them or using a width in place
            // of a stride misplaces rows. At scale 2 a 23-pixel target has a scene width of 12, a
            // source stride of 15 and a target stride of 28.
            const int32_t sourceStride = sceneWidth + 3, targetStride = c.targetWidth + 5;
            std::vector<uint32_t> source(static_cast<size_t>(sourceStride) * sceneHeight);
            // Each source pixel, padding included, gets its own value, so a read from a wrong
            // place is noticed.
            for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<uint32_t>(i * 7919);
            std::vector<uint32_t> target(static_cast<size_t>(targetStride) * c.targetHeight + 5,
                                         kUntouched);
            EnlargeRect(source.data(), sourceStride, target.data(), targetStride, c.targetWidth,
                        c.targetHeight, c.rect, scale);
            int32_t mismatches = 0;
            for (int32_t y = 0; y < c.targetHeight; ++y) {
                // Runs to the stride, not the width, so the padding right of each row is checked
                // too.
                for (int32_t x = 0; x < targetStride; ++x) {
                    const int32_t sx = x / scale, sy = y / scale;
                    // The width test must come first in deciding what is read: a padding column
                    // can divide to a scene column that does not exist, and then source is not
                    // indexed.
                    const bool inside = x < c.targetWidth && sx >= c.rect.Left &&
                                        sx < c.rect.Right && sy >= c.rect.Top && sy < c.rect.Bottom;
                    const uint32_t expected =
                        inside ? source[static_cast<size_t>(sy) * sourceStride + sx] : kUntouched;
                    // Counts each mismatch but reports only the first three, to keep a failure
                    // readable.
                    if (target[static_cast<size_t>(y) * targetStride + x] != expected &&
                        ++mismatches < 4) {
                        ADD_FAILURE() << "at " << x << "," << y;
                    }
                }
            }
            EXPECT_EQ(mismatches, 0);
            for (size_t i = static_cast<size_t>(targetStride) * c.targetHeight; i < target.size();
                 ++i) {
                EXPECT_EQ(target[i], kUntouched) << "past the last row";
            }
        }
    }
}

TEST(PixelScale, EnlargedRectIsTheScreenPartOfAScenePart) {
    // Edges are multiplied by the scale and cut to the 1920 x 1080 screen: -4 * 3 = -12 becomes 0,
    // and 360 * 3 = 1080 stays. The last case needs the cut to hold although INT32_MAX * 8 does
    // not fit in 32 bits.
    const struct {
        Rect rect;
        int32_t scale;
        Rect screen;
    } cases[] = {
        {{0, 0, 960, 540}, 2, {0, 0, 1920, 1080}},
        {{0, 0, 640, 360}, 3, {0, 0, 1920, 1080}},
        {{0, 357, 640, 360}, 3, {0, 1071, 1920, 1080}},
        {{10, 20, 30, 40}, 1, {10, 20, 30, 40}},
        {{-4, -4, 2, 2}, 3, {0, 0, 6, 6}},
        {{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, 8, {0, 0, 1920, 1080}},
    };
    for (const auto& c : cases) {
        const Rect got = EnlargedRect(c.rect, c.scale, 1920, 1080);
        EXPECT_EQ((std::vector{got.Left, got.Top, got.Right, got.Bottom}),
                  (std::vector{c.screen.Left, c.screen.Top, c.screen.Right, c.screen.Bottom}));
    }
    uint32_t pixel = 0;
    EXPECT_THROW(EnlargeRect(&pixel, 1, &pixel, 1, 1, 1, {0, 0, 1, 1}, 0), vz::Exception);
    EXPECT_THROW(EnlargeRect(&pixel, 1, &pixel, 1, 1, 1, {0, 0, 1, 1}, 9), vz::Exception);
}

TEST(PixelScale, ShrinkingAnEnlargedPictureGivesItBack) {
    for (int32_t scale = 1; scale <= kLargestPixelScale; ++scale) {
        SCOPED_TRACE(scale);
        // At scale 8 the scene is 3 x 2, and its last column is only 3 screen pixels wide, its
        // last row 5 high.
        const int32_t width = 19, height = 13;  // cut blocks at most scales
        const int32_t sceneWidth = SceneLength(width, scale),
                      sceneHeight = SceneLength(height, scale);
        std::vector<uint32_t> scene(static_cast<size_t>(sceneWidth) * sceneHeight);
        // The added 1 keeps every scene pixel different from the zeros the screen starts with.
        for (size_t i = 0; i < scene.size(); ++i) scene[i] = static_cast<uint32_t>(i * 40503 + 1);
        std::vector<uint32_t> screen(static_cast<size_t>(width + 2) * height);
        EnlargeRect(scene.data(), sceneWidth, screen.data(), width + 2, width, height,
                    {0, 0, sceneWidth, sceneHeight}, scale);
        std::vector<uint32_t> back(scene.size(), kUntouched);
        ShrinkToScene(screen.data(), width + 2, width, height, back.data(), sceneWidth, scale);
        EXPECT_EQ(back, scene);
    }
}

// Monitors that differ in DPI each get the scale of their own; a stored scale of 1..8 is every
// monitor's, and only then is no monitor's DPI asked.
TEST(PixelScale, EachMonitorTakesTheScaleOfItsOwnDpiUnlessOneIsStored) {
    // Sizes come from the differences of the edges, so the monitor from -1280 to 0 is 1280 wide.
    // The last one is 1000 x 521, which at scale 3 rounds up to 334 x 174.
    const std::vector<Rect> monitors = {
        {0, 0, 1920, 1080}, {1920, 0, 5760, 2160}, {-1280, 0, 0, 1024}, {0, 1080, 1000, 1601}};
    const std::vector<int32_t> dpis = {96, 192, 144, 288};
    const struct {
        int32_t stored;
        std::vector<MonitorScale> expected;
        bool asksDpi;
    } cases[] = {
        {0, {{1, 1920, 1080}, {2, 1920, 1080}, {2, 640, 512}, {3, 334, 174}}, true},
        {9, {{1, 1920, 1080}, {2, 1920, 1080}, {2, 640, 512}, {3, 334, 174}}, true},
        {-1, {{1, 1920, 1080}, {2, 1920, 1080}, {2, 640, 512}, {3, 334, 174}}, true},
        {1, {{1, 1920, 1080}, {1, 3840, 2160}, {1, 1280, 1024}, {1, 1000, 521}}, false},
        {3, {{3, 640, 360}, {3, 1280, 720}, {3, 427, 342}, {3, 334, 174}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        // Records the index of each DPI query, so the order and any repeated query are checked as
        // well as the results.
        std::vector<size_t> asked;
        const std::vector<MonitorScale> got = ScaleMonitors(monitors, c.stored, [&](size_t i) {
            asked.push_back(i);
            return dpis.at(i);
        });
        // Must stop the test on a mismatch, because the loop below indexes c.expected by got's
        // size.
        ASSERT_EQ(got.size(), c.expected.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ((std::vector{got[i].Scale, got[i].SceneWidth, got[i].SceneHeight}),
                      (std::vector{c.expected[i].Scale, c.expected[i].SceneWidth,
                                   c.expected[i].SceneHeight}))
                << "monitor " << i;
        }
        const std::vector<size_t> everyMonitor = {0, 1, 2, 3};
        EXPECT_EQ(asked, c.asksDpi ? everyMonitor : std::vector<size_t>());
    }
}

}  // namespace
}  // namespace gfx
