// One whole Wayland frame at full-HD and 4K with every object shown: the frame step composing
// straight into the output's free shm buffer, its commit, and the events that come back (the
// buffer's release, the frame callback), on a private headless sway with one output of each
// size. Timed is the CPU the program uses per frame (the wait for the compositor's frame
// callback costs none); the compositor's CPU per frame is reported beside it. Both are set
// against memcpy of two whole frames measured in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <exception>
#include <map>
#include <memory>
#include <string>

#include "bench_support.h"
#include "desktop/native_platform.h"
#include "scene/flight_scene.h"
#include "scene/scene_setup.h"
#include "sway_server.h"
#include "wayland/compositor.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int64_t kClock = 1700000000;

bench::SwayServer* sway = nullptr;
wayland::Compositor* compositor = nullptr;
std::map<std::string, double> compositorSeconds;  // the compositor's CPU per frame, by W/H

double OwnCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

wayland::OutputSurface* OutputOf(int32_t width, int32_t height) {
    for (wayland::OutputSurface* output : compositor->Surfaces()) {
        if (output->Width() == width && output->Height() == height) return output;
    }
    return nullptr;
}

void WaylandFrame(benchmark::State& state) {
    const auto width = int32_t(state.range(0)), height = int32_t(state.range(1));
    wayland::OutputSurface* output = OutputOf(width, height);
    if (output == nullptr) {
        state.SkipWithError("no output of that size");
        return;
    }
    scene::ScenePlatform platform =
        desktop::MakeNativePlatform(width, height, kClock, gfx::PixelOrder::Rgb, nullptr);
    platform.MakeFrameSurface = [output](int32_t, int32_t) { return output->MakeFrameCanvas(); };
    scene::FlightScene flight(scene::FullSceneSettings(), std::move(platform),
                              desktop::BuiltinPictures());
    flight.SetUp();
    scene::FrameSequence sequence(flight);

    const double swayBefore = bench::ProcessCpuSeconds(sway->Pid());
    double last = OwnCpuSeconds();
    for (auto _ : state) {
        const bool ready = compositor->WaitFor(Clock::now() + std::chrono::seconds(5),
                                               [&] { return output->ReadyForFrame(); });
        if (!ready) {
            state.SkipWithError("the compositor showed no frame within 5 s");
            break;
        }
        output->StepAndPresent(sequence);
        compositor->Flush();
        const double now = OwnCpuSeconds();
        state.SetIterationTime(now - last);
        last = now;
    }
    // The last frame's composition by the compositor, before its CPU is read.
    compositor->WaitFor(Clock::now() + std::chrono::seconds(5),
                        [&] { return output->ReadyForFrame(); });
    const double swayCpu = bench::ProcessCpuSeconds(sway->Pid()) - swayBefore;
    if (state.iterations() > 0) {
        const double perFrame = swayCpu / double(state.iterations());
        state.counters["compositor_ms"] = 1e3 * perFrame;
        compositorSeconds[std::to_string(width) + "/" + std::to_string(height)] = perFrame;
    }
    // The output's buffers go with the next benchmark's; the scene's canvas over them first.
    flight.WorkBitmap.reset();
}

}  // namespace

BENCHMARK(bench::TwoFrameMemcpy)->Name("TwoFrameMemcpy")->Args({1920, 1080})->Args({3840, 2160});
BENCHMARK(WaylandFrame)->Args({1920, 1080})->Args({3840, 2160})->UseManualTime();

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    try {
        bench::SwayServer server({{1920, 1080}, {3840, 2160}});
        sway = &server;
        wayland::Compositor connection;
        compositor = &connection;
        connection.CoverOutputs();
        connection.WaitFor(Clock::now() + std::chrono::seconds(10), [] {
            return OutputOf(1920, 1080) != nullptr && OutputOf(3840, 2160) != nullptr;
        });
        bench::RatioReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        for (const std::string size : {"1920/1080", "3840/2160"}) {
            const auto own = reporter.Time("WaylandFrame/" + size + "/manual_time");
            const auto base = reporter.Time("TwoFrameMemcpy/" + size);
            if (!own || !base) continue;
            std::printf("ratio program CPU per frame / two-frame memcpy at %s: %.2f\n",
                        size.c_str(), *own / *base);
            if (const auto found = compositorSeconds.find(size); found != compositorSeconds.end())
                std::printf("ratio compositor CPU per frame / two-frame memcpy at %s: %.2f\n",
                            size.c_str(), found->second * 1e9 / *base);
        }
        compositor = nullptr;
        sway = nullptr;
        return reporter.Failed() ? 1 : 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "wayland_frame_bench: %s\n", e.what());
        return 1;
    }
}
