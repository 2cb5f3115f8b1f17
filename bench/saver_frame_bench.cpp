// The saver's whole frame under Windows (or Wine), in its parts, at the size of the primary
// screen: memcpy of two whole frames (the baseline), the frame step on the GDI canvas, the
// presentation onto the real full-screen saver window, the whole timer tick, and the scroll of
// the window onto itself that begins every tick. Every object is shown on tiled ground. Prints
// one line of medians (ms) and ratios to the baseline.
//   saver_frame_bench.exe [--reps N]
// Every timed call, the baseline's too, comes after a pause as long as the saver's 100 ms tick,
// with the messages pumped meanwhile: the caches are as cold as in a real run, and whatever the
// system does once per frame (a flush of the window's pixels to the display) lands inside the
// measurement.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "base/exception.h"
#include "saver/saver_window.h"
#include "scene/scene_setup.h"
#include "ui/application.h"

namespace {

constexpr DWORD kTickMs = 100;

double Now() {
    static const double ticksPerMs = [] {
        LARGE_INTEGER frequency;
        QueryPerformanceFrequency(&frequency);
        return static_cast<double>(frequency.QuadPart) / 1000.0;
    }();
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    return static_cast<double>(counter.QuadPart) / ticksPerMs;
}

double Median(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    const size_t n = samples.size();
    return n % 2 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2;
}

// The median time of `work` over `reps` calls, each after `pauseMs` of message pumping.
double Time(int reps, DWORD pauseMs, const std::function<void()>& work) {
    std::vector<double> samples;
    for (int i = 0; i < reps; ++i) {
        if (pauseMs && !ui::PumpMessagesFor(pauseMs)) {
            throw vz::Exception("the saver window was closed");
        }
        const double start = Now();
        work();
        samples.push_back(Now() - start);
    }
    return Median(samples);
}

double TwoFrameMemcpy(int32_t width, int32_t height, int reps) {
    const size_t bytes = static_cast<size_t>(width) * height * 4;
    std::vector<char> ground(bytes, 1), work(bytes, 2), window(bytes, 3);
    volatile char sink = 0;
    const double ms = Time(reps, kTickMs, [&] {
        std::memcpy(work.data(), ground.data(), bytes);
        std::memcpy(window.data(), work.data(), bytes);
        sink = sink + window[bytes / 2];
    });
    return ms;
}

// The window scrolled onto itself by a frame's ground speed, as every tick begins: under Wine,
// which keeps the window's pixels in the program's own memory, a memmove of the whole window,
// the least a frame costs there. Timed last, as it leaves the window's pixels moved.
double ScrollWindowRows(int32_t width, int32_t height, int reps) {
    HDC window = GetDC(Form1->Handle());  // the window's own DC, kept by it
    const RECT rect{0, 0, width, height};
    const int32_t speed = scene::FullSceneSettings().BSpeed;
    const double ms = Time(reps, kTickMs, [&] {
        ScrollDC(window, 0, speed, &rect, &rect, nullptr, nullptr);
        GdiFlush();
    });
    ReleaseDC(Form1->Handle(), window);
    return ms;
}

int Reps(const char* commandLine) {
    const char* option = std::strstr(commandLine, "--reps ");
    const int reps = option ? std::atoi(option + 7) : 30;
    return std::clamp(reps, 1, 1000);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
    const int reps = Reps(commandLine);
    ui::Application& application = ui::Application::Instance();
    try {
        application.Initialize(instance);
        application.CreateForm(Form1, saver::RunContext{saver::WindowMode::FullScreen, nullptr});
        Form1->Timer1.SetEnabled(false);
        // The scene of the stored settings gives way to the fullest one.
        static_cast<settings::SaverSettings&>(*Form1) = scene::FullSceneSettings();
        Form1->MakeScenes();
        for (saver::MonitorScene& monitor : Form1->Scenes) monitor.Scene->SetUp();
        // The bench runs on one monitor: its scene is the one timed part by part.
        scene::FlightScene& flight = *Form1->Scenes.front().Scene;
        Form1->Show();
        if (!ui::PumpMessagesFor(500)) throw vz::Exception("the saver window was closed");

        const int32_t width = GetSystemMetrics(SM_CXSCREEN);
        const int32_t height = GetSystemMetrics(SM_CYSCREEN);
        const double memcpy2 = TwoFrameMemcpy(width, height, reps);
        const double step = Time(reps, kTickMs, [&] {
            flight.Step();
            GdiFlush();
        });
        // The step's two halves: the ground copy, and moving and drawing the objects.
        const double ground = Time(reps, kTickMs, [&] {
            flight.CopyBackground();
            GdiFlush();
        });
        const double objects = Time(reps, kTickMs, [&] {
            flight.MoveObjects();
            flight.DrawObjects();
            GdiFlush();
        });
        const double present = Time(reps, kTickMs, [] {
            Form1->Present();
            GdiFlush();
        });
        const double whole = Time(reps, kTickMs, [] {
            Form1->Timer1Timer();
            GdiFlush();
        });
        const double scroll = ScrollWindowRows(width, height, reps);
        std::printf(
            "{\"width\":%d,\"height\":%d,\"reps\":%d,\"memcpy2_ms\":%.3f,\"step_ms\":%.3f,"
            "\"ground_ms\":%.3f,\"objects_ms\":%.3f,\"present_ms\":%.3f,\"whole_ms\":%.3f,"
            "\"scroll_ms\":%.3f,\"step_ratio\":%.2f,\"present_ratio\":%.2f,\"whole_ratio\":%.2f,"
            "\"scroll_ratio\":%.2f}\n",
            width, height, reps, memcpy2, step, ground, objects, present, whole, scroll,
            step / memcpy2, present / memcpy2, whole / memcpy2, scroll / memcpy2);
        std::fflush(stdout);
    } catch (const std::exception& error) {
        std::printf("{\"error\":\"%s\"}\n", error.what());
        application.DestroyForms();
        return 1;
    }
    application.DestroyForms();
    return 0;
}
