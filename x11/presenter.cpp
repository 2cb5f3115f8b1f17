/*
 * Shows a scene's frames on an X window as they are, enlarged in whole blocks, or shrunk to fit.
 * StepAndPresent and Present first run FitWindow, which settles enlarged_ and shown_, and then
 * hand the presenter to the sequence as its target; ScrollShown, PixelScale, Pixels and Put answer
 * from that state. SetFill, SetOrigin, Enlarge and a Resize to a new size raise wantsWhole_, which
 * stays up until Put has sent a whole frame. One GC serves the fills, the scroll copies and the
 * image puts, with the fill colour as its foreground.
 */
#include "x11/presenter.h"

#include <algorithm>

#include "gfx/pixel_scale.h"

namespace x11 {

Presenter::Presenter(Display* display, Window window, const VisualFormat& format,
                     int32_t sceneWidth, int32_t sceneHeight, int32_t windowWidth,
                     int32_t windowHeight, bool tryShared)
    : display_(display),
      window_(window),
      format_(format),
      gc_(XCreateGC(display, window, 0, nullptr)),
      frame_(display, format, sceneWidth, sceneHeight, tryShared),
      windowWidth_(windowWidth),
      windowHeight_(windowHeight),
      enlargedWidth_(sceneWidth),
      enlargedHeight_(sceneHeight),
      tryShared_(tryShared) {
    SetFill(0);
}

Presenter::~Presenter() {
    // The server's pixmap and pictures are freed through display_, so the display must still be
    // open here. frame_ is a member and goes after this body.
    small_.reset();
    big_.reset();
    server_.reset();
    figures_.reset();
    XFreeGC(display_, gc_);
}

std::unique_ptr<gfx::MemoryCanvas> Presenter::MakeFrameCanvas() {
    return std::make_unique<gfx::MemoryCanvas>(frame_.Width(), frame_.Height(), frame_.Pixels(),
                                               format_.Order);
}

void Presenter::SetFill(gfx::Color fill) {
    // The pixel is stored in the display's order: for Rgb, blue 0x00FF0000 becomes 0x000000FF. At
    // depth 32 the top byte is set too, giving 0xFF0000FF, so that the bars are opaque.
    const gfx::Color stored = format_.Order == gfx::PixelOrder::Rgb ? gfx::SwapRedBlue(fill) : fill;
    fillPixel_ = stored | (format_.Depth == 32 ? 0xFF000000u : 0u);
    XSetForeground(display_, gc_, fillPixel_);
    wantsWhole_ = true;
}

void Presenter::SetOrigin(int32_t x, int32_t y) {
    originX_ = x, originY_ = y;
    wantsWhole_ = true;
}

void Presenter::Enlarge(int32_t scale, int32_t width, int32_t height) {
    scale_ = std::clamp(scale, 1, gfx::kLargestPixelScale);
    // The limits need the new scale_: a frame 640 wide at scale 2 allows at most 1280. small_ and
    // shrink_ may stay, as their size follows from the frame and the window alone.
    enlargedWidth_ = std::clamp(width, 1, frame_.Width() * scale_);
    enlargedHeight_ = std::clamp(height, 1, frame_.Height() * scale_);
    big_.reset();
    server_.reset();
    if (scale_ > 1) {
        server_ = ServerEnlargement::Make(display_, window_, format_, frame_.Width(),
                                          frame_.Height(), scale_);
    }
    // big_ is made only where the server cannot enlarge, so at most one of the two exists, and
    // neither at scale 1.
    if (scale_ > 1 && !server_) {
        big_ = std::make_unique<SharedImage>(display_, format_, enlargedWidth_, enlargedHeight_,
                                             tryShared_);
    }
    wantsWhole_ = true;
}

void Presenter::Resize(int32_t windowWidth, int32_t windowHeight) {
    if (windowWidth == windowWidth_ && windowHeight == windowHeight_) return;
    windowWidth_ = windowWidth;
    windowHeight_ = windowHeight;
    small_.reset();
    shrink_.reset();
    wantsWhole_ = true;
}

bool Presenter::WantsWholeFrame() const {
    // ScrollShown copies an area of the enlarged size, which a smaller window does not show, so
    // such a window asks for whole frames even with wantsWhole_ down.
    return wantsWhole_ || windowWidth_ < enlargedWidth_ || windowHeight_ < enlargedHeight_;
}

gfx::Rect Presenter::Placement(int32_t frameWidth, int32_t frameHeight, int32_t windowWidth,
                               int32_t windowHeight) {
    if (windowWidth >= frameWidth && windowHeight >= frameHeight) {
        return {0, 0, frameWidth, frameHeight};
    }
    // The products are taken in 64 bits, as two large sides would overflow 32. The window must be
    // at least 1 x 1, or the clamps below would have an upper bound under their lower one.
    const int64_t fw = frameWidth, fh = frameHeight, ww = windowWidth, wh = windowHeight;
    int64_t width = ww, height = wh;
    // Cross-multiplying compares the shapes without fractions. A 1600 x 900 frame in an 800 x 800
    // window gives 720000 <= 1280000, so the width is the limit: the height is (720000 + 800) /
    // 1600 = 450 and the top (800 - 450) / 2 = 175.
    if (ww * fh <= wh * fw) {
        height = std::clamp<int64_t>((ww * fh + fw / 2) / fw, 1, wh);
    } else {
        width = std::clamp<int64_t>((wh * fw + fh / 2) / fh, 1, ww);
    }
    const auto left = static_cast<int32_t>((ww - width) / 2);
    const auto top = static_cast<int32_t>((wh - height) / 2);
    return {left, top, left + static_cast<int32_t>(width), top + static_cast<int32_t>(height)};
}

// Makes the shrunk image for a smaller window; false when the window has no area.
bool Presenter::FitWindow() {
    // On false, enlarged_ and shown_ keep their old values; the callers store the result in
    // fitted_, which stops ScrollShown, Pixels and Put from using them.
    if (windowWidth_ <= 0 || windowHeight_ <= 0) return false;
    enlarged_ =
        (big_ || server_) && windowWidth_ >= enlargedWidth_ && windowHeight_ >= enlargedHeight_;
    shown_ = enlarged_ ? gfx::Rect{0, 0, enlargedWidth_, enlargedHeight_}
                       : Placement(frame_.Width(), frame_.Height(), windowWidth_, windowHeight_);
    // Shrinking() reads enlarged_ and shown_, so both are set before it. Resize drops shrink_, so
    // the image and its averaging are made once for a window size and then reused.
    if (Shrinking() && !shrink_) {
        const int32_t width = shown_.Right - shown_.Left, height = shown_.Bottom - shown_.Top;
        small_ = std::make_unique<SharedImage>(display_, format_, width, height, tryShared_);
        shrink_.emplace(frame_.Width(), frame_.Height(), width, height);
    }
    return true;
}

// The window outside the frame: the bars beside a shrunk frame, or the right and the bottom of a
// window larger than it. The server clips what lies beyond the window.
void Presenter::FillAround() {
    // For a 1600 x 900 frame at the corner of a 1920 x 1080 window, right is 320 and bottom 180:
    // one bar of 320 x 900 and one of 1920 x 180 are filled, and the empty top and left ones are
    // dropped by add.
    const int32_t right = windowWidth_ - shown_.Right, bottom = windowHeight_ - shown_.Bottom;
    const int32_t height = shown_.Bottom - shown_.Top;
    XRectangle bars[4];
    int count = 0;
    const auto add = [&](int32_t x, int32_t y, int32_t w, int32_t h) {
        if (w > 0 && h > 0) {
            bars[count++] = {static_cast<short>(originX_ + x), static_cast<short>(originY_ + y),
                             static_cast<unsigned short>(std::min(w, 0xFFFF)),
                             static_cast<unsigned short>(std::min(h, 0xFFFF))};
        }
    };
    add(0, 0, windowWidth_, shown_.Top);
    add(0, shown_.Top, shown_.Left, height);
    add(shown_.Right, shown_.Top, right, height);
    add(0, shown_.Bottom, windowWidth_, bottom);
    if (count > 0) XFillRectangles(display_, window_, gc_, bars, count);
    // These rectangles are in the window's own coordinates: the origin is not added to them as it
    // is to the bars.
    if (!deadZone_.empty()) {
        XFillRectangles(display_, window_, gc_, deadZone_.data(),
                        static_cast<int>(deadZone_.size()));
    }
}

void Presenter::StepAndPresent(scene::FrameSequence& sequence) {
    // The fit comes before the step because the sequence calls back into this object, and its
    // answers depend on the fit.
    fitted_ = FitWindow();
    sequence.Step(*this, WantsWholeFrame() ? 0 : 1);
}

void Presenter::Present(scene::FrameSequence& sequence) {
    fitted_ = FitWindow();
    sequence.PutHeld(*this);
}

bool Presenter::ScrollShown(int32_t rows) {
    if (!fitted_ || rows >= enlargedHeight_) return false;
    XCopyArea(display_, window_, window_, gc_, originX_, originY_, enlargedWidth_,
              enlargedHeight_ - rows, originX_, originY_ + rows);
    XFlush(display_);
    return true;
}

// A shrunk frame, and one the server enlarges, are the presenter's own to make; the sequence
// draws on the frame itself or on its enlargement here.
scene::OutputPixels Presenter::Pixels() {
    if (!fitted_ || Shrinking() || (enlarged_ && server_)) return {};
    // big_ is set whenever enlarged_ holds here, since FitWindow needs big_ or server_ for it and
    // the server's case has returned above.
    SharedImage& image = enlarged_ ? *big_ : frame_;
    return {image.Pixels().data(), image.Width(), image.Height()};
}

void Presenter::Put(std::span<const gfx::Rect> rects, bool whole,
                    const scene::FrameFigures& figures) {
    if (!fitted_) return;
    if (whole) FillAround();
    if (Shrinking()) {
        // The whole shrunk image is made again whatever rects holds. The figures are drawn after
        // the averaging, at the small image's size, so they are not shrunk with the frame.
        shrink_->Apply(frame_.Pixels(), small_->Pixels());
        if (figures.Shown()) {
            figures.Draw(small_->Pixels().data(), small_->Width(), small_->Height());
        }
        Put(*small_, {0, 0, small_->Width(), small_->Height()}, shown_.Left, shown_.Top);
    } else if (enlarged_ && server_) {
        for (const gfx::Rect& rect : rects) {
            MakeOpaque(frame_, rect);
            server_->Put(frame_, gc_, rect, originX_, originY_, enlargedWidth_, enlargedHeight_);
        }
        // The figures go last, or the enlarged blocks would cover them.
        if (figures.Shown()) PutFigures(figures);
    } else {
        SharedImage& image = enlarged_ ? *big_ : frame_;
        for (const gfx::Rect& rect : rects) Put(image, rect, rect.Left, rect.Top);
    }
    // A put of damaged rectangles alone leaves the request standing, as does the early return for
    // a window without room.
    if (whole) wantsWhole_ = false;
    // Waits until the server has handled the puts: it may read the pixels straight from shared
    // memory, which the next frame overwrites.
    XSync(display_, False);
}

// A depth-32 visual reads the top byte as opacity; the scene leaves it 0, which a compositing
// manager would show as nothing.
void Presenter::MakeOpaque(SharedImage& image, const gfx::Rect& rect) {
    if (format_.Depth != 32) return;
    const std::span<uint32_t> pixels = image.Pixels();
    for (int32_t y = rect.Top; y < rect.Bottom; ++y) {
        uint32_t* row = &pixels[static_cast<size_t>(y) * image.Width()];
        // Only the pixels about to be sent are changed, in place; 0x00336699 becomes 0xFF336699,
        // and doing it twice does no harm.
        for (int32_t x = rect.Left; x < rect.Right; ++x) row[x] |= 0xFF000000u;
    }
}

// The rectangle is the image's, put at (destX, destY).
void Presenter::Put(SharedImage& image, const gfx::Rect& rect, int32_t destX, int32_t destY) {
    const int32_t width = rect.Right - rect.Left, height = rect.Bottom - rect.Top;
    if (width <= 0 || height <= 0) return;
    MakeOpaque(image, rect);
    image.Put(window_, gc_, rect.Left, rect.Top, originX_ + destX, originY_ + destY, width, height);
}

// The figures' box in an image of its own, put over the lower left of the enlarged frame.
void Presenter::PutFigures(const scene::FrameFigures& figures) {
    const gfx::Rect box = scene::FrameFigures::Place(enlargedWidth_, enlargedHeight_);
    const int32_t width = box.Right - box.Left, height = box.Bottom - box.Top;
    if (width <= 0 || height <= 0) return;
    // The box follows the enlarged size, so the image is kept from frame to frame and made again
    // only when the box's size changes.
    if (!figures_ || figures_->Width() != width || figures_->Height() != height) {
        figures_ = std::make_unique<SharedImage>(display_, format_, width, height, tryShared_);
    }
    figures.Draw(figures_->Pixels().data(), width, height);
    Put(*figures_, {0, 0, width, height}, box.Left, box.Top);
}

}  // namespace x11
