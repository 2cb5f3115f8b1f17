// The frame step at full-HD and 4K with every object shown, against the bytes a frame must
// move at the least: the ground copy and the presentation copy, as memcpy of two whole frames,
// measured in the same run. Prints the ratio frame step / baseline per size.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_support.h"
#include "scene/flight_scene.h"
#include "scene/memory_platform.h"
#include "scene/scene_setup.h"

namespace {

void FrameStep(benchmark::State& state) {
    const auto width = static_cast<int32_t>(state.range(0));
    const auto height = static_cast<int32_t>(state.range(1));
    scene::FlightScene flight(scene::FullSceneSettings(),
                              scene::MakeMemoryPlatform(width, height, 1700000000),
                              scene::LoadPictureFolder(std::string(VZ_SOURCE_DIR) + "/resources"));
    flight.SetUp();
    for (auto _ : state) {
        flight.Step();
        benchmark::ClobberMemory();
    }
}

using bench::TwoFrameMemcpy;

BENCHMARK(TwoFrameMemcpy)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);
BENCHMARK(FrameStep)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* size : {"1920/1080", "3840/2160"}) {
        reporter.PrintRatio("FrameStep", "TwoFrameMemcpy", "frame step / two-frame memcpy", size);
    }
    benchmark::Shutdown();
    return 0;
}
