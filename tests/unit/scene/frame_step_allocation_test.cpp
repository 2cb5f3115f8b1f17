// The frame step allocates nothing: every operator new of the program is counted while the
// count is switched on.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "scene/flight_scene.h"
#include "scene/frame_damage.h"
#include "scene/memory_platform.h"
#include "scene_test_support.h"

namespace {
std::atomic<bool> counting{false};
std::atomic<int> allocations{0};
}  // namespace

void* operator new(std::size_t size) {
    if (counting) ++allocations;
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace scene {
namespace {

TEST(FrameStepAllocation, AFullSceneStepAllocatesNothing) {
    FlightScene flight(testing::AllOn(), MakeMemoryPlatform(800, 600, 1700000000),
                       testing::SyntheticPictures());
    flight.SetUp();
    counting = true;
    for (int i = 0; i < 50; ++i) flight.Step();
    counting = false;
    EXPECT_EQ(allocations.load(), 0);

    // The count works: a set-up allocates.
    counting = true;
    flight.CreateBitmaps();
    counting = false;
    EXPECT_GT(allocations.load(), 0);
}

TEST(FrameStepAllocation, IncrementalStepsAllocateNothing) {
    FlightScene flight(testing::AllOn(), MakeMemoryPlatform(1280, 720, 1700000000),
                       testing::SyntheticPictures());
    flight.SetUp();
    FrameDamage damage(flight);
    allocations = 0;
    counting = true;
    for (int i = 0; i < 50; ++i) damage.Step();
    damage.RepaintAll();
    damage.Step();
    counting = false;
    EXPECT_EQ(allocations.load(), 0);
    EXPECT_FALSE(damage.Rects().empty());
}

}  // namespace
}  // namespace scene
