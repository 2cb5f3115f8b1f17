/*
 * Brings a scene's bitmap to a window, either whole or as a scroll plus damaged rectangles. A step
 * plans the damage, scrolls the window while it still shows the previous frame, composes the new
 * one and then sends it. Between calls, wantsWhole_ and lastArea_ tell whether the window can be
 * built upon, and workWhole_ whether the bitmap holds the entire frame.
 */
#include "saver/frame_presenter.h"

#include "gfx/gdi_canvas.h"

namespace saver {
namespace {

// Null both when the scene has no bitmap and when its bitmap is not a GDI one; callers treat the
// two alike.
const gfx::GdiCanvas* FrameOf(const scene::FlightScene& scene) {
    return dynamic_cast<const gfx::GdiCanvas*>(scene.WorkBitmap.get());
}

bool SameRect(const gfx::Rect& a, const gfx::Rect& b) {
    return a.Left == b.Left && a.Top == b.Top && a.Right == b.Right && a.Bottom == b.Bottom;
}

bool OneToOne(const gfx::Rect& area, const gfx::GdiCanvas& frame) {
    return area.Right - area.Left == frame.Width() && area.Bottom - area.Top == frame.Height();
}

void PutRect(HDC window, const gfx::Rect& area, const gfx::GdiCanvas& frame,
             const gfx::Rect& rect) {
    BitBlt(window, area.Left + rect.Left, area.Top + rect.Top, rect.Right - rect.Left,
           rect.Bottom - rect.Top, frame.Dc(), rect.Left, rect.Top, SRCCOPY);
}

}  // namespace

void FramePresenter::StepAndPresent(HDC window, const gfx::Rect& area) {
    const gfx::GdiCanvas* frame = FrameOf(scene_);
    if (wantsWhole_ || !window || !frame || !OneToOne(area, *frame) || !SameRect(area, lastArea_)) {
        damage_.RepaintAll();
    }
    damage_.Plan();
    bool whole = damage_.Full();
    if (!whole && damage_.Scroll() > 0) whole = !ScrollArea(window, area, damage_.Scroll());
    damage_.Compose();
    if (!window || !frame) {
        // The scene has moved on but the window has not, so the next frame cannot build on what is
        // shown.
        wantsWhole_ = true;
        workWhole_ = damage_.Full();
        return;
    }
    if (whole) {
        // The rectangles alone cannot mend a window whose scroll left parts behind.
        if (!damage_.Full()) scene_.ComposeHeldFrame();
        gfx::PresentCanvas(window, area, *frame);
    } else {
        for (const gfx::Rect& rect : damage_.Rects()) PutRect(window, area, *frame, rect);
    }
    workWhole_ = whole;
    wantsWhole_ = false;
    lastArea_ = area;
}

void FramePresenter::PresentWhole(HDC window, const gfx::Rect& area) {
    const gfx::GdiCanvas* frame = FrameOf(scene_);
    if (!window || !frame) return;
    // After a step sent as rectangles the rest of the bitmap may be out of date. It is composed
    // once, and further calls before the next step reuse it.
    if (!workWhole_) {
        scene_.ComposeHeldFrame();
        workWhole_ = true;
    }
    gfx::PresentCanvas(window, area, *frame);
}

// The area's rows move down by `scroll`; false when the window could not move them all (a part
// of the area hidden, so its pixels are not there to move).
bool FramePresenter::ScrollArea(HDC window, const gfx::Rect& area, int32_t scroll) const {
    const RECT rect{area.Left, area.Top, area.Right, area.Bottom};
    RECT update{};
    if (!ScrollDC(window, 0, scroll, &rect, &rect, nullptr, &update)) return false;
    const RECT strip{area.Left, area.Top, area.Right, area.Top + scroll};
    // The uncovered part should be just the strip of new rows: scrolling an area with top 0 by 2
    // leaves rows 0 and 1. A different update rectangle means that other pixels did not arrive.
    return EqualRect(&update, &strip) || IsRectEmpty(&update);
}

}  // namespace saver
