#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <optional>

#include "gfx/image.h"

namespace x11 {

// The rectangle (x, y, width, height) of a drawable as a picture, the parts outside the
// drawable white. A pixmap has no visual of its own: its pixels are read through `visual`, the
// visual of the window it belongs to. Nothing when the drawable cannot be read.
std::optional<gfx::Image> GrabDrawable(Display* display, Drawable drawable, const Visual* visual,
                                       int32_t x, int32_t y, int32_t width, int32_t height);

// The desktop as the XScreenSaver daemon saw it before blanking: the pixmap it hangs on the
// window it passes, in the property _SCREENSAVER_SCREENSHOT. Nothing when there is none.
std::optional<Pixmap> ScreenshotPixmap(Display* display, Window window);

}  // namespace x11
