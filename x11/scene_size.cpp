/*
 * Works out where monitors lie on the root and, from that, how large a scene to compose and which
 * parts of the screen no monitor shows. ChooseSceneSize finds a window's monitor with MonitorOf
 * and leaves the decision to FitScene. RootMonitors asks RandR and passes the answer through
 * DistinctMonitors, whose order is what MonitorNumberAt counts by. The functions that take boxes
 * and sizes do plain arithmetic and need no display; the others query the server on every call and
 * keep nothing between calls.
 */
#include "x11/scene_size.h"

#include <X11/Xatom.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <ranges>
#include <string_view>

#include "desktop/grab_preference.h"

namespace x11 {
namespace {

// A desktop's resources are a few kilobytes; a property larger than this is not read.
constexpr long kLongestResources = 1 << 20;
constexpr int32_t kUnscaledDpi = 96;

// The monitor, and where the window's corner is on the root.
Box MonitorOf(Display* display, Window window, int32_t width, int32_t height, int& x, int& y) {
    const int screen = DefaultScreen(display);
    const Window root = RootWindow(display, screen);
    // The whole screen is the answer unless a monitor below replaces it, which covers a server
    // without monitor information and a window whose middle lies on no monitor.
    Box found{0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen)};
    Window child = None;
    if (window != None) XTranslateCoordinates(display, window, root, 0, 0, &x, &y, &child);
    // The middle decides for a window across two monitors: one at x 1900 and 200 wide has its
    // middle at 2000, so it belongs to the monitor starting at 1920.
    const int32_t middleX = x + width / 2, middleY = y + height / 2;
    int count = 0;
    XRRMonitorInfo* monitors = XRRGetMonitors(display, root, True, &count);
    for (int i = 0; i < count; ++i) {
        const Box box{monitors[i].x, monitors[i].y, monitors[i].width, monitors[i].height};
        // With no window, the first monitor is taken provisionally and the loop runs on until a
        // primary one replaces it. With a window, the first monitor holding the middle ends the
        // search.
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
    const bool fills = window.Width >= monitor.Width && window.Height >= monitor.Height;
    // A 300 x 200 preview on a 1920 x 1080 monitor at (1920, 0) gets a 1920 x 1080 scene with that
    // monitor's corner as origin; the program's own window of that size gets 300 x 200 at its own
    // corner.
    const Box& size = own || fills ? window : monitor;
    return {std::min(size.Width, screenWidth), std::min(size.Height, screenHeight), size.X, size.Y};
}

std::vector<Box> RootMonitors(Display* display) {
    const int screen = DefaultScreen(display);
    int count = 0;
    // True asks for active monitors only. If none come back, the loop adds nothing and
    // DistinctMonitors answers with the whole screen.
    XRRMonitorInfo* monitors = XRRGetMonitors(display, RootWindow(display, screen), True, &count);
    std::vector<Box> boxes;
    for (int i = 0; i < count; ++i) {
        boxes.push_back({monitors[i].x, monitors[i].y, monitors[i].width, monitors[i].height});
    }
    if (monitors != nullptr) XRRFreeMonitors(monitors);
    return DistinctMonitors(boxes, DisplayWidth(display, screen), DisplayHeight(display, screen));
}

std::vector<Box> DistinctMonitors(const std::vector<Box>& monitors, int32_t screenWidth,
                                  int32_t screenHeight) {
    std::vector<Box> cut;
    for (const Box& m : monitors) {
        // The limit counts boxes that survived the cut, so empty ones use up no place.
        if (cut.size() == kMostMonitors) break;
        const int64_t left = std::max(m.X, 0), top = std::max(m.Y, 0);
        // The sum is made in 64 bits, since a position and a width from the server may overflow
        // 32. A monitor at x -100 and 500 wide is cut to 0 up to 400.
        const int64_t right = std::min<int64_t>(int64_t{m.X} + m.Width, screenWidth);
        const int64_t bottom = std::min<int64_t>(int64_t{m.Y} + m.Height, screenHeight);
        if (right <= left || bottom <= top) continue;
        cut.push_back({static_cast<int32_t>(left), static_cast<int32_t>(top),
                       static_cast<int32_t>(right - left), static_cast<int32_t>(bottom - top)});
    }
    std::vector<Box> distinct;
    for (size_t i = 0; i < cut.size(); ++i) {
        // Of two the same, the first is kept.
        const bool inside =
            std::ranges::any_of(std::views::iota(size_t{0}, cut.size()), [&](size_t j) {
                // Of two equal boxes at 0 and 1, box 0 stays because j < i fails for it, and box 1
                // goes. Without that test both would drop each other. The boxes are compared after
                // the cut, so two that differ only beyond the screen count as the same.
                return j != i && cut[j].Holds(cut[i]) && (cut[j] != cut[i] || j < i);
            });
        if (!inside) distinct.push_back(cut[i]);
    }
    if (distinct.empty()) distinct.push_back({0, 0, screenWidth, screenHeight});
    return distinct;
}

// The screen cut along every monitor's edges into a grid; the cells no monitor holds, joined
// along each row.
std::vector<Box> DeadZone(const std::vector<Box>& monitors, int32_t screenWidth,
                          int32_t screenHeight) {
    std::vector<int32_t> xs = {0, screenWidth}, ys = {0, screenHeight};
    for (const Box& m : monitors) {
        const auto along = [](int64_t edge, int32_t size) {
            return static_cast<int32_t>(std::clamp<int64_t>(edge, 0, size));
        };
        xs.insert(xs.end(), {along(m.X, screenWidth), along(int64_t{m.X} + m.Width, screenWidth)});
        ys.insert(ys.end(),
                  {along(m.Y, screenHeight), along(int64_t{m.Y} + m.Height, screenHeight)});
    }
    // Sorting comes first because unique removes only neighbouring duplicates; a duplicate left in
    // would make cells without width or height.
    for (auto* edges : {&xs, &ys}) {
        std::ranges::sort(*edges);
        edges->erase(std::unique(edges->begin(), edges->end()), edges->end());
    }
    std::vector<Box> dead;
    for (size_t row = 0; row + 1 < ys.size(); ++row) {
        const int32_t top = ys[row], height = ys[row + 1] - top;
        for (size_t column = 0; column + 1 < xs.size(); ++column) {
            const int32_t left = xs[column];
            // No monitor's edge runs through a cell, so its top left corner speaks for all of it.
            // With 1920 x 1080 at (0, 0) and 1280 x 720 at (1920, 0) on a 3200 x 1080 screen, the
            // one dead cell is 1280 x 360 at (1920, 720).
            const bool shown =
                std::ranges::any_of(monitors, [&](const Box& m) { return m.Holds(left, top); });
            if (shown) continue;
            const int32_t width = xs[column + 1] - left;
            // The last rectangle grows only if it is in this row and ends where the cell begins; a
            // monitor between them starts a new one.
            if (!dead.empty() && dead.back().Y == top &&
                dead.back().X + dead.back().Width == left) {
                dead.back().Width += width;
            } else {
                dead.push_back({left, top, width, height});
            }
        }
    }
    return dead;
}

int32_t PlaceAlong(int32_t offset, bool fromFarEdge, int32_t size, int32_t screenSize) {
    if (!fromFarEdge) return offset;
    // On a screen of 1920, a window of 400 placed 10 from the far edge starts at 1510. The clamp
    // keeps the result within the 16 bits X has for a position.
    const int64_t place = int64_t{screenSize} - size - offset;
    return static_cast<int32_t>(std::clamp<int64_t>(place, -32768, 32767));
}

int32_t ResourceDpi(Display* display) {
    const Window root = RootWindow(display, 0);  // the resources live on the first screen's root
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const int status =
        XGetWindowProperty(display, root, XA_RESOURCE_MANAGER, 0, kLongestResources / 4, False,
                           XA_STRING, &type, &format, &count, &after, &data);
    std::optional<int32_t> dpi;
    // after == 0 means the property was read to its end; a longer one is ignored rather than
    // parsed in part.
    if (status == Success && type == XA_STRING && format == 8 && after == 0 && data != nullptr) {
        dpi = desktop::XftDpiIn({reinterpret_cast<const char*>(data), count});
    }
    if (data != nullptr) XFree(data);
    return dpi.value_or(kUnscaledDpi);
}

SceneSize ChooseSceneSize(Display* display, Window window, int32_t width, int32_t height,
                          bool own) {
    int x = 0, y = 0;
    const Box monitor = MonitorOf(display, window, width, height, x, y);
    const int screen = DefaultScreen(display);
    // The own window is not made yet: the desktop under it is read from its monitor's corner.
    const Box place =
        window == None ? Box{monitor.X, monitor.Y, width, height} : Box{x, y, width, height};
    return FitScene(place, own, monitor, DisplayWidth(display, screen),
                    DisplayHeight(display, screen));
}

std::optional<int32_t> MonitorNumberAt(const std::vector<Box>& monitors, int32_t x, int32_t y) {
    for (size_t n = 0; n < monitors.size(); ++n) {
        // Where monitors overlap, the lowest number wins.
        if (monitors[n].Holds(x, y)) return static_cast<int32_t>(n);
    }
    return std::nullopt;
}

}  // namespace x11
