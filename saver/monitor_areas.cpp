#include "saver/monitor_areas.h"

#include "ui/dpi_scale.h"

namespace saver {

namespace {

BOOL CALLBACK AddMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM data) {
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    auto& areas = *reinterpret_cast<std::vector<RECT>*>(data);
    const RECT& area = info.rcMonitor;
    if (GetMonitorInfoW(monitor, &info) && area.right > area.left && area.bottom > area.top) {
        areas.push_back(area);
    }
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
