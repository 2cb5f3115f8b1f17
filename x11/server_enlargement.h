#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/Xrender.h>

#include <cstdint>
#include <memory>

#include "gfx/canvas.h"
#include "x11/shared_image.h"
#include "x11/visual_format.h"

namespace x11 {

// The frame enlarged by the X server: the damaged rectangles of the frame go, at the scene's
// size, to a pixmap of the server's, which the RENDER extension puts on the window through a
// transform of one scale-th and the nearest filter, each frame pixel a scale x scale block. The
// program then sends and enlarges nothing beyond the scene's own pixels.
class ServerEnlargement {
public:
    // None where the server has no RENDER, no picture format for the window's visual, or the
    // pixmap and the pictures cannot be made.
    static std::unique_ptr<ServerEnlargement> Make(Display* display, Window window,
                                                   const VisualFormat& format, int32_t sceneWidth,
                                                   int32_t sceneHeight, int32_t scale);
    ~ServerEnlargement();
    ServerEnlargement(const ServerEnlargement&) = delete;
    ServerEnlargement& operator=(const ServerEnlargement&) = delete;

    // The frame's rectangle (scene pixels) as the blocks it covers, cut at width x height of the
    // output whose corner is (originX, originY) of the window.
    void Put(SharedImage& frame, GC gc, const gfx::Rect& rect, int32_t originX, int32_t originY,
             int32_t width, int32_t height);

private:
    ServerEnlargement(Display* display, int32_t scale) : display_(display), scale_(scale) {}

    Display* display_;
    int32_t scale_;
    Pixmap scene_ = None;
    Picture scenePicture_ = None;
    Picture windowPicture_ = None;
};

}  // namespace x11
