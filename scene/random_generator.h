#pragma once

#include <cstdint>
#include <functional>

namespace scene {

// The scene's one random generator, a 32-bit linear congruential generator reseeded from the
// clock in whole seconds, so that set-ups run within one second draw the same sequence.
class RandomGenerator {
public:
    // clockSeconds gives the current time counted in whole seconds.
    explicit RandomGenerator(std::function<int64_t()> clockSeconds);

    void ReseedRandom();
    // 0..32767: bits 16..30 of the advanced state.
    int32_t NextRandom();

    uint32_t State() const { return state_; }

private:
    std::function<int64_t()> clockSeconds_;
    uint32_t state_ = 0;
};

}  // namespace scene
