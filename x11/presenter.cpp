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
      tryShared_(tryShared) {
    FitWindow();
}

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
}

void Presenter::FitWindow() {
    if (windowWidth_ <= 0 || windowHeight_ <= 0) return;
    if (windowWidth_ == frame_.Width() && windowHeight_ == frame_.Height()) return;
    small_ =
        std::make_unique<SharedImage>(display_, format_, windowWidth_, windowHeight_, tryShared_);
    shrink_.emplace(frame_.Width(), frame_.Height(), windowWidth_, windowHeight_);
}

void Presenter::Present() {
    if (windowWidth_ <= 0 || windowHeight_ <= 0) return;
    if (!shrink_ && (windowWidth_ != frame_.Width() || windowHeight_ != frame_.Height())) {
        FitWindow();
    }
    if (shrink_) {
        shrink_->Apply(frame_.Pixels(), small_->Pixels());
        Put(*small_);
    } else {
        Put(frame_);
    }
    XSync(display_, False);
}

// A depth-32 visual reads the top byte as opacity; the scene leaves it 0, which a compositing
// manager would show as nothing.
void Presenter::Put(SharedImage& image) {
    if (format_.Depth == 32) {
        for (uint32_t& pixel : image.Pixels()) pixel |= 0xFF000000u;
    }
    image.Put(window_, gc_, 0, 0, 0, 0, image.Width(), image.Height());
}

}  // namespace x11
