#pragma once

#include <X11/Xlib.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace x11 {

// The size the scene is composed at and where on the root its corner is (for the desktop).
struct SceneSize {
    int32_t Width = 0, Height = 0;
    int32_t OriginX = 0, OriginY = 0;
};

// A place on the root: a monitor, or a window's corner and size.
struct Box {
    int32_t X = 0, Y = 0, Width = 0, Height = 0;
    bool Holds(int32_t x, int32_t y) const {
        return x >= X && y >= Y && x < X + Width && y < Y + Height;
    }
    bool Holds(const Box& other) const {
        return other.X >= X && other.Y >= Y && other.X + other.Width <= X + Width &&
               other.Y + other.Height <= Y + Height;
    }
    bool operator==(const Box&) const = default;
};

// The monitors the root is divided into, as the daemon sees them: RandR's active monitors
// (DistinctMonitors of them), else the whole screen.
std::vector<Box> RootMonitors(Display* display);

// More monitors than any desk has are a server's fault; the first of them are kept.
inline constexpr size_t kMostMonitors = 64;

// Each monitor once, in their order, cut to the screen: an empty one, or one inside another
// (a mirror, a clone), is none of its own; none at all is the whole screen. At most
// kMostMonitors of them are taken.
std::vector<Box> DistinctMonitors(const std::vector<Box>& monitors, int32_t screenWidth,
                                  int32_t screenHeight);

// The number of the monitor that holds the point, in the order of monitors (the daemon's window
// on a monitor is numbered as that monitor's scene on the root would be); none when no
// monitor holds it.
std::optional<int32_t> MonitorNumberAt(const std::vector<Box>& monitors, int32_t x, int32_t y);

// The parts of the screen no monitor shows, as rectangles that do not overlap.
std::vector<Box> DeadZone(const std::vector<Box>& monitors, int32_t screenWidth,
                          int32_t screenHeight);

// The program's own window (own; None while not yet made) gets the scene at its own size, and
// so does a window at least the size of the monitor holding it (the daemon's full-screen
// window); a smaller one (a preview) the monitor's, shrunk into it. The monitor is the one
// holding the window's middle, for the own window not yet made the primary one; without monitor
// information, the screen. The scene is never larger than the screen, whatever the window's size.
SceneSize ChooseSceneSize(Display* display, Window window, int32_t width, int32_t height, bool own);

// The rule alone, for a window (its corner on the root and its size; own: the program's own)
// on a monitor of a screen of screenWidth x screenHeight.
SceneSize FitScene(const Box& window, bool own, const Box& monitor, int32_t screenWidth,
                   int32_t screenHeight);

// The DPI the desktop set for the display in the X resources (Xft.dpi in the root's
// RESOURCE_MANAGER property, as HiDPI desktops set it); 96, one screen pixel a scene pixel,
// without one or for a property that is no readable text of a sensible size.
int32_t ResourceDpi(Display* display);

// Where a window of `size` goes along one side of a screen of screenSize: `offset` from the
// near edge, or from the far edge to the window's far side (X's geometry with a minus sign).
int32_t PlaceAlong(int32_t offset, bool fromFarEdge, int32_t size, int32_t screenSize);

}  // namespace x11
