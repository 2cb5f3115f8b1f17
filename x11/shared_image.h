#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <cstdint>
#include <span>

#include "x11/visual_format.h"

namespace x11 {

// A width x height picture of 32-bit pixels that the X server can read: in a shared-memory
// segment put with XShmPutImage where the display has MIT-SHM and attaches it, else in the
// program's memory put with XPutImage (a remote display). The segment is marked for removal as
// soon as both sides have attached, so it goes away with the program however it ends.
class SharedImage {
public:
    SharedImage(Display* display, const VisualFormat& format, int32_t width, int32_t height,
                bool tryShared = true);
    ~SharedImage();
    SharedImage(const SharedImage&) = delete;
    SharedImage& operator=(const SharedImage&) = delete;

    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    bool Shared() const { return shared_; }
    std::span<uint32_t> Pixels() { return {data_, static_cast<size_t>(width_) * height_}; }

    // Puts the rectangle at (x, y) of the picture to (destX, destY) of the drawable.
    void Put(Drawable drawable, GC gc, int32_t x, int32_t y, int32_t destX, int32_t destY,
             int32_t width, int32_t height);

private:
    bool AttachShared(const VisualFormat& format);
    void MakePlain(const VisualFormat& format);

    Display* display_;
    int32_t width_, height_;
    bool shared_ = false;
    XImage* image_ = nullptr;
    XShmSegmentInfo segment_{};
    uint32_t* data_ = nullptr;
};

}  // namespace x11
