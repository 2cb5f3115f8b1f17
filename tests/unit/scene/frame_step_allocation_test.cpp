// The frame step allocates nothing: every operator new of the program is counted while the
// count is switched on.
#include <gtest/gtest.h>

#include "allocations.h"
#include "scene/flight_scene.h"
#include "scene/frame_damage.h"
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

}  // namespace
}  // namespace scene
