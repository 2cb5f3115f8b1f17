#include "ui/timer.h"

#include "ui/application.h"

namespace ui {

namespace {
constexpr wchar_t kTimerWindowClass[] = L"TPUtilWindow";
constexpr UINT_PTR kTimerId = 1;
}  // namespace

Timer::Timer(Application& application, uint32_t intervalMs, bool enabled)
    : application_(application), interval_(intervalMs), enabled_(enabled) {
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof(windowClass);
    if (!GetClassInfoExW(application_.ModuleInstance(), kTimerWindowClass, &windowClass)) {
        windowClass.lpfnWndProc = WindowProc;
        windowClass.hInstance = application_.ModuleInstance();
        windowClass.lpszClassName = kTimerWindowClass;
        RegisterClassExW(&windowClass);
    }
    window_ = CreateWindowExW(0, kTimerWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                              application_.ModuleInstance(), nullptr);
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    Update();
}

Timer::~Timer() {
    if (window_) {
        KillTimer(window_, kTimerId);
        DestroyWindow(window_);
    }
}

void Timer::SetInterval(uint32_t intervalMs) {
    interval_ = intervalMs;
    Update();
}

void Timer::SetEnabled(bool enabled) {
    enabled_ = enabled;
    Update();
}

void Timer::Update() {
    KillTimer(window_, kTimerId);
    if (enabled_ && interval_ > 0) SetTimer(window_, kTimerId, interval_, nullptr);
}

LRESULT CALLBACK Timer::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* timer = reinterpret_cast<Timer*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (message == WM_TIMER && timer && wParam == kTimerId) {
        if (timer->OnTimer) timer->application_.Guard(timer->OnTimer);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace ui
