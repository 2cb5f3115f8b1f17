// The frame step at full-HD and 4K with every object shown, against the bytes a frame must
// move at the least: the ground copy and the presentation copy, as memcpy of two whole frames,
// measured in the same run. Prints the ratio frame step / baseline per size, and the same for
// the frame the presenters compose (only what changed, FrameDamage). Also the tiled ground at 4K
// for tiles from 1 x 1 up, against one whole frame's memcpy (the ground must be written once at
// the least), and each masked-row kernel the processor runs against the plain loop.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_support.h"
#include "gfx/raster_row.h"
#include "memory_scene.h"
#include "scene/flight_scene.h"
#include "scene/frame_damage.h"
#include "scene/memory_platform.h"
#include "scene/scene_setup.h"

namespace {

void FrameStep(benchmark::State& state) {
    scene::FlightScene flight =
        bench::MemoryScene(int32_t(state.range(0)), int32_t(state.range(1)));
    flight.SetUp();
    for (auto _ : state) {
        flight.Step();
        benchmark::ClobberMemory();
    }
}

// The in-process frame of every presenter: the objects moved, the scroll advanced, and only the
// strip that scrolled in and the sprites' places before and now composed.
void DamagedFrame(benchmark::State& state) {
    scene::FlightScene flight =
        bench::MemoryScene(int32_t(state.range(0)), int32_t(state.range(1)));
    flight.SetUp();
    scene::FrameDamage damage(flight);
    damage.Step();
    for (auto _ : state) {
        damage.Step();
        benchmark::ClobberMemory();
    }
}

// A frame's sprite rows through one kernel: 61 sprites of 100 rows of 61 to 150 pixels over a
// cached strip, as the row composition runs them.
void MaskRows(benchmark::State& state, gfx::MaskRowFunction run) {
    std::vector<uint32_t> frame(1920 * 100, 0x00406080), sheet(600 * 142, 0x00FFFFFF);
    for (auto _ : state) {
        for (int32_t sprite = 0; sprite < 61; ++sprite) {
            const int32_t width = 61 + sprite % 4 * 30, x = sprite * 29;
            for (int32_t row = 0; row < 100; ++row) {
                run(&frame[size_t(row) * 1920 + x], &sheet[size_t(row) * 600 + 300],
                    &sheet[size_t(row) * 600], width);
            }
        }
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
BENCHMARK(DamagedFrame)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    for (const gfx::MaskRowKernel& kernel : gfx::MaskRowKernels()) {
        benchmark::RegisterBenchmark((std::string("MaskRows/") + kernel.Name).c_str(), MaskRows,
                                     kernel.Run)
            ->Unit(benchmark::kMicrosecond);
    }
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    struct Size {
        const char* Name;
        size_t Pixels;
    };
    for (const Size size : {Size{"1920/1080", 1920 * 1080}, Size{"3840/2160", 3840 * 2160}}) {
        reporter.PrintRatio("FrameStep", "TwoFrameMemcpy", "frame step / two-frame memcpy",
                            size.Name);
        reporter.PrintRatio("DamagedFrame", "TwoFrameMemcpy", "damaged frame / two-frame memcpy",
                            size.Name);
        std::printf("two-frame memcpy at %s: 2 x %.1f MB copied over three buffers of it\n",
                    size.Name, size.Pixels * 4 / 1048576.0);
    }
    for (const gfx::MaskRowKernel& kernel : gfx::MaskRowKernels()) {
        const auto time = reporter.Time(std::string("MaskRows/") + kernel.Name);
        const auto plain = reporter.Time("MaskRows/plain");
        if (time && plain)
            std::printf("ratio masked rows %s / plain: %.2f\n", kernel.Name, *time / *plain);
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
