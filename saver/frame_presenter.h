#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <span>

#include "gfx/canvas.h"
#include "gfx/gdi_canvas.h"
#include "scene/flight_scene.h"
#include "scene/frame_sequence.h"

namespace saver {

// Puts one scene's frames on an area of a window (in the window's client coordinates), so that
// a window may show several scenes side by side. An area whose scene is its size divided by the
// pixel scale (rounded up) is kept incrementally through the scene's frame sequence: the window
// is scrolled onto itself (ScrollDC; under Wine the X server's copy) by the scroll times the
// scale, and only the rectangles the sequence hands over are sent. The whole frame goes on the
// first frame, after Invalidate (WM_PAINT, a display change), when the area moved or changed
// size, and when the scroll could not move all of it (a part hidden). An area of another size
// (the preview) gets every frame whole, stretched.
class FramePresenter final : private scene::FrameTarget {
public:
    explicit FramePresenter(scene::FlightScene& scene, int32_t scale = 1)
        : scene_(scene), sequence_(scene), scale_(scale) {}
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
    bool LastFrameWhole() const { return sequence_.LastWhole(); }
    int32_t Scale() const { return scale_; }

private:
    bool ScrollShown(int32_t rows) override;
    int32_t PixelScale() const override { return scale_; }
    scene::OutputPixels Pixels() override;
    void Put(std::span<const gfx::Rect> rects, bool whole, const scene::FrameFigures&) override;

    // The frame, a GDI canvas, that the area shows block for pixel at the scale; null when the
    // area cannot show it so (the preview) or there is nothing to show it on.
    const gfx::GdiCanvas* Fitting() const;
    // The screen-sized surface that enlarged frames are put on, made for the area's size.
    gfx::GdiCanvas& Enlarged();

    scene::FlightScene& scene_;
    scene::FrameSequence sequence_;
    int32_t scale_;
    std::unique_ptr<gfx::GdiCanvas> enlarged_;  // at scales above 1 only
    // The window and the area of the frame being put.
    HDC window_ = nullptr;
    gfx::Rect area_{};
    gfx::Rect lastArea_{};
    bool wantsWhole_ = true;
};

}  // namespace saver
