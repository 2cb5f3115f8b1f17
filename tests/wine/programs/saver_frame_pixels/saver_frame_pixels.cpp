// Shows the real full-screen saver window with every object on over the tiled ground, stepped
// by hand through its presenter, beside the same scene on the memory canvas (one fixed clock for
// both). For each frame number on the command line, in rising order, it steps both scenes to
// that frame, writes the memory canvas's frame to DIR\frame-N.rgb (r, g, b bytes per pixel,
// rows top down) and prints {"frame":N,"whole":true|false,"width":W,"height":H}, "whole"
// saying whether the presenter sent that frame whole; then it waits, pumping messages so that
// the window reaches the screen, for one line on stdin before going on. The word "paint" in
// place of a number has the whole window repainted (WM_PAINT) before the next frame. Ends after
// the last.
//   saver_frame_pixels.exe DIR N|paint...
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/exception.h"
#include "gfx/memory_canvas.h"
#include "gfx/rgb_file.h"
#include "saver/gdi_scene_platform.h"
#include "saver/saver_window.h"
#include "scene/memory_platform.h"
#include "scene/scene_setup.h"
#include "ui/application.h"

namespace {

constexpr int64_t kClockSeconds = 1700000000;
constexpr DWORD kTickMs = 100;

HANDLE lineArrived = nullptr;
std::atomic<bool> inputEnded{false};

DWORD WINAPI ReadLines(void*) {
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    char byte = 0;
    DWORD read = 0;
    while (ReadFile(input, &byte, 1, &read, nullptr) && read == 1) {
        if (byte == '\n') SetEvent(lineArrived);
    }
    // The test that drives it has gone: nothing will ask for another frame.
    inputEnded = true;
    SetEvent(lineArrived);
    return 0;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    if (__argc < 3) {
        std::printf("{\"error\":\"usage: saver_frame_pixels DIR N...\"}\n");
        return 2;
    }
    const std::string dir = __argv[1];
    lineArrived = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    CloseHandle(CreateThread(nullptr, 0, ReadLines, nullptr, 0, nullptr));
    ui::Application& application = ui::Application::Instance();
    try {
        application.Initialize(instance);
        application.CreateForm(Form1, saver::RunContext{saver::WindowMode::FullScreen, nullptr});
        Form1->Timer1.SetEnabled(false);
        settings::SaverSettings settings = scene::FullSceneSettings();
        settings.Bitmap = true;
        settings.Desktop = false;
        static_cast<settings::SaverSettings&>(*Form1) = settings;
        const scene::ScenePictures pictures{Form1->PlaneImage, Form1->KumoImage, Form1->WoodImage,
                                            Form1->BigPlaneImage, Form1->Image1};
        scene::ScenePlatform platform = saver::GdiScenePlatform();
        platform.ClockSeconds = [] { return kClockSeconds; };
        // The bench's one monitor gets the scene of the fixed clock.
        saver::MonitorScene& monitor = Form1->Scenes.front();
        monitor = saver::MonitorScene(
            monitor.Area, 1, std::make_unique<scene::FlightScene>(settings, platform, pictures));
        monitor.Scene->SetUp();
        const int32_t width = monitor.Scene->ScreenWidth(), height = monitor.Scene->ScreenHeight();
        scene::FlightScene reference(
            settings, scene::MakeMemoryPlatform(width, height, kClockSeconds), pictures);
        reference.SetUp();
        Form1->Show();
        if (!ui::PumpMessagesFor(500)) return 1;

        int32_t frame = 0;
        for (int i = 2; i < __argc; ++i) {
            if (std::strcmp(__argv[i], "paint") == 0) {
                InvalidateRect(Form1->Handle(), nullptr, TRUE);
                UpdateWindow(Form1->Handle());
                continue;
            }
            const int32_t wanted = std::atoi(__argv[i]);
            bool whole = false;
            while (frame < wanted) {
                Form1->Timer1Timer();
                whole = monitor.Presenter->LastFrameWhole();
                reference.Step();
                ++frame;
                if (!ui::PumpMessagesFor(kTickMs)) return 1;
            }
            gfx::SaveRgbFile(
                dir + "\\frame-" + std::to_string(frame) + ".rgb",
                dynamic_cast<const gfx::MemoryCanvas&>(*reference.WorkBitmap).ToImage());
            std::printf("{\"frame\":%d,\"whole\":%s,\"width\":%d,\"height\":%d}\n", frame,
                        whole ? "true" : "false", width, height);
            std::fflush(stdout);
            if (!ui::PumpMessagesFor(INFINITE, lineArrived) || inputEnded) return 1;
        }
    } catch (const std::exception& error) {
        std::printf("{\"error\":\"%s\"}\n", error.what());
        std::fflush(stdout);
        application.DestroyForms();
        return 1;
    }
    application.DestroyForms();
    return 0;
}
