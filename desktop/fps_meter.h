#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <string_view>

namespace desktop {

// Frames per second and the share of one core the process used, worked out once a second from
// the frames counted and the process's CPU time, as a short text ("FPS 10.0 CPU 1.5%"). Counting
// a frame allocates nothing.
class FpsMeter {
public:
    using Clock = std::chrono::steady_clock;

    explicit FpsMeter(Clock::time_point start, std::chrono::nanoseconds cpuTime);

    // One frame was shown at `now`, the process having used cpuTime so far. True when the text
    // changed.
    bool Frame(Clock::time_point now, std::chrono::nanoseconds cpuTime);

    std::string_view Text() const { return {text_.data(), length_}; }

    // The longest text there can be.
    static constexpr size_t kLongestText = 24;

private:
    void Write(double framesPerSecond, double corePercent);

    Clock::time_point since_;
    std::chrono::nanoseconds cpuSince_;
    int64_t frames_ = 0;
    std::array<char, kLongestText + 1> text_{};
    size_t length_ = 0;
};

// The CPU time this process has used so far.
std::chrono::nanoseconds ProcessCpuTime();

}  // namespace desktop
