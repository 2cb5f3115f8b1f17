#include "wayland/output_surface.h"

#include <wayland-client.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "fractional-scale-v1-client-protocol.h"
#include "gfx/pixel_scale.h"
#include "viewporter-client-protocol.h"

namespace wayland {

namespace {

// Far beyond any output; keeps a hostile size from overflowing the buffer arithmetic.
constexpr int32_t kLargest = 16384;

}  // namespace

OutputSurface::OutputSurface(wl_compositor* compositor, wl_shm* shm, wl_output* output,
                             uint32_t name, const OutputMode& mode)
    : compositor_(compositor), shm_(shm), output_(output), name_(name), mode_(mode) {
    surface_ = wl_compositor_create_surface(compositor);
}

OutputSurface::~OutputSurface() {
    if (frameCallback_ != nullptr) wl_callback_destroy(frameCallback_);
    if (fractional_ != nullptr) wp_fractional_scale_v1_destroy(fractional_);
    if (viewport_ != nullptr) wp_viewport_destroy(viewport_);
    for (Slot& slot : slots_) slot.Buffer.reset();
    wl_surface_destroy(surface_);
}

void OutputSurface::Configured(uint32_t width, uint32_t height) {
    if (width == 0 || height == 0 || width > uint32_t(kLargest) || height > uint32_t(kLargest)) {
        return;
    }
    width_ = static_cast<int32_t>(width);
    height_ = static_cast<int32_t>(height);
}

void OutputSurface::UseViewport(wp_viewporter* viewporter,
                                wp_fractional_scale_manager_v1* fractional) {
    if (viewporter == nullptr) return;
    viewport_ = wp_viewporter_get_viewport(viewporter, surface_);
    if (fractional == nullptr) return;
    fractional_ = wp_fractional_scale_manager_v1_get_fractional_scale(fractional, surface_);
    static const wp_fractional_scale_v1_listener listener = {.preferred_scale = PreferredScale};
    wp_fractional_scale_v1_add_listener(fractional_, &listener, this);
}

void OutputSurface::PreferredScale(void* data, wp_fractional_scale_v1*, uint32_t scale) {
    static_cast<OutputSurface*>(data)->preferred_ = scale;
}

// The output's real pixels where they are not a whole multiple of the logical size, and
// their scale as a DPI (96 a logical pixel): the preferred scale's (rounded halves away from
// zero, as the compositor rounds), else the mode's when it has the surface's shape (a turned
// output's mode does not). A compositor may prefer 1 before the surface is on its output, so a
// whole preferred scale does not hide the mode's. False when there are none, or no viewport to
// show them.
bool OutputSurface::FractionalPixels(int32_t& width, int32_t& height, int32_t& dpi) const {
    if (viewport_ == nullptr) return false;
    const auto within = [](int64_t length) { return length >= 1 && length <= kLargest; };
    if (preferred_ > 0 && preferred_ % 120 != 0) {
        const int64_t w = (int64_t(width_) * preferred_ + 60) / 120;
        const int64_t h = (int64_t(height_) * preferred_ + 60) / 120;
        if (!within(w) || !within(h)) return false;
        width = int32_t(w), height = int32_t(h);
        // Rounds as preferred / 120 would: halves up.
        dpi = int32_t(int64_t(preferred_) * 4 / 5);
        return true;
    }
    if (!within(mode_.Width) || !within(mode_.Height)) return false;
    if (mode_.Width % width_ == 0 && mode_.Height % height_ == 0) return false;
    const int64_t shapeHeight = (int64_t(height_) * mode_.Width + width_ / 2) / width_;
    if (shapeHeight < mode_.Height - 1 || shapeHeight > mode_.Height + 1) return false;
    width = mode_.Width, height = mode_.Height;
    dpi = int32_t((int64_t(mode_.Width) * 96 + width_ / 2) / width_);
    return true;
}

// An output scale beyond the pixel scales, or one that would make the buffer larger than any
// output, is not taken: the buffer stays at the logical size.
void OutputSurface::UseScale(int32_t stored) {
    stored_ = stored;
    planned_ = Plan(stored);
    sceneWidth_ = gfx::SceneLength(planned_.Width, planned_.Scale);
    sceneHeight_ = gfx::SceneLength(planned_.Height, planned_.Scale);
}

OutputSurface::Planned OutputSurface::Plan(int32_t stored) const {
    Planned planned;
    int32_t dpi = 96;
    if (width_ > 0 && height_ > 0 && FractionalPixels(planned.Width, planned.Height, dpi)) {
        planned.Viewed = true;
        planned.Scale = gfx::ChooseScale(stored, dpi);
        return planned;
    }
    const int32_t told = mode_.Scale;
    planned.BufferScale = told >= 1 && told <= gfx::kLargestPixelScale &&
                                  int64_t(width_) * told <= kLargest &&
                                  int64_t(height_) * told <= kLargest
                              ? told
                              : 1;
    planned.Width = width_ * planned.BufferScale;
    planned.Height = height_ * planned.BufferScale;
    planned.Scale = gfx::ChooseScale(stored, 96 * planned.BufferScale);
    return planned;
}

bool OutputSurface::Rescaled() const { return planned_.Width != 0 && Plan(stored_) != planned_; }

void OutputSurface::FrameDone(void* data, wl_callback* callback, uint32_t) {
    auto& self = *static_cast<OutputSurface*>(data);
    wl_callback_destroy(callback);
    self.frameCallback_ = nullptr;
}

std::unique_ptr<gfx::MemoryCanvas> OutputSurface::MakeFrameCanvas() {
    if (planned_.Width == 0) UseScale(0);
    // Room to scroll a quarter of the height before the rows wrap.
    reserve_ = std::max(planned_.Height / 4, 64);
    for (Slot& slot : slots_) {
        slot.Buffer = std::make_unique<ShmBuffer>(shm_, planned_.Width, planned_.Height + reserve_,
                                                  WL_SHM_FORMAT_XRGB8888, 0, planned_.Height);
        slot.Top = reserve_;
        slot.Shows = -1;
    }
    frame_ = 0;
    wl_surface_set_buffer_scale(surface_, planned_.BufferScale);
    if (viewport_ != nullptr) {
        // -1 x -1: no destination, the buffer's size (over its scale) is the surface's.
        wp_viewport_set_destination(viewport_, planned_.Viewed ? width_ : -1,
                                    planned_.Viewed ? height_ : -1);
    }
    // Opaque: the compositor need draw nothing under it.
    wl_region* opaque = wl_compositor_create_region(compositor_);
    wl_region_add(opaque, 0, 0, width_, height_);
    wl_surface_set_opaque_region(surface_, opaque);
    wl_region_destroy(opaque);
    std::span<uint32_t> pixels =
        slots_[0].Buffer->Pixels().subspan(0, size_t(planned_.Width) * planned_.Height);
    if (planned_.Scale > 1) {
        scene_.assign(size_t(sceneWidth_) * sceneHeight_, 0);
        pixels = scene_;
    } else {
        scene_.clear();
    }
    auto canvas = std::make_unique<gfx::MemoryCanvas>(sceneWidth_, sceneHeight_, pixels,
                                                      gfx::PixelOrder::Rgb);
    canvas_ = canvas.get();
    return canvas;
}

OutputSurface::Slot* OutputSurface::FreeSlot() {
    for (Slot& slot : slots_) {
        if (slot.Buffer != nullptr && !slot.Buffer->Busy()) return &slot;
    }
    return nullptr;
}

bool OutputSurface::ReadyForFrame() const {
    return !closed_ && frameCallback_ == nullptr &&
           std::any_of(slots_.begin(), slots_.end(), [](const Slot& slot) {
               return slot.Buffer != nullptr && !slot.Buffer->Busy();
           });
}

// The window moves up by rows (of the buffer), so that what the buffer showed appears that far
// lower; at the buffer's top, the rows still to be shown move down to the bottom first.
bool OutputSurface::ScrollWindow(Slot& slot, int32_t rows) {
    if (rows < 0 || rows >= planned_.Height || rows > reserve_) return false;
    if (slot.Top - rows < 0) {
        const auto pixels = slot.Buffer->Pixels();
        const size_t row = size_t(planned_.Width);
        std::memmove(&pixels[size_t(reserve_ + rows) * row], &pixels[size_t(slot.Top) * row],
                     size_t(planned_.Height - rows) * row * sizeof(uint32_t));
        slot.Top = reserve_ + rows;
    }
    slot.Top -= rows;
    return true;
}

// The buffer's frame is as many frames old as were drawn since it was; the sequence builds on
// it when that is one or two.
void OutputSurface::StepAndPresent(scene::FrameSequence& sequence) {
    Slot* slot = FreeSlot();
    if (slot == nullptr || canvas_ == nullptr) return;
    ++frame_;
    const int64_t age = slot->Shows < 0 ? 0 : frame_ - slot->Shows;
    drawn_ = slot;
    scrolled_ = false;
    sequence.Step(*this, age <= 2 ? int32_t(age) : 0);
}

bool OutputSurface::ScrollShown(int32_t rows) {
    scrolled_ = true;
    return ScrollWindow(*drawn_, rows);
}

uint32_t* OutputSurface::Window(const Slot& slot) const {
    return &slot.Buffer->Pixels()[size_t(slot.Top) * planned_.Width];
}

// At scale 1 the scene composes straight into the buffer's window; above, into memory of its
// own, which the sequence enlarges into the window.
scene::OutputPixels OutputSurface::Pixels() {
    if (planned_.Scale == 1) {
        canvas_->Rebind(drawn_->Buffer->Pixels().subspan(size_t(drawn_->Top) * planned_.Width,
                                                         size_t(planned_.Width) * planned_.Height));
    }
    return {Window(*drawn_), planned_.Width, planned_.Height};
}

// A scrolled window changes every row the output shows; without a scroll only the rectangles
// changed.
void OutputSurface::Put(std::span<const gfx::Rect> rects, bool whole, const scene::FrameFigures&) {
    if (whole || scrolled_) {
        Damage({0, 0, planned_.Width, planned_.Height});
    } else {
        for (const gfx::Rect& r : rects) Damage(r);
    }
    drawn_->Shows = frame_;
    shown_ = drawn_;
    figuresHeld_ = false;
    Attach(*drawn_);
    frameCallback_ = wl_surface_frame(surface_);
    static const wl_callback_listener listener = {.done = FrameDone};
    wl_callback_add_listener(frameCallback_, &listener, this);
    wl_surface_commit(surface_);
    drawn_->Buffer->MarkBusy();
    mapped_ = true;
}

// A rectangle of the buffer's pixels; a surface older than damage_buffer (version 4) is damaged
// whole, its damage being in logical pixels.
void OutputSurface::Damage(const gfx::Rect& r) {
    if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>(surface_)) >= 4) {
        wl_surface_damage_buffer(surface_, r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
    } else {
        wl_surface_damage(surface_, 0, 0, width_, height_);
    }
}

void OutputSurface::Attach(const Slot& slot) {
    wl_surface_attach(surface_, slot.Buffer->View(slot.Top), 0, 0);
}

// The compositor keeps showing the held buffer; only the figures need drawing into it again.
void OutputSurface::RefreshHeldFrame(const scene::FrameSequence& sequence) {
    const scene::FrameFigures& figures = sequence.Figures();
    if (!figures.Shown() || figuresHeld_ || shown_ == nullptr) return;
    const gfx::Rect box = figures.Draw(Window(*shown_), planned_.Width, planned_.Height);
    Attach(*shown_);
    Damage(box);
    wl_surface_commit(surface_);
    shown_->Buffer->MarkBusy();
    figuresHeld_ = true;
}

}  // namespace wayland
