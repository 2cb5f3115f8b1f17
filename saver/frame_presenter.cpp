#include "saver/frame_presenter.h"

#include "gfx/pixel_scale.h"

namespace saver {
namespace {

const gfx::GdiCanvas* FrameOf(const scene::FlightScene& scene) {
    return dynamic_cast<const gfx::GdiCanvas*>(scene.WorkBitmap.get());
}

bool SameRect(const gfx::Rect& a, const gfx::Rect& b) {
    return a.Left == b.Left && a.Top == b.Top && a.Right == b.Right && a.Bottom == b.Bottom;
}

void Blit(HDC window, const gfx::Rect& area, HDC source, const gfx::Rect& rect) {
    BitBlt(window, area.Left + rect.Left, area.Top + rect.Top, rect.Right - rect.Left,
           rect.Bottom - rect.Top, source, rect.Left, rect.Top, SRCCOPY);
}

}  // namespace

void FramePresenter::StepAndPresent(HDC window, const gfx::Rect& area) {
    const gfx::GdiCanvas* frame = FrameOf(scene_);
    if (wantsWhole_ || !window || !frame || !Fits(area, *frame) || !SameRect(area, lastArea_)) {
        damage_.RepaintAll();
    }
    damage_.Plan();
    bool whole = damage_.Full();
    if (!whole && damage_.Scroll() > 0) {
        whole = !ScrollArea(window, area, damage_.Scroll() * scale_);
    }
    damage_.Compose();
    if (!window || !frame) {
        wantsWhole_ = true;
        workWhole_ = damage_.Full();
        return;
    }
    if (whole) {
        // The rectangles alone cannot mend a window whose scroll left parts behind.
        if (!damage_.Full()) scene_.ComposeHeldFrame();
        PutWhole(window, area, *frame);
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
    if (!workWhole_) {
        scene_.ComposeHeldFrame();
        workWhole_ = true;
    }
    PutWhole(window, area, *frame);
}

bool FramePresenter::Fits(const gfx::Rect& area, const gfx::GdiCanvas& frame) const {
    return gfx::SceneLength(area.Right - area.Left, scale_) == frame.Width() &&
           gfx::SceneLength(area.Bottom - area.Top, scale_) == frame.Height();
}

void FramePresenter::PutWhole(HDC window, const gfx::Rect& area, const gfx::GdiCanvas& frame) {
    if (scale_ == 1 || !Fits(area, frame)) {
        gfx::PresentCanvas(window, area, frame);
        return;
    }
    PutRect(window, area, frame, {0, 0, frame.Width(), frame.Height()});
}

void FramePresenter::PutRect(HDC window, const gfx::Rect& area, const gfx::GdiCanvas& frame,
                             const gfx::Rect& rect) {
    if (scale_ == 1) {
        Blit(window, area, frame.Dc(), rect);
        return;
    }
    gfx::GdiCanvas& screen = Enlarged(area);
    gfx::EnlargeRect(frame.Bits(), frame.Stride(), screen.Bits(), screen.Stride(), screen.Width(),
                     screen.Height(), rect, scale_);
    Blit(window, area, screen.Dc(),
         gfx::EnlargedRect(rect, scale_, screen.Width(), screen.Height()));
}

gfx::GdiCanvas& FramePresenter::Enlarged(const gfx::Rect& area) {
    const int32_t width = area.Right - area.Left, height = area.Bottom - area.Top;
    if (!enlarged_ || enlarged_->Width() != width || enlarged_->Height() != height) {
        enlarged_ = std::make_unique<gfx::GdiCanvas>(width, height);
    }
    return *enlarged_;
}

// The area's rows move down by `scroll`; false when the window could not move them all (a part
// of the area hidden, so its pixels are not there to move).
bool FramePresenter::ScrollArea(HDC window, const gfx::Rect& area, int32_t scroll) const {
    const RECT rect{area.Left, area.Top, area.Right, area.Bottom};
    RECT update{};
    if (!ScrollDC(window, 0, scroll, &rect, &rect, nullptr, &update)) return false;
    const RECT strip{area.Left, area.Top, area.Right, area.Top + scroll};
    return EqualRect(&update, &strip) || IsRectEmpty(&update);
}

}  // namespace saver
