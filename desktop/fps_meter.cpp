/*
 * Counts frames until at least a second has passed, then writes both rates over the time really
 * elapsed and starts a new span.
 */
#include "desktop/fps_meter.h"

#include <time.h>

#include <algorithm>
#include <cstdio>

namespace desktop {

FpsMeter::FpsMeter(Clock::time_point start, std::chrono::nanoseconds cpuTime)
    : since_(start), cpuSince_(cpuTime) {
    Write(0, 0);
}

bool FpsMeter::Frame(Clock::time_point now, std::chrono::nanoseconds cpuTime) {
    ++frames_;
    const std::chrono::duration<double> span = now - since_;
    if (span < std::chrono::seconds(1)) return false;
    const std::chrono::duration<double> cpu = cpuTime - cpuSince_;
    // 30 frames in 1.5 s with 0.3 s of CPU time give "FPS 20.0 CPU 20.0%". Several busy threads
    // can take the share above 100.
    Write(static_cast<double>(frames_) / span.count(), 100 * cpu.count() / span.count());
    since_ = now;
    cpuSince_ = cpuTime;
    frames_ = 0;
    return true;
}

void FpsMeter::Write(double framesPerSecond, double corePercent) {
    const int written =
        std::snprintf(text_.data(), text_.size(), "FPS %.1f CPU %.1f%%",
                      std::min(framesPerSecond, 99999.0), std::clamp(corePercent, 0.0, 9999.0));
    // snprintf returns a negative number on failure, which becomes an empty text. The capped
    // values need at most 23 characters.
    length_ = std::clamp<size_t>(written < 0 ? 0 : static_cast<size_t>(written), 0, kLongestText);
}

std::chrono::nanoseconds ProcessCpuTime() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

}  // namespace desktop
