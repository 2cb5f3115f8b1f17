#include "x11/scene_size.h"

#include <X11/extensions/Xrandr.h>

namespace x11 {
namespace {

struct Box {
    int32_t X, Y, Width, Height;
    bool Holds(int32_t x, int32_t y) const {
        return x >= X && y >= Y && x < X + Width && y < Y + Height;
    }
};

// The monitor, and where the window's corner is on the root.
Box MonitorOf(Display* display, Window window, int32_t width, int32_t height, int& x, int& y) {
    const int screen = DefaultScreen(display);
    const Window root = RootWindow(display, screen);
    Box found{0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen)};
    Window child = None;
    if (window != None) XTranslateCoordinates(display, window, root, 0, 0, &x, &y, &child);
    const int32_t middleX = x + width / 2, middleY = y + height / 2;
    int count = 0;
    XRRMonitorInfo* monitors = XRRGetMonitors(display, root, True, &count);
    for (int i = 0; i < count; ++i) {
        const Box box{monitors[i].x, monitors[i].y, monitors[i].width, monitors[i].height};
        const bool wanted =
            window == None ? monitors[i].primary != 0 || i == 0 : box.Holds(middleX, middleY);
        if (wanted && box.Width > 0 && box.Height > 0) found = box;
        if (wanted && (window != None || monitors[i].primary)) break;
    }
    if (monitors != nullptr) XRRFreeMonitors(monitors);
    return found;
}

}  // namespace

bool FillsMonitor(int32_t width, int32_t height, int32_t monitorWidth, int32_t monitorHeight) {
    return width >= monitorWidth && height >= monitorHeight;
}

SceneSize ChooseSceneSize(Display* display, Window window, int32_t width, int32_t height) {
    int x = 0, y = 0;
    const Box monitor = MonitorOf(display, window, width, height, x, y);
    if (FillsMonitor(width, height, monitor.Width, monitor.Height)) return {width, height, x, y};
    return {monitor.Width, monitor.Height, monitor.X, monitor.Y};
}

}  // namespace x11
