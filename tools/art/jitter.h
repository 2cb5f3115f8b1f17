#pragma once

#include <cstdint>

namespace vz::art {

// A small fixed random sequence (a linear congruential generator), so the scattered parts of
// a drawing come out the same on every run and every machine.
class Jitter {
public:
    explicit Jitter(uint32_t seed) : state_(seed) {}

    // Uniform in [low, high).
    double Between(double low, double high) {
        state_ = state_ * 1664525u + 1013904223u;
        return low + (high - low) * ((state_ >> 8) / 16777216.0);
    }

private:
    uint32_t state_;
};

}  // namespace vz::art
