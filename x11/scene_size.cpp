/*
 * Chooses how large the scene is and which spot of the root window it stands for. ChooseSceneSize
 * asks the server for the monitor and the window's place, then leaves the decision to FitScene,
 * which works on plain boxes. PlaceAlong stands apart and turns an offset from either edge into a
 * coordinate.
 */
#include "x11/scene_size.h"

#include <X11/extensions/Xrandr.h>

#include <algorithm>

namespace x11 {
namespace {

// The monitor, and where the window's corner is on the root.
Box MonitorOf(Display* display, Window window, int32_t width, int32_t height, int& x, int& y) {
    const int screen = DefaultScreen(display);
    const Window root = RootWindow(display, screen);
    // The whole screen is the answer when no monitor matches.
    Box found{0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen)};
    Window child = None;
    if (window != None) XTranslateCoordinates(display, window, root, 0, 0, &x, &y, &child);
    const int32_t middleX = x + width / 2, middleY = y + height / 2;
    int count = 0;
    XRRMonitorInfo* monitors = XRRGetMonitors(display, root, True, &count);
    for (int i = 0; i < count; ++i) {
        const Box box{monitors[i].x, monitors[i].y, monitors[i].width, monitors[i].height};
        // Without a window the first monitor is taken, then replaced if a later one is primary;
        // with one, the monitor holding its middle.
        const bool wanted =
            window == None ? monitors[i].primary != 0 || i == 0 : box.Holds(middleX, middleY);
        if (wanted && box.Width > 0 && box.Height > 0) found = box;
        if (wanted && (window != None || monitors[i].primary)) break;
    }
    if (monitors != nullptr) XRRFreeMonitors(monitors);
    return found;
}

}  // namespace

SceneSize FitScene(const Box& window, bool own, const Box& monitor, int32_t screenWidth,
                   int32_t screenHeight) {
    // A window of 3840 x 1080 on a 1920 x 1080 monitor keeps its own size, while a smaller foreign
    // window gets a scene of the monitor's size.
    const bool fills = window.Width >= monitor.Width && window.Height >= monitor.Height;
    const Box& size = own || fills ? window : monitor;
    return {std::min(size.Width, screenWidth), std::min(size.Height, screenHeight), size.X, size.Y};
}

int32_t PlaceAlong(int32_t offset, bool fromFarEdge, int32_t size, int32_t screenSize) {
    if (!fromFarEdge) return offset;
    // From the far edge, a size of 400 and an offset of 10 on 1920 give 1510. The clamp keeps the
    // result within X's 16-bit coordinates.
    const int64_t place = int64_t{screenSize} - size - offset;
    return static_cast<int32_t>(std::clamp<int64_t>(place, -32768, 32767));
}

SceneSize ChooseSceneSize(Display* display, Window window, int32_t width, int32_t height) {
    int x = 0, y = 0;
    const Box monitor = MonitorOf(display, window, width, height, x, y);
    const int screen = DefaultScreen(display);
    // The own window is not made yet: the desktop under it is read from its monitor's corner.
    const Box place =
        window == None ? Box{monitor.X, monitor.Y, width, height} : Box{x, y, width, height};
    return FitScene(place, window == None, monitor, DisplayWidth(display, screen),
                    DisplayHeight(display, screen));
}

}  // namespace x11
