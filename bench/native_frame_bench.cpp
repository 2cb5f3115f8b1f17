// One whole native frame — the frame step and its presentation to a window on a private Xvfb,
// finished with XSync — at full-HD and 4K with every object shown, against memcpy of two whole
// frames measured in the same run. Three ways are timed: the straightforward one (the whole
// frame composed and put), the incremental one (FrameDamage: the server scrolls the window,
// only the damaged rectangles are composed and put), and the program's: that one with the
// scroll sent before the frame is composed. After each run the window is read back and compared
// with the frame a twin scene composes, so a fast but wrong way cannot pass.
#include <X11/Xlib.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "bench_support.h"
#include "desktop/native_platform.h"
#include "gfx/memory_canvas.h"
#include "scene/flight_scene.h"
#include "scene/frame_damage.h"
#include "scene/memory_platform.h"
#include "scene/scene_setup.h"
#include "x11/presenter.h"
#include "x11/visual_format.h"
#include "xvfb_bench.h"

namespace {

constexpr int64_t kClock = 1700000000;

// One private Xvfb per benchmarked size, started by main and stopped at its end.
x11::testing::Xvfb* fullHd = nullptr;
x11::testing::Xvfb* ultraHd = nullptr;

Display* ServerFor(int32_t width) { return (width == 1920 ? fullHd : ultraHd)->Connection(); }

// The synthetic desktop of the memory platform, as the snapshot the program would take.
std::shared_ptr<const gfx::Image> SyntheticDesktop(int32_t width, int32_t height) {
    auto desktop = std::make_shared<gfx::Image>();
    desktop->Width = width;
    desktop->Height = height;
    desktop->Pixels.resize(size_t(width) * height);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            desktop->Pixels[size_t(y) * width + x] =
                scene::SyntheticDesktopColor(x, y, width, height);
        }
    }
    return desktop;
}

// A full-screen window on the private server and the program's scene, made by the program's
// own platform, at the size of the benchmark's arguments.
struct Fixture {
    explicit Fixture(benchmark::State& state)
        : Width(int32_t(state.range(0))),
          Height(int32_t(state.range(1))),
          Display(ServerFor(Width)),
          Format(x11::CheckVisual(Display, DefaultVisual(Display, DefaultScreen(Display)),
                                  DefaultDepth(Display, DefaultScreen(Display)))),
          Window(x11::testing::MakeWindow(Display, Width, Height)),
          Scene(scene::FullSceneSettings(),
                desktop::MakeNativePlatform(Width, Height, kClock, Format.Order,
                                            SyntheticDesktop(Width, Height)),
                desktop::BuiltinPictures()) {
        Scene.SetUp();
    }
    ~Fixture() { XDestroyWindow(Display, Window); }

    // The window against the frame a memory scene composes after as many frames.
    void Check(benchmark::State& state, int64_t frames) {
        scene::FlightScene twin(
            scene::FullSceneSettings(), scene::MakeMemoryPlatform(Width, Height, kClock),
            scene::LoadPictureFolder(std::string(VZ_SOURCE_DIR) + "/resources"));
        twin.SetUp();
        for (int64_t i = 0; i < frames; ++i) twin.Step();
        const gfx::Image frame = dynamic_cast<const gfx::MemoryCanvas&>(*twin.WorkBitmap).ToImage();
        const std::string difference =
            x11::testing::Difference(x11::testing::Screenshot(Display, Window), frame);
        if (!difference.empty()) state.SkipWithError(("the window differs: " + difference).c_str());
    }

    int32_t Width, Height;
    ::Display* Display;
    x11::VisualFormat Format;
    ::Window Window;
    scene::FlightScene Scene;
};

// The straightforward way: the whole frame step, the whole frame put.
void WholeFramePut(benchmark::State& state) {
    Fixture f(state);
    x11::Presenter presenter(f.Display, f.Window, f.Format, f.Width, f.Height, f.Width, f.Height);
    f.Scene.WorkBitmap = presenter.MakeFrameCanvas();
    for (auto _ : state) {
        f.Scene.Step();
        presenter.Present();
    }
    f.Check(state, state.iterations());
}

// The frame step composes only what changed; the presenter has the server scroll the window
// and sends the damaged rectangles, both after the frame is composed.
void IncrementalFrame(benchmark::State& state) {
    Fixture f(state);
    x11::Presenter presenter(f.Display, f.Window, f.Format, f.Width, f.Height, f.Width, f.Height);
    f.Scene.WorkBitmap = presenter.MakeFrameCanvas();
    scene::FrameDamage damage(f.Scene);
    for (auto _ : state) {
        if (presenter.WantsWholeFrame()) damage.RepaintAll();
        damage.Step();
        presenter.Present(damage);
    }
    f.Check(state, state.iterations());
}

// The program's way: as IncrementalFrame, with the scroll sent before the frame is composed,
// so that the server scrolls while the program composes.
void IncrementalFrameOverlapped(benchmark::State& state) {
    Fixture f(state);
    x11::Presenter presenter(f.Display, f.Window, f.Format, f.Width, f.Height, f.Width, f.Height);
    f.Scene.WorkBitmap = presenter.MakeFrameCanvas();
    scene::FrameDamage damage(f.Scene);
    for (auto _ : state) presenter.StepAndPresent(damage);
    f.Check(state, state.iterations());
}

using bench::TwoFrameMemcpy;

BENCHMARK(TwoFrameMemcpy)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);
BENCHMARK(WholeFramePut)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);
BENCHMARK(IncrementalFrame)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);
BENCHMARK(IncrementalFrameOverlapped)
    ->Args({1920, 1080})
    ->Args({3840, 2160})
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    std::optional<x11::testing::Xvfb> small, large;
    try {
        small.emplace(1920, 1080);
        large.emplace(3840, 2160);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "native_frame_bench: %s\n", e.what());
        return 1;
    }
    fullHd = &*small;
    ultraHd = &*large;
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* size : {"1920/1080", "3840/2160"}) {
        reporter.PrintRatio("WholeFramePut", "TwoFrameMemcpy", "whole frame put / two-frame memcpy",
                            size);
        reporter.PrintRatio("IncrementalFrame", "TwoFrameMemcpy",
                            "incremental frame / two-frame memcpy", size);
        reporter.PrintRatio("IncrementalFrameOverlapped", "TwoFrameMemcpy",
                            "incremental frame, scroll overlapped / two-frame memcpy", size);
    }
    benchmark::Shutdown();
    return reporter.Failed() ? 1 : 0;
}
