#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

namespace saver {

// The virtual screen: the smallest rectangle holding every monitor, in screen pixels. Its
// corner is (0, 0) only when no monitor lies left of or above the primary one.
RECT VirtualScreen();

// Every monitor's rectangle in screen pixels, in the order the system lists them; the primary
// screen alone when it lists none.
std::vector<RECT> MonitorAreas();
// The same into `areas`, whose room is reused: no allocation while the count stays.
void ListMonitorAreas(std::vector<RECT>& areas);

// The DPI of the monitor at `area` (screen pixels): its own where the system knows one, else
// the system's.
int32_t MonitorDpi(const RECT& area);

}  // namespace saver
