// One whole native frame — the frame step and its presentation to a window on a private Xvfb,
// finished with XSync — at full-HD and 4K with every object shown, against memcpy of two whole
// frames measured in the same run. Two ways are timed: the straightforward one (the whole frame
// composed and put) and the incremental one (FrameDamage: the server scrolls the window, only
// the damaged rectangles are composed and put). After each run the window is read back and
// compared with the frame a twin scene composes, so a fast but wrong way cannot pass.
#include <X11/Xlib.h>
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "base/exception.h"
#include "bench_support.h"
#include "gfx/memory_canvas.h"
#include "scene/flight_scene.h"
#include "scene/frame_damage.h"
#include "scene/memory_platform.h"
#include "scene/scene_setup.h"
#include "x11/presenter.h"
#include "x11/shared_image.h"
#include "x11/visual_format.h"
#include "x11/x11_platform.h"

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

int ScreenFor(int32_t width) { return width == 1920 ? 0 : 1; }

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
        : Width(int32_t(state.range(0))), Height(int32_t(state.range(1))) {
        Display = XOpenDisplay(server->Display().c_str());
        if (Display == nullptr) throw vz::Exception("cannot open display " + server->Display());
        const int screen = ScreenFor(Width);
        Format = x11::CheckVisual(Display, DefaultVisual(Display, screen),
                                  DefaultDepth(Display, screen));
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        attributes.event_mask = StructureNotifyMask;
        Window = XCreateWindow(Display, RootWindow(Display, screen), 0, 0, Width, Height, 0,
                               Format.Depth, InputOutput, Format.XVisual,
                               CWOverrideRedirect | CWEventMask, &attributes);
        XMapWindow(Display, Window);
        XEvent event;
        do XWindowEvent(Display, Window, StructureNotifyMask, &event);
        while (event.type != MapNotify);
        Scene = std::make_unique<scene::FlightScene>(
            scene::FullSceneSettings(),
            x11::MakeX11Platform(Width, Height, kClock, Format.Order,
                                 SyntheticDesktop(Width, Height)),
            x11::BuiltinPictures());
        Scene->SetUp();
    }
    ~Fixture() {
        Scene.reset();
        XDestroyWindow(Display, Window);
        XCloseDisplay(Display);
    }

    // The window against the frame a memory scene composes after as many frames.
    void Check(benchmark::State& state, int64_t frames) {
        scene::FlightScene twin(
            scene::FullSceneSettings(), scene::MakeMemoryPlatform(Width, Height, kClock),
            scene::LoadPictureFolder(std::string(VZ_SOURCE_DIR) + "/resources"));
        twin.SetUp();
        for (int64_t i = 0; i < frames; ++i) twin.Step();
        const auto& frame = dynamic_cast<const gfx::MemoryCanvas&>(*twin.WorkBitmap);
        if (!Shows(frame)) state.SkipWithError("the window does not show the frame");
    }

    bool Shows(const gfx::MemoryCanvas& frame) {
        XImage* shown = XGetImage(Display, Window, 0, 0, Width, Height, AllPlanes, ZPixmap);
        if (shown == nullptr) return false;
        bool same = shown->bits_per_pixel == 32;
        for (int32_t y = 0; same && y < Height; ++y) {
            const auto* row =
                reinterpret_cast<const uint32_t*>(shown->data + size_t(y) * shown->bytes_per_line);
            for (int32_t x = 0; same && x < Width; ++x) {
                const gfx::Color colour = frame.Pixel(x, y);
                const uint32_t expected =
                    Format.Order == gfx::PixelOrder::Rgb ? gfx::SwapRedBlue(colour) : colour;
                same = (row[x] & 0xFFFFFF) == expected;
            }
        }
        XDestroyImage(shown);
        return same;
    }

    int32_t Width, Height;
    ::Display* Display = nullptr;
    ::Window Window = 0;
    x11::VisualFormat Format;
    std::unique_ptr<scene::FlightScene> Scene;
};

// The straightforward way: the whole frame step, the whole frame put.
void WholeFramePut(benchmark::State& state) {
    Fixture f(state);
    x11::Presenter presenter(f.Display, f.Window, f.Format, f.Width, f.Height, f.Width, f.Height);
    f.Scene->WorkBitmap = presenter.MakeFrameCanvas();
    for (auto _ : state) {
        f.Scene->Step();
        presenter.Present();
    }
    f.Check(state, state.iterations());
}

// The program's way: the frame step composes only what changed, the presenter has the server
// scroll the window and sends the damaged rectangles.
void IncrementalFrame(benchmark::State& state) {
    Fixture f(state);
    x11::Presenter presenter(f.Display, f.Window, f.Format, f.Width, f.Height, f.Width, f.Height);
    f.Scene->WorkBitmap = presenter.MakeFrameCanvas();
    scene::FrameDamage damage(*f.Scene);
    for (auto _ : state) {
        if (presenter.WantsWholeFrame()) damage.RepaintAll();
        damage.Step();
        presenter.Present(damage);
    }
    f.Check(state, state.iterations());
}

// As IncrementalFrame, with the scroll sent before the frame is composed, so that the server
// scrolls while the program composes.
void IncrementalFrameOverlapped(benchmark::State& state) {
    Fixture f(state);
    x11::SharedImage image(f.Display, f.Format, f.Width, f.Height);
    f.Scene->WorkBitmap =
        std::make_unique<gfx::MemoryCanvas>(f.Width, f.Height, image.Pixels(), f.Format.Order);
    XGCValues values{};
    values.graphics_exposures = False;
    GC gc = XCreateGC(f.Display, f.Window, GCGraphicsExposures, &values);
    scene::FrameDamage damage(*f.Scene);
    for (auto _ : state) {
        damage.Plan();
        if (const int32_t rows = damage.Scroll(); rows > 0) {
            XCopyArea(f.Display, f.Window, f.Window, gc, 0, 0, f.Width, f.Height - rows, 0, rows);
            XFlush(f.Display);
        }
        damage.Compose();
        for (const gfx::Rect& r : damage.Rects()) {
            image.Put(f.Window, gc, r.Left, r.Top, r.Left, r.Top, r.Right - r.Left,
                      r.Bottom - r.Top);
        }
        XSync(f.Display, False);
    }
    XFreeGC(f.Display, gc);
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
        reporter.PrintRatio("IncrementalFrameOverlapped", "TwoFrameMemcpy",
                            "incremental frame, scroll overlapped / two-frame memcpy", size);
    }
    benchmark::Shutdown();
    return reporter.Failed() ? 1 : 0;
}
