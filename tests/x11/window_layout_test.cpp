// The scene's size for a window, and where its frame shows in the window.
// gtest before the X headers, whose macros None and Status would clash.
// clang-format off
#include <gtest/gtest.h>
// clang-format on

#include <ostream>
#include <vector>

#include "x11/presenter.h"
#include "x11/scene_size.h"

namespace x11 {

void PrintTo(const Box& box, std::ostream* out) {
    *out << box.Width << "x" << box.Height << "+" << box.X << "+" << box.Y;
}

namespace {

// One row of the scene table. The boxes read as x, y, width and height, and what is streamed into
// each check so that a failure names its row.
struct SceneCase {
    const char* what;
    Box window;
    bool own;
    Box monitor;
    int32_t screenWidth, screenHeight;
    SceneSize expected;
};

TEST(SceneSizeTest, TheWindowsOwnSizeOrItsMonitorsNeverLargerThanTheScreen) {
    // The monitors stand side by side, so the screen that spans them is 1920 + 1024 = 2944 wide
    // and a scene on the right one starts at x 1920.
    const Box full{0, 0, 1920, 1080}, right{1920, 0, 1024, 768};
    // With own false, a window smaller than its monitor, such as the 320x240 preview, gets the
    // monitor's size and origin, while the root, which spans both, keeps its own size. With own
    // true the window's size stands. Either way width and height are capped separately at the
    // screen: 16384x500 becomes 1920x500.
    const SceneCase cases[] = {
        {"the daemon's window on its monitor",
         {0, 0, 1920, 1080},
         false,
         full,
         2944,
         1080,
         {1920, 1080, 0, 0}},
        {"the daemon's window on the second monitor",
         {1920, 0, 1024, 768},
         false,
         right,
         2944,
         1080,
         {1024, 768, 1920, 0}},
        {"the root across both monitors",
         {0, 0, 2944, 1080},
         false,
         full,
         2944,
         1080,
         {2944, 1080, 0, 0}},
        {"a preview: the monitor's size",
         {100, 50, 320, 240},
         false,
         right,
         2944,
         1080,
         {1024, 768, 1920, 0}},
        {"the own window at its own size",
         {0, 0, 640, 480},
         true,
         full,
         1920,
         1080,
         {640, 480, 0, 0}},
        {"a window larger than the screen",
         {0, 0, 20000, 20000},
         false,
         full,
         1920,
         1080,
         {1920, 1080, 0, 0}},
        {"an own window larger than the screen",
         {0, 0, 16384, 500},
         true,
         full,
         1920,
         1080,
         {1920, 500, 0, 0}},
    };
    for (const SceneCase& c : cases) {
        const SceneSize size = FitScene(c.window, c.own, c.monitor, c.screenWidth, c.screenHeight);
        EXPECT_EQ(size.Width, c.expected.Width) << c.what;
        EXPECT_EQ(size.Height, c.expected.Height) << c.what;
        EXPECT_EQ(size.OriginX, c.expected.OriginX) << c.what;
        EXPECT_EQ(size.OriginY, c.expected.OriginY) << c.what;
    }
}

struct PlacementCase {
    const char* what;
    int32_t frameWidth, frameHeight, windowWidth, windowHeight;
    gfx::Rect expected;
};

TEST(PlacementTest, AShrunkFrameKeepsItsShapeBetweenBars) {
    // Right and Bottom lie one past the frame. 1920x1080 into 320x240 scales by 1/6 to 320x180 and
    // leaves 60 rows, 30 of them above. 640x480 into 320x200 gives a width of 266.67, rounded to
    // 267; of the 53 columns left over, 26 go to the left, so the right edge is 26 + 267 = 293.
    const PlacementCase cases[] = {
        {"the frame's size", 640, 480, 640, 480, {0, 0, 640, 480}},
        {"a larger window: the frame at its corner", 640, 480, 8000, 8000, {0, 0, 640, 480}},
        {"a 16:9 frame into a 4:3 preview: bars above and below",
         1920,
         1080,
         320,
         240,
         {0, 30, 320, 210}},
        {"a 4:3 frame into a wide window: bars left and right",
         640,
         480,
         320,
         200,
         {26, 0, 293, 200}},
        {"the same shape, rounded", 640, 480, 213, 160, {0, 0, 213, 160}},
        {"wider than the frame but not as high", 640, 480, 1000, 240, {340, 0, 660, 240}},
        {"a sliver keeps a row", 1920, 1080, 1, 1, {0, 0, 1, 1}},
        {"a very wide sliver", 1920, 1080, 1000, 1, {499, 0, 501, 1}},
    };
    for (const PlacementCase& c : cases) {
        const gfx::Rect r =
            Presenter::Placement(c.frameWidth, c.frameHeight, c.windowWidth, c.windowHeight);
        EXPECT_EQ(r.Left, c.expected.Left) << c.what;
        EXPECT_EQ(r.Top, c.expected.Top) << c.what;
        EXPECT_EQ(r.Right, c.expected.Right) << c.what;
        EXPECT_EQ(r.Bottom, c.expected.Bottom) << c.what;
    }
}

// The monitors of the root as the daemon sees them, and what of the screen none of them shows.
TEST(RootMonitorsTest, EachMonitorOnceAndTheDeadZoneBetweenThem) {
    const Box left{0, 0, 1920, 1080}, right{1920, 0, 1024, 768};
    const struct {
        const char* what;
        std::vector<Box> monitors;
        int32_t screenWidth, screenHeight;
        std::vector<Box> distinct, dead;
    } cases[] = {
        {"two monitors of unequal heights",
         {left, right},
         2944,
         1080,
         {left, right},
         {{1920, 768, 1024, 312}}},
        {"none: the whole screen", {}, 640, 480, {{0, 0, 640, 480}}, {}},
        {"a mirror and a clone inside another are none of their own",
         {left, {0, 0, 1280, 720}, left, right},
         2944,
         1080,
         {left, right},
         {{1920, 768, 1024, 312}}},
        {"empty and off-screen ones dropped, one cut to the screen",
         {{0, 0, 0, 480},
          {5000, 0, 640, 480},
          {2147483600, 0, 2147483600, 480},
          {-100, 0, 740, 480}},
         1280,
         480,
         {{0, 0, 640, 480}},
         {{640, 0, 640, 480}}},
        {"a gap between and below: rows joined where they can be",
         {{0, 0, 100, 100}, {200, 0, 100, 50}},
         300,
         100,
         {{0, 0, 100, 100}, {200, 0, 100, 50}},
         {{100, 0, 100, 50}, {100, 50, 200, 50}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<Box> distinct =
            DistinctMonitors(c.monitors, c.screenWidth, c.screenHeight);
        EXPECT_EQ(distinct, c.distinct);
        EXPECT_EQ(DeadZone(distinct, c.screenWidth, c.screenHeight), c.dead);
    }
}

// A server that lists thousands of monitors gets the first few, each a scene, and no long wait.
TEST(RootMonitorsTest, AFloodOfMonitorsIsCut) {
    std::vector<Box> flood;
    for (int32_t i = 0; i < 100000; ++i) flood.push_back({i % 1000, i / 1000, 1, 1});
    const std::vector<Box> distinct = DistinctMonitors(flood, 1000, 100);
    ASSERT_EQ(distinct.size(), kMostMonitors);
    EXPECT_EQ(distinct.back(), (Box{static_cast<int32_t>(kMostMonitors) - 1, 0, 1, 1}));
    const std::vector<Box> dead = DeadZone(distinct, 1000, 100);
    EXPECT_EQ(dead.front(), (Box{static_cast<int32_t>(kMostMonitors), 0, 1000 - 64, 1}));
    EXPECT_EQ(dead.back(), (Box{0, 1, 1000, 99}));
}

TEST(PlaceAlongTest, OffsetsFromEitherEdgeOfTheScreen) {
    // From the near edge the offset is the position itself; from the far edge it is screen - size
    // - offset, as in 1920 - 300 - 20 = 1600.
    EXPECT_EQ(PlaceAlong(10, false, 300, 1920), 10);
    EXPECT_EQ(PlaceAlong(0, true, 300, 1920), 1620);
    EXPECT_EQ(PlaceAlong(20, true, 300, 1920), 1600);
    EXPECT_EQ(PlaceAlong(0, true, 16384, 1920), -14464);  // off the screen to the left
    // The plain result, 1920 - 16384 - 32767 = -47231, does not fit the signed 16 bits the X
    // protocol has for a window position, so it stops at -32768.
    EXPECT_EQ(PlaceAlong(32767, true, 16384, 1920), -32768);
}

TEST(MonitorNumberAtTest, ThePlaceOfTheMonitorThatHoldsThePoint) {
    const std::vector<Box> monitors = {{0, 0, 1920, 1080}, {1920, 0, 1024, 768}};
    const struct {
        int32_t X, Y;
        std::optional<int32_t> Number;
    } cases[] = {
        {960, 540, 0},
        {1919, 1079, 0},
        {1920, 0, 1},
        {2432, 384, 1},
        {2432, 900, std::nullopt},  // below the smaller monitor: none shows
                                    // it
        {-1, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MonitorNumberAt(monitors, c.X, c.Y), c.Number) << c.X << "," << c.Y;
    }
}

}  // namespace
}  // namespace x11
