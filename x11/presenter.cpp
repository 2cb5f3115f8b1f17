#include "x11/presenter.h"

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
      tryShared_(tryShared) {}

Presenter::~Presenter() {
    small_.reset();
    XFreeGC(display_, gc_);
}

std::unique_ptr<gfx::MemoryCanvas> Presenter::MakeFrameCanvas() {
    return std::make_unique<gfx::MemoryCanvas>(frame_.Width(), frame_.Height(), frame_.Pixels(),
                                               format_.Order);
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
    return wantsWhole_ || windowWidth_ != frame_.Width() || windowHeight_ != frame_.Height();
}

// Makes the shrunk image for a window of another size; false when the window has none.
bool Presenter::FitWindow() {
    if (windowWidth_ <= 0 || windowHeight_ <= 0) return false;
    if (windowWidth_ == frame_.Width() && windowHeight_ == frame_.Height()) return true;
    if (!shrink_) {
        small_ = std::make_unique<SharedImage>(display_, format_, windowWidth_, windowHeight_,
                                               tryShared_);
        shrink_.emplace(frame_.Width(), frame_.Height(), windowWidth_, windowHeight_);
    }
    return true;
}

void Presenter::Present() {
    if (!FitWindow()) return;
    if (shrink_) {
        shrink_->Apply(frame_.Pixels(), small_->Pixels());
        Put(*small_, {0, 0, small_->Width(), small_->Height()});
    } else {
        Put(frame_, {0, 0, frame_.Width(), frame_.Height()});
    }
    wantsWhole_ = false;
    XSync(display_, False);
}

void Presenter::Scroll(const scene::FrameDamage& damage) {
    const int32_t scroll = damage.Scroll();
    if (damage.Full() || WantsWholeFrame() || scroll <= 0 || scroll >= frame_.Height()) return;
    XCopyArea(display_, window_, window_, gc_, 0, 0, frame_.Width(), frame_.Height() - scroll, 0,
              scroll);
    XFlush(display_);
    scrolled_ = true;
}

void Presenter::StepAndPresent(scene::FrameDamage& damage) {
    if (WantsWholeFrame()) damage.RepaintAll();
    damage.Plan();
    Scroll(damage);
    damage.Compose();
    Present(damage);
}

void Presenter::Present(const scene::FrameDamage& damage) {
    if (damage.Full() || WantsWholeFrame()) {
        scrolled_ = false;
        Present();
        return;
    }
    if (!scrolled_) Scroll(damage);
    scrolled_ = false;
    for (const gfx::Rect& rect : damage.Rects()) Put(frame_, rect);
    XSync(display_, False);
}

// A depth-32 visual reads the top byte as opacity; the scene leaves it 0, which a compositing
// manager would show as nothing.
void Presenter::Put(SharedImage& image, const gfx::Rect& rect) {
    const int32_t width = rect.Right - rect.Left, height = rect.Bottom - rect.Top;
    if (width <= 0 || height <= 0) return;
    if (format_.Depth == 32) {
        const std::span<uint32_t> pixels = image.Pixels();
        for (int32_t y = rect.Top; y < rect.Bottom; ++y) {
            uint32_t* row = &pixels[static_cast<size_t>(y) * image.Width()];
            for (int32_t x = rect.Left; x < rect.Right; ++x) row[x] |= 0xFF000000u;
        }
    }
    image.Put(window_, gc_, rect.Left, rect.Top, rect.Left, rect.Top, width, height);
}

}  // namespace x11
