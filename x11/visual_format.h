#pragma once

#include <X11/Xlib.h>

#include "gfx/memory_canvas.h"

namespace x11 {

// A visual the frames can go to as they are: TrueColor, depth 24 or 32, 32 bits a pixel, eight
// bits a channel with red and blue at either end.
struct VisualFormat {
    Visual* XVisual = nullptr;
    int Depth = 0;
    gfx::PixelOrder Order = gfx::PixelOrder::Rgb;
};

// Throws vz::Exception saying what the visual is when it is none of these.
VisualFormat CheckVisual(Display* display, Visual* visual, int depth);

}  // namespace x11
