// One whole native frame — the frame step and its presentation to a window on a private Xvfb,
// finished with XSync — at full-HD and 4K with every object shown, against memcpy of two whole
// frames measured in the same run. Two ways are timed: the straightforward one (the whole frame
// composed and put), and the program's (the scene's frame sequence: the server scrolls the
// window while only the damaged rectangles are composed, then those are put). After each run the
// window is read back and compared with the frame a twin scene composes, so a fast but wrong way
// cannot pass. The program's way is also timed on the 4K screen at pixel scale 2 (the scene of
// full HD, each pixel a 2 x 2 block), against the same scene at full HD and scale 1.
#include <X11/Xlib.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench_support.h"
#include "desktop/native_platform.h"
#include "gfx/memory_canvas.h"
#include "gfx/pixel_scale.h"
#include "memory_scene.h"
#include "scene/flight_scene.h"
#include "scene/frame_sequence.h"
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

// The program's platform, composing into the presenter's frame.
scene::ScenePlatform PlatformOn(x11::Presenter& presenter, int32_t width, int32_t height,
                                gfx::PixelOrder order) {
    scene::ScenePlatform platform =
        desktop::MakeNativePlatform(width, height, kClock, order, SyntheticDesktop(width, height));
    platform.MakeFrameSurface = [&presenter](int32_t, int32_t) {
        return presenter.MakeFrameCanvas();
    };
    return platform;
}

// A full-screen window on the private server, its presenter and the program's scene, made by
// the program's own platform, at the size of the benchmark's arguments and the pixel scale
// given.
struct Fixture {
    explicit Fixture(benchmark::State& state, int32_t scale = 1)
        : Width(int32_t(state.range(0))),
          Height(int32_t(state.range(1))),
          Scale(scale),
          SceneWidth(gfx::SceneLength(Width, Scale)),
          SceneHeight(gfx::SceneLength(Height, Scale)),
          Display(ServerFor(Width)),
          Format(x11::CheckVisual(Display, DefaultVisual(Display, DefaultScreen(Display)),
                                  DefaultDepth(Display, DefaultScreen(Display)))),
          Window{Display, x11::testing::MakeWindow(Display, Width, Height)},
          Presenter(Display, Window.Id, Format, SceneWidth, SceneHeight, Width, Height),
          Scene(scene::FullSceneSettings(),
                PlatformOn(Presenter, SceneWidth, SceneHeight, Format.Order),
                desktop::BuiltinPictures()),
          Sequence(Scene) {
        if (Scale > 1) Presenter.Enlarge(Scale, Width, Height);
        Scene.SetUp();
    }

    // The window against the frame a memory scene composes after as many frames, enlarged.
    void Check(benchmark::State& state, int64_t frames) {
        scene::FlightScene twin = bench::MemoryScene(SceneWidth, SceneHeight);
        twin.SetUp();
        for (int64_t i = 0; i < frames; ++i) twin.Step();
        const gfx::Image scene = dynamic_cast<const gfx::MemoryCanvas&>(*twin.WorkBitmap).ToImage();
        gfx::Image frame{Width, Height, std::vector<gfx::Color>(size_t(Width) * Height)};
        gfx::EnlargeRect(scene.Pixels.data(), SceneWidth, frame.Pixels.data(), Width, Width, Height,
                         {0, 0, SceneWidth, SceneHeight}, Scale);
        const std::string difference =
            x11::testing::Difference(x11::testing::Screenshot(Display, Window.Id), frame);
        if (!difference.empty()) state.SkipWithError(("the window differs: " + difference).c_str());
    }

    int32_t Width, Height, Scale, SceneWidth, SceneHeight;
    ::Display* Display;
    x11::VisualFormat Format;
    // Destroyed after the presenter, whose pictures of it go first.
    struct OwnWindow {
        ::Display* Display;
        ::Window Id;
        ~OwnWindow() { XDestroyWindow(Display, Id); }
    } Window;
    x11::Presenter Presenter;
    scene::FlightScene Scene;
    scene::FrameSequence Sequence;
};

// The straightforward way: the whole frame step, the whole frame put.
void WholeFramePut(benchmark::State& state) {
    Fixture f(state);
    for (auto _ : state) {
        f.Presenter.Invalidate();
        f.Presenter.StepAndPresent(f.Sequence);
    }
    f.Check(state, state.iterations());
}

// The program's way: the server scrolls the window while only what changed is composed; the
// damaged rectangles are sent.
void IncrementalFrame(benchmark::State& state) {
    Fixture f(state);
    for (auto _ : state) f.Presenter.StepAndPresent(f.Sequence);
    f.Check(state, state.iterations());
}

// The program's way on a screen at pixel scale 2: the scene a quarter of the screen, each of its
// pixels a 2 x 2 block.
void IncrementalFrameAtScaleTwo(benchmark::State& state) {
    Fixture f(state, 2);
    for (auto _ : state) f.Presenter.StepAndPresent(f.Sequence);
    f.Check(state, state.iterations());
}

using bench::TwoFrameMemcpy;

BENCHMARK(TwoFrameMemcpy)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);
BENCHMARK(WholeFramePut)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);
BENCHMARK(IncrementalFrame)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);
BENCHMARK(IncrementalFrameAtScaleTwo)->Args({3840, 2160})->Unit(benchmark::kMillisecond);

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
    }
    // The server's part counts in the real time; the program's own in the CPU time.
    const std::string scaled = "IncrementalFrameAtScaleTwo/3840/2160";
    const std::string unscaled = "IncrementalFrame/1920/1080";
    const auto time = reporter.Time(scaled), baseTime = reporter.Time(unscaled);
    const auto cpu = reporter.CpuTime(scaled), baseCpu = reporter.CpuTime(unscaled);
    if (time && baseTime && cpu && baseCpu) {
        std::printf(
            "ratio incremental frame at 3840/2160 scale 2 / at 1920/1080 scale 1: %.2f "
            "(the program's CPU: %.2f)\n",
            *time / *baseTime, *cpu / *baseCpu);
    }
    benchmark::Shutdown();
    return reporter.Failed() ? 1 : 0;
}
