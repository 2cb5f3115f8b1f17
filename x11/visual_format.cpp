/*
 * Decides whether 32-bit pixels can go to a visual unconverted, and in which channel order.
 * CheckVisual takes the class and masks from the visual's id and the storage size from the depth;
 * together they must fit one of two layouts, or an exception describes what was found.
 */
#include "x11/visual_format.h"

#include <X11/Xutil.h>

#include <cstdio>
#include <string>

#include "base/exception.h"

namespace x11 {
namespace {

// Depth counts the meaningful bits, not the stored ones: depth 24 may be kept in 32. A depth the
// server does not list gives 0, which CheckVisual then rejects.
int BitsPerPixel(Display* display, int depth) {
    int count = 0;
    XPixmapFormatValues* formats = XListPixmapFormats(display, &count);
    int bits = 0;
    for (int i = 0; i < count; ++i) {
        if (formats[i].depth == depth) bits = formats[i].bits_per_pixel;
    }
    if (formats != nullptr) XFree(formats);
    return bits;
}

}  // namespace

VisualFormat CheckVisual(Display* display, Visual* visual, int depth) {
    XVisualInfo wanted{};
    wanted.visualid = XVisualIDFromVisual(visual);
    int count = 0;
    XVisualInfo* info = XGetVisualInfo(display, VisualIDMask, &wanted, &count);
    if (info == nullptr || count == 0) throw vz::Exception("the window's visual is unknown");
    // Copied because the masks are still needed after the list is freed.
    const XVisualInfo found = info[0];
    XFree(info);
    const int bits = BitsPerPixel(display, depth);
    VisualFormat format{visual, depth, gfx::PixelOrder::Rgb};
    const bool trueColor = found.c_class == TrueColor && (depth == 24 || depth == 32) && bits == 32;
    if (trueColor && found.red_mask == 0xFF0000 && found.green_mask == 0xFF00 &&
        found.blue_mask == 0xFF) {
        return format;
    }
    // The mirrored layout: red in the lowest byte, blue in the third.
    if (trueColor && found.red_mask == 0xFF && found.green_mask == 0xFF00 &&
        found.blue_mask == 0xFF0000) {
        format.Order = gfx::PixelOrder::Bgr;
        return format;
    }
    char text[160];
    std::snprintf(text, sizeof text,
                  "the window's visual (class %d, depth %d, %d bits a pixel, masks %06lx %06lx "
                  "%06lx) is not 24- or 32-bit TrueColor",
                  found.c_class, depth, bits, found.red_mask, found.green_mask, found.blue_mask);
    throw vz::Exception(text);
}

}  // namespace x11
