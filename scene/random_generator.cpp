/*
 * Advances a 32-bit state by one multiplication and addition that wrap modulo 2^32. From state 0
 * the first draw is 22695478 >> 16 = 346 only after a second step, since the first gives 1 >> 16 =
 * 0.
 */
#include "scene/random_generator.h"

#include <utility>

namespace scene {

RandomGenerator::RandomGenerator(std::function<int64_t()> clockSeconds)
    : clockSeconds_(std::move(clockSeconds)) {}

void RandomGenerator::ReseedRandom() { state_ = static_cast<uint32_t>(clockSeconds_()); }

int32_t RandomGenerator::NextRandom() {
    state_ = state_ * 22695477u + 1u;
    return static_cast<int32_t>((state_ >> 16) & 0x7FFF);
}

}  // namespace scene
