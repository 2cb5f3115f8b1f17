/*
 * Steps a scene and brings its frame to a window through the frame sequence, which calls back into
 * this class to scroll the window, get the pixel memory and put rectangles. Both public entry
 * points store the window and area first, because the callbacks read them from the members. At
 * scale 1 rectangles come straight from the scene's bitmap, above that from an enlarged surface of
 * the area's size.
 */
#include "saver/frame_presenter.h"

#include "gfx/pixel_scale.h"

namespace saver {
namespace {

// Null both when the scene has no bitmap yet and when the bitmap is not a GDI canvas.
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

// The area's rows move down by `scroll`; false when the window could not move them all (a part
// of the area hidden, so its pixels are not there to move).
bool ScrollArea(HDC window, const gfx::Rect& area, int32_t scroll) {
    const RECT rect{area.Left, area.Top, area.Right, area.Bottom};
    RECT update{};
    if (!ScrollDC(window, 0, scroll, &rect, &rect, nullptr, &update)) return false;
    // A full scroll uncovers only the top rows: for an area from row 0 scrolled by 2, rows 0 and
    // 1. A different update rectangle means some pixels could not be moved.
    const RECT strip{area.Left, area.Top, area.Right, area.Top + scroll};
    return EqualRect(&update, &strip) || IsRectEmpty(&update);
}

}  // namespace

void FramePresenter::StepAndPresent(HDC window, const gfx::Rect& area) {
    window_ = window;
    area_ = area;
    const bool whole = wantsWhole_ || Fitting() == nullptr || !SameRect(area, lastArea_);
    sequence_.Step(*this, whole ? 0 : 1);
    // Checked after the step, on the bitmap it left: a frame that had nowhere to go leaves the
    // window out of date, so the next one must be whole.
    wantsWhole_ = !window || !FrameOf(scene_);
    lastArea_ = area;
}

void FramePresenter::PresentWhole(HDC window, const gfx::Rect& area) {
    window_ = window;
    area_ = area;
    if (window && FrameOf(scene_)) sequence_.PutHeld(*this);
}

const gfx::GdiCanvas* FramePresenter::Fitting() const {
    const gfx::GdiCanvas* frame = FrameOf(scene_);
    if (!window_ || !frame) return nullptr;
    // Lengths round up, so an area 1921 pixels wide at scale 2 fits a frame 961 wide.
    const bool fits = gfx::SceneLength(area_.Right - area_.Left, scale_) == frame->Width() &&
                      gfx::SceneLength(area_.Bottom - area_.Top, scale_) == frame->Height();
    return fits ? frame : nullptr;
}

bool FramePresenter::ScrollShown(int32_t rows) {
    return window_ && ScrollArea(window_, area_, rows);
}

scene::OutputPixels FramePresenter::Pixels() {
    if (Fitting() == nullptr) return {};
    if (scale_ == 1) {
        const gfx::PixelRows frame = scene_.WorkBitmap->DirectPixels();
        return {frame.Pixels, frame.Width, frame.Height};
    }
    gfx::GdiCanvas& screen = Enlarged();
    return {screen.Bits(), screen.Width(), screen.Height()};
}

void FramePresenter::Put(std::span<const gfx::Rect> rects, bool whole, const scene::FrameFigures&) {
    const gfx::GdiCanvas* frame = FrameOf(scene_);
    if (!window_ || !frame) return;
    if (Fitting() == nullptr || (whole && scale_ == 1)) {
        gfx::PresentCanvas(window_, area_, *frame);
        return;
    }
    const HDC source = scale_ == 1 ? frame->Dc() : Enlarged().Dc();
    for (const gfx::Rect& rect : rects) Blit(window_, area_, source, rect);
}

gfx::GdiCanvas& FramePresenter::Enlarged() {
    const int32_t width = area_.Right - area_.Left, height = area_.Bottom - area_.Top;
    // Moving the area keeps the surface; a new size replaces it and drops its pixels, and
    // StepAndPresent then asks for a whole frame because the area differs from the last.
    if (!enlarged_ || enlarged_->Width() != width || enlarged_->Height() != height) {
        enlarged_ = std::make_unique<gfx::GdiCanvas>(width, height);
    }
    return *enlarged_;
}

}  // namespace saver
