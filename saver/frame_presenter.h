#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>

#include "gfx/canvas.h"
#include "gfx/gdi_canvas.h"
#include "scene/flight_scene.h"
#include "scene/frame_damage.h"

namespace saver {

// Puts one scene's frames on an area of a window (in the window's client coordinates), so that
// a window may show several scenes side by side. An area whose scene is its size divided by the
// pixel scale (rounded up) is kept incrementally: the scene's frame damage plans what changes,
// the window is scrolled onto itself (ScrollDC; under Wine the X server's copy) by the scroll
// times the scale, and only the damaged rectangles are composed, enlarged to scale x scale
// blocks and sent. The whole frame goes on the first frame, after Invalidate (WM_PAINT, a
// display change), when the area moved or changed size, and when the scroll could not move all
// of it (a part hidden). An area of another size (the preview) gets every frame whole,
// stretched.
class FramePresenter {
public:
    explicit FramePresenter(scene::FlightScene& scene, int32_t scale = 1)
        : scene_(scene), damage_(scene), scale_(scale) {}
    FramePresenter(const FramePresenter&) = delete;
    FramePresenter& operator=(const FramePresenter&) = delete;

    // What the window shows cannot be trusted any more.
    void Invalidate() { wantsWhole_ = true; }

    // One frame step and its presentation on `area` of the window's DC. Without a DC (no window
    // yet, or the preview's taken away) the scene steps on and the next frame is whole.
    void StepAndPresent(HDC window, const gfx::Rect& area);
    // Puts the last frame whole, as it was shown, without a step.
    void PresentWhole(HDC window, const gfx::Rect& area);
    // Whether the last frame was sent whole (otherwise as its damaged rectangles).
    bool LastFrameWhole() const { return workWhole_; }
    int32_t Scale() const { return scale_; }

private:
    bool ScrollArea(HDC window, const gfx::Rect& area, int32_t scroll) const;
    // Whether the scene's frame is the area's scene at the scale, pixel for block.
    bool Fits(const gfx::Rect& area, const gfx::GdiCanvas& frame) const;
    // The frame's whole on the area: block for pixel where it fits, else stretched.
    void PutWhole(HDC window, const gfx::Rect& area, const gfx::GdiCanvas& frame);
    // One damaged rectangle (scene pixels) of the frame on the area, which it fits.
    void PutRect(HDC window, const gfx::Rect& area, const gfx::GdiCanvas& frame,
                 const gfx::Rect& rect);
    // The screen-sized surface that enlarged frames are put on, made for the area's size.
    gfx::GdiCanvas& Enlarged(const gfx::Rect& area);

    scene::FlightScene& scene_;
    scene::FrameDamage damage_;
    int32_t scale_;
    std::unique_ptr<gfx::GdiCanvas> enlarged_;  // at scales above 1 only
    gfx::Rect lastArea_{};
    bool wantsWhole_ = true;
    bool workWhole_ = true;  // WorkBitmap holds the whole of the last frame
};

}  // namespace saver
