/*
 * Copies pixels from the X server into a picture of 0x00BBGGRR colours. ScreenshotPixmap() only
 * finds a pixmap's id in a window property; GrabDrawable() can then read that pixmap, or a window,
 * by clipping the rectangle, fetching the overlap in one request and converting it pixel by pixel
 * through ToColor().
 */
#include "x11/desktop_snapshot.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <bit>

#include "x11/x_errors.h"

namespace x11 {
namespace {

// For an empty mask countr_zero gives the full width of the type, and a shift by that much is
// undefined.
int Shift(unsigned long mask) { return mask == 0 ? 0 : std::countr_zero(mask); }

struct Masks {
    unsigned long Red, Green, Blue;
};

// One pixel as a colour 0x00BBGGRR, through the masks of its visual.
gfx::Color ToColor(unsigned long pixel, const Masks& masks) {
    // Brings a channel of any width to 8 bits. Wider ones lose their low bits; narrower ones are
    // scaled so that full stays full: with 5 bits, 31 becomes 255 and 16 becomes 16 * 255 / 31 =
    // 131.
    const auto channel = [pixel](unsigned long mask) {
        const unsigned long bits = std::popcount(mask);
        const unsigned long value = (pixel & mask) >> Shift(mask);
        return bits == 0 ? 0u
                         : static_cast<uint32_t>(bits >= 8 ? value >> (bits - 8)
                                                           : value * 255 / ((1ul << bits) - 1));
    };
    return channel(masks.Red) | channel(masks.Green) << 8 | channel(masks.Blue) << 16;
}

}  // namespace

std::optional<gfx::Image> GrabDrawable(Display* display, Drawable drawable, const Visual* visual,
                                       int32_t x, int32_t y, int32_t width, int32_t height) {
    Window root;
    int gx = 0, gy = 0;
    unsigned int gw = 0, gh = 0, border = 0, depth = 0;
    // Clears an error left by earlier requests, so that it is not taken for a failure of this one.
    TakeError(display);
    if (!XGetGeometry(display, drawable, &root, &gx, &gy, &gw, &gh, &border, &depth) ||
        TakeError(display) != 0) {
        return std::nullopt;
    }
    gfx::Image picture{width, height,
                       std::vector<gfx::Color>(static_cast<size_t>(width) * height, 0x00FFFFFF)};
    const int32_t left = std::max(x, 0), top = std::max(y, 0);
    // The X server refuses to read outside a pixmap, so only the overlap is asked for. With x =
    // -10 and width 100 on a wide drawable, columns 0 to 89 are read and land in picture columns
    // 10 to 99. The sum is 64-bit so that it cannot overflow.
    const int32_t right = std::min<int64_t>(int64_t{x} + width, gw);
    const int32_t bottom = std::min<int64_t>(int64_t{y} + height, gh);
    // No overlap is no failure: the picture stays wholly white.
    if (right <= left || bottom <= top) return picture;
    XImage* image =
        XGetImage(display, drawable, left, top, right - left, bottom - top, AllPlanes, ZPixmap);
    if (image == nullptr || TakeError(display) != 0) {
        if (image != nullptr) XDestroyImage(image);
        return std::nullopt;
    }
    // An image read from a pixmap comes with zero masks, so the caller's visual supplies them.
    const Masks masks = image->red_mask != 0
                            ? Masks{image->red_mask, image->green_mask, image->blue_mask}
                            : Masks{visual->red_mask, visual->green_mask, visual->blue_mask};
    for (int32_t row = top; row < bottom; ++row) {
        for (int32_t column = left; column < right; ++column) {
            // The image starts at (left, top), the picture at (x, y).
            const unsigned long pixel = XGetPixel(image, column - left, row - top);
            picture.Pixels[static_cast<size_t>(row - y) * width + (column - x)] =
                ToColor(pixel, masks);
        }
    }
    XDestroyImage(image);
    return picture;
}

std::optional<Pixmap> ScreenshotPixmap(Display* display, Window window) {
    const Atom property = XInternAtom(display, "_SCREENSAVER_SCREENSHOT", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(display, window, property, 0, 1, False, XA_PIXMAP, &type,
                                          &format, &count, &after, &data);
    std::optional<Pixmap> pixmap;
    if (status == Success && type == XA_PIXMAP && format == 32 && count == 1 && data != nullptr) {
        // Xlib hands over 32-bit property items as longs, even where a long has 64 bits.
        pixmap = static_cast<Pixmap>(*reinterpret_cast<unsigned long*>(data));
    }
    // Data may have been allocated even when the property was not accepted.
    if (data != nullptr) XFree(data);
    return pixmap;
}

}  // namespace x11
