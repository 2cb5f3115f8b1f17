// The frame step allocates nothing: every operator new of the program is counted while the
// count is switched on.
#include <gtest/gtest.h>

#include "allocations.h"
#include "scene/flight_scene.h"
#include "scene/frame_damage.h"
#include "scene/frame_sequence.h"
#include "scene/memory_platform.h"
#include "scene_test_support.h"

namespace scene {
namespace {

using vz::testing::AllocationsDuring;

TEST(FrameStepAllocation, AFullSceneStepAllocatesNothing) {
    FlightScene flight(testing::AllOn(), MakeMemoryPlatform(800, 600, 1700000000),
                       testing::SyntheticPictures());
    flight.SetUp();
    EXPECT_EQ(AllocationsDuring([&] {
                  for (int i = 0; i < 50; ++i) flight.Step();
              }).Count,
              0);

    // The count works: a set-up allocates.
    EXPECT_GT(AllocationsDuring([&] { flight.CreateBitmaps(); }).Count, 0);
}

TEST(FrameStepAllocation, IncrementalStepsAllocateNothing) {
    FlightScene flight(testing::AllOn(), MakeMemoryPlatform(1280, 720, 1700000000),
                       testing::SyntheticPictures());
    flight.SetUp();
    FrameDamage damage(flight);
    EXPECT_EQ(AllocationsDuring([&] {
                  for (int i = 0; i < 50; ++i) damage.Step();
                  damage.RepaintAll();
                  damage.Step();
              }).Count,
              0);
    EXPECT_FALSE(damage.Rects().empty());
}

// An output two frames behind at scale 2 with the figures on: the sequence's own lists and the
// enlargement take no memory either.
TEST(FrameStepAllocation, FrameSequenceStepsAllocateNothing) {
    class Buffer final : public FrameTarget {
    public:
        bool ScrollShown(int32_t) override { return true; }
        int32_t PixelScale() const override { return 2; }
        OutputPixels Pixels() override { return {Memory.data(), 2560, 1440}; }
        void Put(std::span<const gfx::Rect> rects, bool, const FrameFigures&) override {
            Rects += int32_t(rects.size());
        }
        std::vector<gfx::Color> Memory = std::vector<gfx::Color>(size_t(2560) * 1440);
        int32_t Rects = 0;
    } buffer;
    FlightScene flight(testing::AllOn(), MakeMemoryPlatform(1280, 720, 1700000000),
                       testing::SyntheticPictures());
    flight.SetUp();
    FrameSequence sequence(flight);
    sequence.ShowFigures("FPS 10.0 CPU 1.5%");
    EXPECT_EQ(AllocationsDuring([&] {
                  for (int i = 0; i < 50; ++i) sequence.Step(buffer, i < 2 ? 0 : 2);
                  sequence.PutHeld(buffer);
              }).Count,
              0);
    EXPECT_GT(buffer.Rects, 50);
}

}  // namespace
}  // namespace scene
