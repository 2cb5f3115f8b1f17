// The frame step at full-HD and 4K with every object shown, against the bytes a frame must
// move at the least: the ground copy and the presentation copy, as memcpy of two whole frames,
// measured in the same run. Prints the ratio frame step / baseline per size. Also the tiled
// ground at 4K for tiles from 1 x 1 up, against one whole frame's memcpy (the ground must be
// written once at the least).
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

// The tiled ground alone (BuildBackground) at 3840 x 2160, with a tw x th replacement tile.
void TiledGround(benchmark::State& state) {
    const auto tileWidth = static_cast<int32_t>(state.range(0));
    const auto tileHeight = static_cast<int32_t>(state.range(1));
    settings::SaverSettings s;
    s.Bitmap = true;
    s.LBitmap = "tile.bmp";
    scene::ScenePlatform platform = scene::MakeMemoryPlatform(3840, 2160, 1700000000);
    platform.LoadPicture = [=](const std::string&) {
        return gfx::Image{
            tileWidth, tileHeight,
            std::vector<gfx::Color>(static_cast<size_t>(tileWidth) * tileHeight, 0x00336699)};
    };
    scene::FlightScene flight(s, std::move(platform),
                              scene::LoadPictureFolder(std::string(VZ_SOURCE_DIR) + "/resources"));
    flight.CreateBitmaps();
    for (auto _ : state) {
        flight.BuildBackground();
        benchmark::ClobberMemory();
    }
}

void OneFrameMemcpy(benchmark::State& state) {
    const size_t bytes = size_t{3840} * 2160 * 4;
    std::vector<char> tile(bytes, 1), ground(bytes, 2);
    for (auto _ : state) {
        std::memcpy(ground.data(), tile.data(), bytes);
        benchmark::ClobberMemory();
    }
}

BENCHMARK(OneFrameMemcpy)->Unit(benchmark::kMillisecond);
BENCHMARK(TiledGround)->Args({1, 1})->Args({1, 7})->Args({200, 200})->Unit(benchmark::kMillisecond);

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
    for (const char* tile : {"1/1", "1/7", "200/200"}) {
        const auto ground = reporter.Time(std::string("TiledGround/") + tile);
        const auto base = reporter.Time("OneFrameMemcpy");
        if (ground && base) {
            std::printf("ratio tiled ground (tile %s) / one-frame memcpy at 3840/2160: %.2f\n",
                        tile, *ground / *base);
        }
    }
    benchmark::Shutdown();
    return 0;
}
