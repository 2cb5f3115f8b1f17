#include "ui/dpi_scale.h"

#include <memory>
#include <vector>

#include "ui/system_library.h"

namespace ui {

namespace {

// shcore's GetDpiForMonitor and user32's SetThreadDpiAwarenessContext are looked up at run
// time: older systems have neither, and the program still runs there at the system's DPI.
using GetDpiForMonitorFunction = HRESULT(WINAPI*)(HMONITOR, int kind, UINT* x, UINT* y);
using SetThreadDpiAwarenessContextFunction = HANDLE(WINAPI*)(HANDLE context);

constexpr int kEffectiveDpi = 0;  // MDT_EFFECTIVE_DPI
// DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2, then the first per-monitor context.
const HANDLE kPerMonitorContexts[] = {reinterpret_cast<HANDLE>(-4), reinterpret_cast<HANDLE>(-3)};

// From the system directory only, so that no file of the same name beside the program can stand
// in for it; kept loaded for the program's life.
template <class Function>
Function Find(const char* library, const char* name) {
    static std::vector<std::unique_ptr<SystemLibrary>> loaded;
    loaded.push_back(std::make_unique<SystemLibrary>(library));
    return loaded.back()->Find<Function>(name);
}

int32_t SystemDpi() {
    HDC screen = GetDC(nullptr);
    const int32_t value = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return value > 0 ? value : 96;
}

}  // namespace

DpiScale ScaleAt(POINT point) { return ScaleOf(MonitorFromPoint(point, MONITOR_DEFAULTTOPRIMARY)); }

DpiScale ScaleOf(HMONITOR monitor) {
    static const auto getDpi = Find<GetDpiForMonitorFunction>("shcore.dll", "GetDpiForMonitor");
    UINT x = 0, y = 0;
    if (getDpi && monitor && SUCCEEDED(getDpi(monitor, kEffectiveDpi, &x, &y)) && y > 0) {
        return {static_cast<int32_t>(y)};
    }
    return {SystemDpi()};
}

void UseMonitorDpi() {
    static const auto setContext =
        Find<SetThreadDpiAwarenessContextFunction>("user32.dll", "SetThreadDpiAwarenessContext");
    if (!setContext) return;
    for (HANDLE context : kPerMonitorContexts) {
        if (setContext(context)) return;
    }
}

HBITMAP ScaledBitmap(HBITMAP bitmap, int32_t width, int32_t height, bool smooth) {
    BITMAP info = {};
    if (!bitmap || width <= 0 || height <= 0 || !GetObjectW(bitmap, sizeof(info), &info)) {
        return nullptr;
    }
    HDC screen = GetDC(nullptr);
    HBITMAP scaled = CreateCompatibleBitmap(screen, width, height);
    HDC source = CreateCompatibleDC(screen);
    HDC target = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    if (scaled && source && target) {
        HGDIOBJ oldSource = SelectObject(source, bitmap);
        HGDIOBJ oldTarget = SelectObject(target, scaled);
        SetStretchBltMode(target, smooth ? HALFTONE : COLORONCOLOR);
        SetBrushOrgEx(target, 0, 0, nullptr);
        StretchBlt(target, 0, 0, width, height, source, 0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
        SelectObject(source, oldSource);
        SelectObject(target, oldTarget);
    }
    if (source) DeleteDC(source);
    if (target) DeleteDC(target);
    return scaled;
}

}  // namespace ui
