// The whole-pixel enlargement of a whole 3840 x 2160 screen at scales 1, 2, 3 and 8, against a
// memcpy of the same screen bytes measured in the same run: the enlargement must write every
// screen pixel once, and the baseline is the least that costs. Prints the ratio per scale.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench_support.h"
#include "gfx/pixel_scale.h"

namespace {

constexpr int32_t kWidth = 3840, kHeight = 2160;

void ScreenMemcpy(benchmark::State& state) {
    const size_t bytes = size_t{kWidth} * kHeight * 4;
    std::vector<char> scene(bytes, 1), screen(bytes, 2);
    for (auto _ : state) {
        std::memcpy(screen.data(), scene.data(), bytes);
        benchmark::ClobberMemory();
    }
}

void Enlarge(benchmark::State& state) {
    const auto scale = static_cast<int32_t>(state.range(0));
    const int32_t sceneWidth = gfx::SceneLength(kWidth, scale);
    const int32_t sceneHeight = gfx::SceneLength(kHeight, scale);
    std::vector<uint32_t> scene(static_cast<size_t>(sceneWidth) * sceneHeight, 0x00336699);
    std::vector<uint32_t> screen(static_cast<size_t>(kWidth) * kHeight);
    for (auto _ : state) {
        gfx::EnlargeRect(scene.data(), sceneWidth, screen.data(), kWidth, kWidth, kHeight,
                         {0, 0, sceneWidth, sceneHeight}, scale);
        benchmark::ClobberMemory();
    }
}

BENCHMARK(ScreenMemcpy)->Unit(benchmark::kMillisecond);
BENCHMARK(Enlarge)->Arg(1)->Arg(2)->Arg(3)->Arg(8)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto base = reporter.Time("ScreenMemcpy");
    for (const char* scale : {"1", "2", "3", "8"}) {
        const auto time = reporter.Time(std::string("Enlarge/") + scale);
        if (time && base) {
            std::printf("ratio enlargement at scale %s / screen memcpy: %.2f\n", scale,
                        *time / *base);
        }
    }
    return reporter.Failed() ? 1 : 0;
}
