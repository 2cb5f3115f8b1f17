#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>

#include <cstdint>
#include <string>

#include "gfx/canvas.h"
#include "gfx/memory_canvas.h"

namespace bench {

// The scene's colours with red and blue exchanged: 0x00RRGGBB, the order of an X screen's
// pixels. The raster operations work on each bit alone, so a scene made from exchanged
// pictures composes the exchanged frame and needs no conversion on the way to the screen.
inline gfx::Color SwapRedBlue(gfx::Color c) {
    return (c & 0xFF) << 16 | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

// A full-screen window on an X display with one shared-memory image of its size: rectangles of
// a memory canvas holding 0x00RRGGBB pixels are copied into the image and put with
// XShmPutImage; the window can be scrolled onto itself with XCopyArea.
class ShmWindow {
public:
    ShmWindow(const std::string& display, int screen, int32_t width, int32_t height);
    ~ShmWindow();
    ShmWindow(const ShmWindow&) = delete;
    ShmWindow& operator=(const ShmWindow&) = delete;

    bool Ready() const { return error_.empty(); }
    const std::string& Error() const { return error_; }

    void Put(const gfx::MemoryCanvas& frame, const gfx::Rect& rect);
    // Moves the window's rows down by `rows`; those leaving at the bottom are dropped.
    void ScrollDown(int32_t rows);
    void Sync();

    // Whether the window shows exactly the canvas of scene colours, read back from the server.
    bool Shows(const gfx::MemoryCanvas& frame);

private:
    std::string error_;
    Display* display_ = nullptr;
    Window window_ = 0;
    GC gc_ = nullptr;
    XImage* image_ = nullptr;
    XShmSegmentInfo segment_{};
    bool attached_ = false;
    int32_t width_, height_;
};

}  // namespace bench
