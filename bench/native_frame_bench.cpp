// One whole native frame — the frame step and its presentation to a window on a private Xvfb,
// finished with XSync — at full-HD and 4K with every object shown, against memcpy of two whole
// frames measured in the same run. Two ways are timed: the straightforward one (the whole frame
// composed and put) and the incremental one (FrameDamage: the server scrolls the window, only
// the damaged rectangles are composed and put). After each run the window is read back and
// compared with the frame a twin scene composes, so a fast but wrong way cannot pass.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "bench_support.h"
#include "gfx/memory_canvas.h"
#include "scene/flight_scene.h"
#include "scene/frame_damage.h"
#include "scene/memory_platform.h"
#include "shm_window.h"

namespace {

constexpr int64_t kClock = 1700000000;

// A private Xvfb with one screen per benchmarked size, started once and stopped at exit.
class PrivateXvfb {
public:
    PrivateXvfb() {
        int pipeFds[2];
        if (pipe(pipeFds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(pipeFds[0]);
            const std::string fd = std::to_string(pipeFds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-noreset",
                   "-screen", "0", "1920x1080x24", "-screen", "1", "3840x2160x24",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(pipeFds[1]);
        char number[32] = {};
        size_t used = 0;
        while (used < sizeof number - 1) {
            const ssize_t got = read(pipeFds[0], number + used, sizeof number - 1 - used);
            if (got <= 0) break;
            used += size_t(got);
            if (number[used - 1] == '\n') break;
        }
        close(pipeFds[0]);
        if (used > 0 && number[used - 1] == '\n')
            display_ = std::string(":").append(number, used - 1);
    }
    ~PrivateXvfb() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    PrivateXvfb(const PrivateXvfb&) = delete;
    PrivateXvfb& operator=(const PrivateXvfb&) = delete;

    // Empty when the server did not start.
    const std::string& Display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

PrivateXvfb* server = nullptr;

// Pictures taken in with red and blue exchanged, so that WorkBitmap holds screen pixels.
scene::ScenePlatform ScreenOrderPlatform(int32_t width, int32_t height) {
    scene::ScenePlatform platform = scene::MakeMemoryPlatform(width, height, kClock);
    platform.MakePictureSurface = [](const gfx::Image& picture) {
        gfx::Image exchanged = picture;
        for (gfx::Color& c : exchanged.Pixels) c = bench::SwapRedBlue(c);
        return std::make_unique<gfx::MemoryCanvas>(exchanged);
    };
    return platform;
}

int ScreenFor(int32_t width) { return width == 1920 ? 0 : 1; }

struct Fixture {
    explicit Fixture(benchmark::State& state)
        : Width(int32_t(state.range(0))),
          Height(int32_t(state.range(1))),
          Window(server->Display(), ScreenFor(Width), Width, Height),
          Scene(bench::FullScene(), ScreenOrderPlatform(Width, Height), Pictures()) {
        Scene.SetUp();
    }

    static scene::ScenePictures Pictures() {
        return scene::LoadPictureFolder(std::string(VZ_SOURCE_DIR) + "/resources");
    }

    const gfx::MemoryCanvas& Work() const {
        return dynamic_cast<const gfx::MemoryCanvas&>(*Scene.WorkBitmap);
    }

    // The window against the frame of a twin scene stepped as often.
    void Check(benchmark::State& state, int64_t frames) {
        scene::FlightScene twin(bench::FullScene(),
                                scene::MakeMemoryPlatform(Width, Height, kClock), Pictures());
        twin.SetUp();
        for (int64_t i = 0; i < frames; ++i) twin.Step();
        const auto& frame = dynamic_cast<const gfx::MemoryCanvas&>(*twin.WorkBitmap);
        if (!Window.Shows(frame)) state.SkipWithError("the window does not show the frame");
    }

    int32_t Width, Height;
    bench::ShmWindow Window;
    scene::FlightScene Scene;
};

void WholeFramePut(benchmark::State& state) {
    Fixture f(state);
    if (!f.Window.Ready()) return state.SkipWithError(f.Window.Error().c_str());
    const gfx::Rect all{0, 0, f.Width, f.Height};
    for (auto _ : state) {
        f.Scene.Step();
        f.Window.Put(f.Work(), all);
        f.Window.Sync();
    }
    f.Check(state, state.iterations());
}

void IncrementalFrame(benchmark::State& state) {
    Fixture f(state);
    if (!f.Window.Ready()) return state.SkipWithError(f.Window.Error().c_str());
    scene::FrameDamage damage(f.Scene);
    for (auto _ : state) {
        damage.Step();
        f.Window.ScrollDown(damage.Scroll());
        for (const gfx::Rect& r : damage.Rects()) f.Window.Put(f.Work(), r);
        f.Window.Sync();
    }
    f.Check(state, state.iterations());
}

using bench::TwoFrameMemcpy;

BENCHMARK(TwoFrameMemcpy)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);
BENCHMARK(WholeFramePut)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);
BENCHMARK(IncrementalFrame)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    PrivateXvfb xvfb;
    if (xvfb.Display().empty()) {
        std::fprintf(stderr, "native_frame_bench: Xvfb did not start\n");
        return 1;
    }
    server = &xvfb;
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* size : {"1920/1080", "3840/2160"}) {
        reporter.PrintRatio("WholeFramePut", "TwoFrameMemcpy", "whole frame put / two-frame memcpy",
                            size);
        reporter.PrintRatio("IncrementalFrame", "TwoFrameMemcpy",
                            "incremental frame / two-frame memcpy", size);
    }
    benchmark::Shutdown();
    return reporter.Failed() ? 1 : 0;
}
