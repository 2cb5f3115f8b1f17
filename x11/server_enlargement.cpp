/*
 * Lets the X server enlarge frames through RENDER. Make builds a pixmap of the scene's size, a
 * picture on it that carries the scaling, and a picture on the window, or gives null so that the
 * caller can enlarge by itself. Each Put then copies one rectangle of the frame into the pixmap
 * and composites the blocks it covers onto the window.
 */
#include "x11/server_enlargement.h"

#include "gfx/pixel_scale.h"
#include "x11/x_errors.h"

namespace x11 {

std::unique_ptr<ServerEnlargement> ServerEnlargement::Make(Display* display, Window window,
                                                           const VisualFormat& format,
                                                           int32_t sceneWidth, int32_t sceneHeight,
                                                           int32_t scale) {
    int event = 0, error = 0;
    if (scale < 2 || sceneWidth <= 0 || sceneHeight <= 0 ||
        !XRenderQueryExtension(display, &event, &error)) {
        return nullptr;
    }
    XRenderPictFormat* pictFormat = XRenderFindVisualFormat(display, format.XVisual);
    if (pictFormat == nullptr) return nullptr;
    // The result is dropped here so that the check at the end concerns only the requests made in
    // between. X reports failures later than the call, so the ids alone do not show whether
    // anything was made.
    TakeError(display);
    std::unique_ptr<ServerEnlargement> made(new ServerEnlargement(display, scale));
    made->scene_ = XCreatePixmap(display, window, unsigned(sceneWidth), unsigned(sceneHeight),
                                 unsigned(format.Depth));
    made->scenePicture_ = XRenderCreatePicture(display, made->scene_, pictFormat, 0, nullptr);
    made->windowPicture_ = XRenderCreatePicture(display, window, pictFormat, 0, nullptr);
    // Destination pixel x samples the scene at (x + 0.5) / scale, whose whole part is x / scale:
    // the fixed-point scale-th is off by at most 2^-17 a pixel, far within half a block for any
    // output of a size a server can have.
    XTransform transform{};
    // At scale 3 the factor is held as 21845 / 65536; destination pixel 5 samples at 5.5 / 3,
    // about 1.83, so it shows scene pixel 1.
    transform.matrix[0][0] = XDoubleToFixed(1.0 / scale);
    transform.matrix[1][1] = XDoubleToFixed(1.0 / scale);
    transform.matrix[2][2] = XDoubleToFixed(1.0);
    XRenderSetPictureTransform(display, made->scenePicture_, &transform);
    XRenderSetPictureFilter(display, made->scenePicture_, FilterNearest, nullptr, 0);
    if (TakeError(display) != 0) return nullptr;
    return made;
}

ServerEnlargement::~ServerEnlargement() {
    // The ids start as None, so whatever Make did not get to is skipped.
    if (windowPicture_ != None) XRenderFreePicture(display_, windowPicture_);
    if (scenePicture_ != None) XRenderFreePicture(display_, scenePicture_);
    if (scene_ != None) XFreePixmap(display_, scene_);
}

void ServerEnlargement::Put(SharedImage& frame, GC gc, const gfx::Rect& rect, int32_t originX,
                            int32_t originY, int32_t width, int32_t height) {
    const gfx::Rect blocks = gfx::EnlargedRect(rect, scale_, width, height);
    if (blocks.Left >= blocks.Right || blocks.Top >= blocks.Bottom) return;
    // The rectangle keeps its place in the pixmap, and the GC must suit the pixmap's depth as well
    // as the window's.
    frame.Put(scene_, gc, rect.Left, rect.Top, rect.Left, rect.Top, rect.Right - rect.Left,
              rect.Bottom - rect.Top);
    // The source position is given in enlarged pixels, as the transform is applied to it: at scale
    // 2, block 20 leads back to scene pixel 10. PictOpSrc replaces what the window shows without
    // blending.
    XRenderComposite(display_, PictOpSrc, scenePicture_, None, windowPicture_, blocks.Left,
                     blocks.Top, 0, 0, originX + blocks.Left, originY + blocks.Top,
                     unsigned(blocks.Right - blocks.Left), unsigned(blocks.Bottom - blocks.Top));
}

}  // namespace x11
