// The frame-rate figures drawn over the scene.
#include "desktop/fps_meter.h"

#include <gtest/gtest.h>

namespace desktop {
namespace {

using namespace std::chrono_literals;

TEST(FpsMeterTest, FramesAndCoreShareOnceASecond) {
    const FpsMeter::Clock::time_point start{};
    FpsMeter meter(start, 5s);
    EXPECT_EQ(meter.Text(), "FPS 0.0 CPU 0.0%");
    // Ten frames in the first second, a fifth of a second of CPU time.
    for (int i = 1; i < 10; ++i) EXPECT_FALSE(meter.Frame(start + i * 100ms, 5s + i * 20ms));
    EXPECT_EQ(meter.Text(), "FPS 0.0 CPU 0.0%");
    EXPECT_TRUE(meter.Frame(start + 1s, 5s + 200ms));
    EXPECT_EQ(meter.Text(), "FPS 10.0 CPU 20.0%");
    // The next second counts from there: 3 frames over two seconds, one core fully used.
    EXPECT_FALSE(meter.Frame(start + 1500ms, 6s));
    EXPECT_FALSE(meter.Frame(start + 1900ms, 6s));
    EXPECT_TRUE(meter.Frame(start + 3s, 7200ms));
    EXPECT_EQ(meter.Text(), "FPS 1.5 CPU 100.0%");
}

TEST(FpsMeterTest, TheTextStaysWithinItsLongestLength) {
    const FpsMeter::Clock::time_point start{};
    FpsMeter meter(start, 0s);
    for (int i = 0; i < 2'000'000; ++i) meter.Frame(start, 0s);  // frames within no time at all
    EXPECT_TRUE(meter.Frame(start + 1s, 1000s));
    EXPECT_EQ(meter.Text(), "FPS 99999.0 CPU 9999.0%");
    EXPECT_LE(meter.Text().size(), FpsMeter::kLongestText);
}

}  // namespace
}  // namespace desktop
