/*
 * Pins the drawn sequence, the seeding and the 32-bit wrap of the generator, which takes its
 * seconds from a clock function passed in by the test.
 */
#include "scene/random_generator.h"

#include <gtest/gtest.h>

#include <vector>

namespace scene {
namespace {

TEST(RandomGenerator, DrawsTheLinearCongruentialSequenceOfTheSecond) {
    int64_t clock = 1700000000;
    RandomGenerator random([&clock] { return clock; });
    random.ReseedRandom();
    std::vector<int32_t> drawn;
    for (int i = 0; i < 8; ++i) drawn.push_back(random.NextRandom());
    EXPECT_EQ(drawn, (std::vector<int32_t>{18382, 27381, 8621, 85, 10834, 17333, 15041, 25854}));

    random.ReseedRandom();  // the same second restarts the same sequence
    EXPECT_EQ(random.NextRandom(), 18382);
    clock += 1;
    // Reseeding sets the state to the clock's second without taking a step, so State() is the
    // plain second until the next draw.
    random.ReseedRandom();
    EXPECT_EQ(random.State(), 1700000001u);
}

TEST(RandomGenerator, StateWrapsAndResultsStayIn15Bits) {
    RandomGenerator random([] { return int64_t{0xFFFFFFFF}; });
    random.ReseedRandom();
    // 0xFFFFFFFF * 22695477 + 1 mod 2^32 = 2^32 - 22695476.
    const int32_t first = random.NextRandom();
    EXPECT_EQ(random.State(), 4272271820u);
    // The result is bits 16 to 30 of the new state: 4272271820 >> 16 is 65189, and the mask takes
    // off 32768 to leave 32421.
    EXPECT_EQ(first, static_cast<int32_t>((4272271820u >> 16) & 0x7FFF));
    for (int i = 0; i < 1000; ++i) {
        const int32_t value = random.NextRandom();
        ASSERT_GE(value, 0);
        ASSERT_LE(value, 32767);
    }
}

}  // namespace
}  // namespace scene
