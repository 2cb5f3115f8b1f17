#include "wayland/output_surface.h"

#include <wayland-client.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "desktop/fps_meter.h"
#include "desktop/tiny_font.h"
#include "fractional-scale-v1-client-protocol.h"
#include "gfx/pixel_scale.h"
#include "viewporter-client-protocol.h"

namespace wayland {

namespace {

constexpr int32_t kOverlayPadding = 2;
// Far beyond any output; keeps a hostile size from overflowing the buffer arithmetic.
constexpr int32_t kLargest = 16384;

// Joins rectangles whose bounding box is no larger than the two apart (one holds the other,
// or they overlap as much as they stick out), until no such pair is left; returns how many
// remain.
int32_t JoinOverlapping(gfx::Rect* rects, int32_t count) {
    for (bool joined = true; joined;) {
        joined = false;
        for (int32_t i = 0; i < count; ++i) {
            for (int32_t j = i + 1; j < count;) {
                if (Area(Union(rects[i], rects[j])) <= Area(rects[i]) + Area(rects[j])) {
                    rects[i] = Union(rects[i], rects[j]);
                    rects[j] = rects[--count];
                    joined = true;
                } else {
                    ++j;
                }
            }
        }
    }
    return count;
}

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
    const Pixels planned = Plan(stored);
    viewed_ = planned.Viewed;
    bufferScale_ = planned.BufferScale;
    scale_ = planned.Scale;
    pixelWidth_ = planned.Width;
    pixelHeight_ = planned.Height;
    sceneWidth_ = gfx::SceneLength(pixelWidth_, scale_);
    sceneHeight_ = gfx::SceneLength(pixelHeight_, scale_);
}

OutputSurface::Pixels OutputSurface::Plan(int32_t stored) const {
    Pixels planned;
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

bool OutputSurface::Rescaled() const {
    if (pixelWidth_ == 0) return false;
    const Pixels planned = Plan(stored_);
    return planned.Viewed != viewed_ || planned.BufferScale != bufferScale_ ||
           planned.Scale != scale_ || planned.Width != pixelWidth_ ||
           planned.Height != pixelHeight_;
}

void OutputSurface::FrameDone(void* data, wl_callback* callback, uint32_t) {
    auto& self = *static_cast<OutputSurface*>(data);
    wl_callback_destroy(callback);
    self.frameCallback_ = nullptr;
}

std::unique_ptr<gfx::MemoryCanvas> OutputSurface::MakeFrameCanvas() {
    if (pixelWidth_ == 0) UseScale(0);
    // Room to scroll a quarter of the height before the rows wrap.
    reserve_ = std::max(pixelHeight_ / 4, 64);
    for (Slot& slot : slots_) {
        slot.Buffer = std::make_unique<ShmBuffer>(shm_, pixelWidth_, pixelHeight_ + reserve_,
                                                  WL_SHM_FORMAT_XRGB8888, 0, pixelHeight_);
        slot.Top = reserve_;
        slot.Shows = -1;
    }
    frame_ = 0;
    lastFull_ = true;
    wl_surface_set_buffer_scale(surface_, bufferScale_);
    if (viewport_ != nullptr) {
        // -1 x -1: no destination, the buffer's size (over its scale) is the surface's.
        wp_viewport_set_destination(viewport_, viewed_ ? width_ : -1, viewed_ ? height_ : -1);
    }
    // Opaque: the compositor need draw nothing under it.
    wl_region* opaque = wl_compositor_create_region(compositor_);
    wl_region_add(opaque, 0, 0, width_, height_);
    wl_surface_set_opaque_region(surface_, opaque);
    wl_region_destroy(opaque);
    std::span<uint32_t> pixels =
        slots_[0].Buffer->Pixels().subspan(0, size_t(pixelWidth_) * pixelHeight_);
    if (scale_ > 1) {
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
    if (rows < 0 || rows >= pixelHeight_ || rows > reserve_) return false;
    if (slot.Top - rows < 0) {
        const auto pixels = slot.Buffer->Pixels();
        const size_t row = size_t(pixelWidth_);
        std::memmove(&pixels[size_t(reserve_ + rows) * row], &pixels[size_t(slot.Top) * row],
                     size_t(pixelHeight_ - rows) * row * sizeof(uint32_t));
        slot.Top = reserve_ + rows;
    }
    slot.Top -= rows;
    return true;
}

void OutputSurface::StepAndPresent(scene::FrameDamage& damage) {
    Slot* slot = FreeSlot();
    if (slot == nullptr || canvas_ == nullptr) return;
    ++frame_;
    damage.Plan();
    const int64_t age = slot->Shows < 0 ? 0 : frame_ - slot->Shows;
    const bool afterLast = age == 2;
    int32_t scrolled = damage.Scroll() + (afterLast ? lastScroll_ : 0);
    bool incremental = !damage.Full() && (age == 1 || (afterLast && !lastFull_));
    if (incremental) incremental = ScrollWindow(*slot, scrolled * scale_);
    if (!incremental) {
        slot->Top = reserve_;
        scrolled = 0;
    }
    if (scale_ == 1) {
        canvas_->Rebind(slot->Buffer->Pixels().subspan(size_t(slot->Top) * pixelWidth_,
                                                       size_t(pixelWidth_) * pixelHeight_));
    }
    Compose(damage, incremental, afterLast, scrolled);
    if (scale_ > 1) EnlargeComposed(*slot, damage, incremental, afterLast, scrolled);
    if (overlay_) DrawOverlay(*slot);
    Damage(damage, incremental, afterLast, scrolled);
    Remember(damage);
    slot->Shows = frame_;
    shown_ = slot;
    overlayHeld_ = false;

    wl_surface_attach(surface_, slot->Buffer->View(slot->Top), 0, 0);
    frameCallback_ = wl_surface_frame(surface_);
    static const wl_callback_listener listener = {.done = FrameDone};
    wl_callback_add_listener(frameCallback_, &listener, this);
    wl_surface_commit(surface_);
    slot->Buffer->MarkBusy();
    mapped_ = true;
}

// A buffer that holds the frame before the last lacks the last frame's damage too, moved by
// this frame's scroll. Those rectangles and this frame's overlap much (the places sprites were
// in the last frame are in both), so overlapping ones are composed as one: composing a place
// twice gives the same pixels, but costs twice. The figures the buffer showed, moved by the
// scroll, are composed over too. Rectangles are in scene pixels.
void OutputSurface::Compose(scene::FrameDamage& damage, bool incremental, bool afterLast,
                            int32_t scrolled) {
    scene::FlightScene& flight = damage.Scene();
    if (!incremental) {
        flight.ComposeFrame();
        return;
    }
    if (overlay_) {
        const gfx::Rect moved = OverlaySceneRect(scrolled);
        if (moved.Top < moved.Bottom) flight.ComposeWithin(moved);
    }
    if (!afterLast) {
        damage.Compose();
        return;
    }
    composedCount_ = 0;
    for (const gfx::Rect& r : damage.Rects()) composed_[composedCount_++] = r;
    const int32_t scroll = damage.Scroll();
    for (int32_t i = 0; i < lastRectCount_; ++i) {
        const gfx::Rect& r = lastRects_[i];
        const gfx::Rect moved{r.Left, r.Top + scroll, r.Right,
                              std::min(r.Bottom + scroll, sceneHeight_)};
        if (moved.Top < moved.Bottom) composed_[composedCount_++] = moved;
    }
    composedCount_ = JoinOverlapping(composed_.data(), composedCount_);
    for (int32_t i = 0; i < composedCount_; ++i) flight.ComposeWithin(composed_[i]);
    flight.AdvanceScroll();
}

std::span<const gfx::Rect> OutputSurface::ComposedRects(const scene::FrameDamage& damage,
                                                        bool afterLast) const {
    if (afterLast) return {composed_.data(), size_t(composedCount_)};
    return damage.Rects();
}

// The scene's rectangle as s x s blocks of the buffer's window.
void OutputSurface::Enlarge(const Slot& slot, const gfx::Rect& rect) const {
    uint32_t* window = &slot.Buffer->Pixels()[size_t(slot.Top) * pixelWidth_];
    gfx::EnlargeRect(scene_.data(), sceneWidth_, window, pixelWidth_, pixelWidth_, pixelHeight_,
                     rect, scale_);
}

// What was composed, and only that, goes into the buffer.
void OutputSurface::EnlargeComposed(const Slot& slot, const scene::FrameDamage& damage,
                                    bool incremental, bool afterLast, int32_t scrolled) const {
    if (!incremental) {
        Enlarge(slot, {0, 0, sceneWidth_, sceneHeight_});
        return;
    }
    if (overlay_) {
        const gfx::Rect moved = OverlaySceneRect(scrolled);
        if (moved.Top < moved.Bottom) Enlarge(slot, moved);
    }
    for (const gfx::Rect& r : ComposedRects(damage, afterLast)) Enlarge(slot, r);
}

void OutputSurface::ShowOverlay(std::string_view text) {
    overlayLength_ = std::min(text.size(), overlayText_.size());
    std::copy_n(text.begin(), overlayLength_, overlayText_.begin());
    overlay_ = true;
}

// The compositor keeps showing the held buffer; only the figures need drawing into it again.
void OutputSurface::RefreshHeldFrame() {
    if (!overlay_ || overlayHeld_ || shown_ == nullptr) return;
    DrawOverlay(*shown_);
    const gfx::Rect box = OverlayRect();
    wl_surface_attach(surface_, shown_->Buffer->View(shown_->Top), 0, 0);
    if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>(surface_)) >= 4) {
        wl_surface_damage_buffer(surface_, box.Left, box.Top, box.Right - box.Left,
                                 box.Bottom - box.Top);
    } else {
        wl_surface_damage(surface_, 0, 0, width_, height_);
    }
    wl_surface_commit(surface_);
    shown_->Buffer->MarkBusy();
    overlayHeld_ = true;
}

// A black box over the lower left of the frame, cut to the frame, the figures white in it; in
// the buffer's pixels, so that the figures stay small at any scale.
gfx::Rect OutputSurface::OverlayRect() const {
    const int32_t width =
        desktop::TextWidth({overlayText_.data(), desktop::FpsMeter::kLongestText}) +
        2 * kOverlayPadding;
    const int32_t height = desktop::kGlyphHeight + 2 * kOverlayPadding;
    return {0, std::max(0, pixelHeight_ - height), std::min(width, pixelWidth_), pixelHeight_};
}

// The scene pixels whose blocks the figures covered, moved down by the scene's scroll and cut
// at the scene's bottom.
gfx::Rect OutputSurface::OverlaySceneRect(int32_t scrolled) const {
    const gfx::Rect box = OverlayRect();
    const auto up = [this](int32_t length) { return (length + scale_ - 1) / scale_; };
    return {box.Left / scale_, box.Top / scale_ + scrolled, up(box.Right), sceneHeight_};
}

void OutputSurface::DrawOverlay(const Slot& slot) {
    const gfx::Rect box = OverlayRect();
    const auto rows = slot.Buffer->Pixels().subspan(size_t(slot.Top + box.Top) * pixelWidth_,
                                                    size_t(box.Bottom - box.Top) * pixelWidth_);
    for (int32_t y = 0; y < box.Bottom - box.Top; ++y) {
        std::fill_n(&rows[size_t(y) * pixelWidth_], box.Right, 0u);
    }
    desktop::DrawText(rows, pixelWidth_, kOverlayPadding, kOverlayPadding,
                      {overlayText_.data(), overlayLength_}, 0x00FFFFFFu);
}

// A scrolled window changes every row the output shows; without a scroll only the rectangles
// (enlarged to the buffer's pixels) and the figures changed.
void OutputSurface::Damage(const scene::FrameDamage& damage, bool incremental, bool afterLast,
                           int32_t scrolled) {
    const bool byBuffer = wl_proxy_get_version(reinterpret_cast<wl_proxy*>(surface_)) >= 4;
    if (!incremental || scrolled != 0 || !byBuffer) {
        if (byBuffer) {
            wl_surface_damage_buffer(surface_, 0, 0, pixelWidth_, pixelHeight_);
        } else {
            wl_surface_damage(surface_, 0, 0, width_, height_);
        }
        return;
    }
    const auto add = [this](const gfx::Rect& r) {
        wl_surface_damage_buffer(surface_, r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
    };
    for (const gfx::Rect& r : ComposedRects(damage, afterLast)) {
        add(gfx::EnlargedRect(r, scale_, pixelWidth_, pixelHeight_));
    }
    if (overlay_) add(OverlayRect());
}

void OutputSurface::Remember(const scene::FrameDamage& damage) {
    lastFull_ = damage.Full();
    lastScroll_ = damage.Scroll();
    lastRectCount_ = 0;
    for (const gfx::Rect& r : damage.Rects()) lastRects_[lastRectCount_++] = r;
}

}  // namespace wayland
