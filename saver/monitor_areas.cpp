#include "saver/monitor_areas.h"

#include "ui/dpi_scale.h"

namespace saver {

namespace {

// Without a DC the enumeration gives each monitor's own rectangle: asking GetMonitorInfo again
// would cost, under Wine, another read of the display devices through the wineserver.
BOOL CALLBACK AddMonitor(HMONITOR, HDC, LPRECT rect, LPARAM data) {
    auto& areas = *reinterpret_cast<std::vector<RECT>*>(data);
    if (rect && rect->right > rect->left && rect->bottom > rect->top) areas.push_back(*rect);
    return TRUE;
}

}  // namespace

RECT VirtualScreen() {
    const int left = GetSystemMetrics(SM_XVIRTUALSCREEN);
    const int top = GetSystemMetrics(SM_YVIRTUALSCREEN);
    RECT screen{left, top, left + GetSystemMetrics(SM_CXVIRTUALSCREEN),
                top + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
    if (screen.right > screen.left && screen.bottom > screen.top) return screen;
    // A system that gives no virtual screen still has monitors to cover.
    screen = RECT{};
    // UnionRect ignores an empty rectangle, so starting from zeros does not stretch the result to
    // (0, 0).
    for (const RECT& area : MonitorAreas()) UnionRect(&screen, &screen, &area);
    return screen;
}

std::vector<RECT> MonitorAreas() {
    std::vector<RECT> areas;
    ListMonitorAreas(areas);
    return areas;
}

void ListMonitorAreas(std::vector<RECT>& areas) {
    areas.clear();
    EnumDisplayMonitors(nullptr, nullptr, AddMonitor, reinterpret_cast<LPARAM>(&areas));
    if (areas.empty()) {
        areas.push_back({0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)});
    }
}

int32_t MonitorDpi(const RECT& area) {
    return ui::ScaleOf(MonitorFromRect(&area, MONITOR_DEFAULTTONEAREST)).Dpi;
}

}  // namespace saver
