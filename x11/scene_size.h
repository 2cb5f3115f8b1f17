#pragma once

#include <X11/Xlib.h>

#include <cstdint>

namespace x11 {

// The size the scene is composed at and where on the root its corner is (for the desktop).
struct SceneSize {
    int32_t Width = 0, Height = 0;
    int32_t OriginX = 0, OriginY = 0;
};

// A window at least the size of the monitor holding it (the daemon's full-screen window, the
// root) gets the scene at its own size; a smaller one (a preview) the monitor's, shrunk into it.
// The monitor is the one holding the window's middle, for a window not yet made (None) the
// primary one; without monitor information, the screen.
SceneSize ChooseSceneSize(Display* display, Window window, int32_t width, int32_t height);

// The rule alone, for a window of width x height on a monitor of monitorWidth x monitorHeight.
bool FillsMonitor(int32_t width, int32_t height, int32_t monitorWidth, int32_t monitorHeight);

}  // namespace x11
