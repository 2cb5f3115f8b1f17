/*
 * Construction goes step by step from display to window to shared segment; the first step that
 * fails stores its reason in error_ and returns, so Ready must be checked before any drawing call.
 * Put fills the client's side of the segment and queues a request that the server carries out from
 * the same memory, ScrollDown moves pixels already in the window, and Sync waits until the server
 * has handled both. The destructor releases whatever was made, however far construction got.
 */
#include "bench/shm_window.h"

#include <X11/Xutil.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstring>

namespace bench {

ShmWindow::ShmWindow(const std::string& display, int screen, int32_t width, int32_t height)
    : width_(width), height_(height) {
    display_ = XOpenDisplay(display.c_str());
    if (display_ == nullptr) {
        error_ = "cannot open display " + display;
        return;
    }
    if (!XShmQueryExtension(display_)) {
        error_ = "the display has no MIT-SHM";
        return;
    }
    Visual* visual = DefaultVisual(display_, screen);
    const int depth = DefaultDepth(display_, screen);
    if (visual->c_class != TrueColor || (depth != 24 && depth != 32)) {
        error_ = "the screen's visual is not TrueColor of depth 24 or 32";
        return;
    }
    if (visual->red_mask != 0xFF0000 || visual->green_mask != 0xFF00 || visual->blue_mask != 0xFF) {
        error_ = "the screen's pixels are not 0x00RRGGBB";
        return;
    }

    // Override-redirect keeps a window manager from moving or framing the window, so window and
    // image coordinates match the screen's from 0,0.
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.event_mask = StructureNotifyMask;
    window_ = XCreateWindow(display_, RootWindow(display_, screen), 0, 0, width, height, 0, depth,
                            InputOutput, visual, CWOverrideRedirect | CWEventMask, &attributes);
    XGCValues values{};
    // Otherwise every XCopyArea in ScrollDown would queue an exposure event that nothing here
    // reads.
    values.graphics_exposures = False;
    gc_ = XCreateGC(display_, window_, GCGraphicsExposures, &values);
    XMapWindow(display_, window_);
    // Drawing into a window not yet mapped is lost, so wait for its MapNotify.
    XEvent event;
    do XWindowEvent(display_, window_, StructureNotifyMask, &event);
    while (event.type != MapNotify);

    // Only the image's header is made here; its bytes_per_line gives the segment's size, for
    // example 7680 * 1080 = 8294400 bytes at 1920x1080.
    image_ = XShmCreateImage(display_, visual, depth, ZPixmap, nullptr, &segment_, width, height);
    if (image_ == nullptr || image_->bits_per_pixel != 32) {
        error_ = "cannot make a 32-bit shared image";
        return;
    }
    segment_.shmid = shmget(IPC_PRIVATE, size_t(image_->bytes_per_line) * height, IPC_CREAT | 0600);
    if (segment_.shmid < 0) {
        error_ = "shmget failed";
        return;
    }
    segment_.shmaddr = image_->data = static_cast<char*>(shmat(segment_.shmid, nullptr, 0));
    if (segment_.shmaddr == reinterpret_cast<char*>(-1)) {
        shmctl(segment_.shmid, IPC_RMID, nullptr);
        // Null data tells the destructor that there is no mapping to undo.
        image_->data = nullptr;
        error_ = "shmat failed";
        return;
    }
    segment_.readOnly = False;
    attached_ = XShmAttach(display_, &segment_);
    // The server must have handled the attach before the segment is marked for removal below.
    XSync(display_, False);
    // Both sides hold the segment now; it goes when the last one lets go, even if killed.
    shmctl(segment_.shmid, IPC_RMID, nullptr);
    if (!attached_) error_ = "XShmAttach failed";
}

ShmWindow::~ShmWindow() {
    if (display_ == nullptr) return;
    if (attached_) XShmDetach(display_, &segment_);
    if (image_ != nullptr) {
        if (image_->data != nullptr) shmdt(segment_.shmaddr);
        image_->data = nullptr;
        XDestroyImage(image_);
    }
    if (gc_ != nullptr) XFreeGC(display_, gc_);
    if (window_ != 0) XDestroyWindow(display_, window_);
    XCloseDisplay(display_);
}

// The rectangle must lie inside both the window and the frame. The server may read the image after
// this returns, so Sync before writing the same pixels again.
void ShmWindow::Put(const gfx::MemoryCanvas& frame, const gfx::Rect& rect) {
    const gfx::Color* pixels = frame.Pixels().data();
    const size_t rowBytes = size_t(rect.Right - rect.Left) * sizeof(uint32_t);
    for (int32_t y = rect.Top; y < rect.Bottom; ++y) {
        std::memcpy(image_->data + size_t(y) * image_->bytes_per_line + size_t(rect.Left) * 4,
                    pixels + size_t(y) * frame.Width() + rect.Left, rowBytes);
    }
    XShmPutImage(display_, window_, gc_, image_, rect.Left, rect.Top, rect.Left, rect.Top,
                 rect.Right - rect.Left, rect.Bottom - rect.Top, False);
}

void ShmWindow::ScrollDown(int32_t rows) {
    if (rows <= 0 || rows >= height_) return;
    // With height 1080 and rows 3, rows 0 to 1076 land on 3 to 1079; the top 3 keep their old
    // pixels until the next Put.
    XCopyArea(display_, window_, window_, gc_, 0, 0, width_, height_ - rows, 0, rows);
}

void ShmWindow::Sync() { XSync(display_, False); }

bool ShmWindow::Shows(const gfx::MemoryCanvas& frame) {
    XImage* shown = XGetImage(display_, window_, 0, 0, width_, height_, AllPlanes, ZPixmap);
    if (shown == nullptr) return false;
    bool same = shown->bits_per_pixel == 32;
    const auto pixels = frame.Pixels();
    for (int32_t y = 0; same && y < height_; ++y) {
        const auto* row =
            reinterpret_cast<const uint32_t*>(shown->data + size_t(y) * shown->bytes_per_line);
        for (int32_t x = 0; x < width_; ++x) {
            // The top byte is padding and is ignored. A canvas pixel 0x00112233 must read back as
            // 0x332211. The canvas has to be as wide as the window, since width_ is its row stride
            // here.
            if ((row[x] & 0xFFFFFF) != SwapRedBlue(pixels[size_t(y) * width_ + x])) {
                same = false;
                break;
            }
        }
    }
    XDestroyImage(shown);
    return same;
}

}  // namespace bench
