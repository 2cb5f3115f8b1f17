// The presenters' in-process frame (FrameDamage: plan, compose the damage) three ways: back to
// back as frame_step_bench times it; after a buffer of twice the last-level cache was written
// (the caches taken by others); and after the timer's 100 ms pause, as a real run meets it.
// Beside it the two-frame memcpy of 1920 x 1080 the same three ways, and the frame of a
// 3840 x 2160 screen at scale 2: the 1920 x 1080 scene's damage composed and each rectangle
// enlarged into the screen's image, as the native presenters do before they send it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.h"
#include "gfx/pixel_scale.h"
#include "memory_scene.h"
#include "scene/flight_scene.h"
#include "scene/frame_damage.h"
#include "scene/memory_platform.h"
#include "scene/scene_setup.h"

namespace {

// Twice the largest cache Google Benchmark found (64 MiB when it found none).
size_t EvictionBytes() {
    size_t largest = 0;
    for (const auto& cache : benchmark::CPUInfo::Get().caches) {
        largest = std::max(largest, static_cast<size_t>(cache.size));
    }
    return largest > 0 ? 2 * largest : size_t{64} << 20;
}

void Evict(std::vector<char>& other) {
    static char round = 0;
    std::memset(other.data(), ++round, other.size());
    benchmark::ClobberMemory();
}

// What comes before each timed frame, untimed: nothing (back to back, as frame_step_bench), a
// buffer of other bytes written over the caches, or the timer's 100 ms pause.
enum class Before { Nothing, OtherBytes, Pause };

template <typename Frame>
void Iterate(benchmark::State& state, Before before, Frame&& frame) {
    std::vector<char> other(before == Before::OtherBytes ? EvictionBytes() : 0);
    for (auto _ : state) {
        if (before != Before::Nothing) {
            state.PauseTiming();
            if (before == Before::OtherBytes) Evict(other);
            if (before == Before::Pause)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            state.ResumeTiming();
        }
        frame();
        benchmark::ClobberMemory();
    }
}

void DamagedFrame(benchmark::State& state, Before before) {
    scene::FlightScene flight = bench::MemoryScene(1920, 1080);
    flight.SetUp();
    scene::FrameDamage damage(flight);
    damage.Step();
    Iterate(state, before, [&] { damage.Step(); });
}

// The scene of 1920 x 1080 scene pixels on a 3840 x 2160 screen: the damage composed, then each
// rectangle enlarged into the screen's image.
void ScaledDamagedFrame(benchmark::State& state, Before before) {
    constexpr int32_t kScale = 2, kWidth = 3840, kHeight = 2160;
    scene::FlightScene flight = bench::MemoryScene(kWidth / kScale, kHeight / kScale);
    flight.SetUp();
    std::vector<uint32_t> screen(size_t{kWidth} * kHeight);
    scene::FrameDamage damage(flight);
    damage.Step();
    const gfx::PixelRows frame = flight.WorkBitmap->DirectPixels();
    if (frame.Pixels == nullptr) {
        state.SkipWithError("the memory canvas has no pixels of its own");
        return;
    }
    Iterate(state, before, [&] {
        damage.Step();
        for (const gfx::Rect& rect : damage.Rects()) {
            gfx::EnlargeRect(frame.Pixels, frame.Width, screen.data(), kWidth, kWidth, kHeight,
                             rect, kScale);
        }
    });
}

void TwoFrameMemcpy(benchmark::State& state, Before before) {
    const size_t bytes = size_t{1920} * 1080 * 4;
    std::vector<char> ground(bytes, 1), work(bytes, 2), window(bytes, 3);
    Iterate(state, before, [&] {
        std::memcpy(work.data(), ground.data(), bytes);
        std::memcpy(window.data(), work.data(), bytes);
    });
}

struct Way {
    const char* Name;
    Before Wait;
    // The untimed part is most of an iteration: a fixed count keeps the run short.
    int64_t Iterations;
};
constexpr Way kWays[] = {{"hot", Before::Nothing, 300},
                         {"cold", Before::OtherBytes, 300},
                         {"paused", Before::Pause, 40}};

struct Measured {
    const char* Name;
    void (*Run)(benchmark::State&, Before);
};
constexpr Measured kMeasured[] = {{"TwoFrameMemcpy", TwoFrameMemcpy},
                                  {"DamagedFrame", DamagedFrame},
                                  {"ScaledDamagedFrame", ScaledDamagedFrame}};

std::string Key(const std::string& name, const Way& way) {
    return name + "/" + way.Name + "/iterations:" + std::to_string(way.Iterations);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    for (const Way& way : kWays) {
        for (const Measured& measured : kMeasured) {
            benchmark::RegisterBenchmark((std::string(measured.Name) + "/" + way.Name).c_str(),
                                         measured.Run, way.Wait)
                ->Iterations(way.Iterations)
                ->Unit(benchmark::kMillisecond);
        }
    }
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto base = reporter.Time(Key("TwoFrameMemcpy", kWays[0]));
    for (const Way& way : kWays) {
        const auto memcpy = reporter.Time(Key("TwoFrameMemcpy", way));
        const auto frame = reporter.Time(Key("DamagedFrame", way));
        const auto scaled = reporter.Time(Key("ScaledDamagedFrame", way));
        if (base && memcpy) {
            std::printf("ratio two-frame memcpy %s / hot at 1920/1080: %.2f\n", way.Name,
                        *memcpy / *base);
        }
        if (base && frame) {
            std::printf("ratio damaged frame %s / hot two-frame memcpy at 1920/1080: %.2f\n",
                        way.Name, *frame / *base);
        }
        if (frame && scaled) {
            std::printf("ratio damaged frame %s, 3840/2160 at scale 2 / 1920/1080: %.2f\n",
                        way.Name, *scaled / *frame);
        }
    }
    benchmark::Shutdown();
    return reporter.Failed() ? 1 : 0;
}
