// Shows the saver's preview inside a host window of this same process (a 152 x 112 pop-up at
// 40, 40), so that its frames appear on the screen, and prints {"host":..,"child":..,
// "buttonface":0xBBGGRR} once the preview exists. With --hold-frames its timer is stopped
// before the window is shown, so it stays as it is before the first frame. Ends when the
// preview's run ends (for example on WM_CLOSE to it).
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "base/exception.h"
#include "saver/saver_window.h"
#include "ui/application.h"

namespace {

HWND CreateHost(HINSTANCE instance) {
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = instance;
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    windowClass.lpszClassName = L"SaverPreviewPixelsHost";
    RegisterClassExW(&windowClass);
    return CreateWindowExW(0, windowClass.lpszClassName, L"Preview pixels host",
                           WS_POPUP | WS_VISIBLE, 40, 40, 152, 112, nullptr, nullptr, instance,
                           nullptr);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
    const bool holdFrames = std::strstr(commandLine, "--hold-frames") != nullptr;
    HWND host = CreateHost(instance);
    ui::Application& application = ui::Application::Instance();
    try {
        application.Initialize(instance);
        application.CreateForm(Form1, saver::RunContext{saver::WindowMode::Preview, host});
    } catch (const vz::Exception& error) {
        std::printf("{\"error\":\"%s\"}\n", error.what());
        return 1;
    }
    if (holdFrames) Form1->Timer1.SetEnabled(false);
    std::printf("{\"host\":%lu,\"child\":%lu,\"buttonface\":%lu}\n",
                static_cast<unsigned long>(reinterpret_cast<uintptr_t>(host)),
                static_cast<unsigned long>(reinterpret_cast<uintptr_t>(Form1->Handle())),
                static_cast<unsigned long>(GetSysColor(COLOR_BTNFACE)));
    std::fflush(stdout);
    application.Run();
    application.DestroyForms();
    return 0;
}
