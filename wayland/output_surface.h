#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "gfx/canvas.h"
#include "gfx/memory_canvas.h"
#include "scene/flight_scene.h"
#include "scene/frame_sequence.h"
#include "wayland/shm_buffer.h"

struct wl_callback;
struct wl_compositor;
struct wl_output;
struct wl_shm;
struct wl_surface;
struct wp_fractional_scale_manager_v1;
struct wp_fractional_scale_v1;
struct wp_viewport;
struct wp_viewporter;

namespace wayland {

// The output's current mode (its pixels) and its whole scale as wl_output tells them (0 x 0 and
// 1 before it does).
struct OutputMode {
    int32_t Width = 0, Height = 0;
    int32_t Scale = 1;
};

// One output and the surface that covers it, opaque, at the size the compositor configures
// in logical pixels. The buffer holds the output's own pixels (the logical size times the
// output's scale) and the scene is composed at a whole pixel scale s of them: into the buffer
// itself at 1, else into memory of its own at ceil(W / s) x ceil(H / s), whose damaged
// rectangles are enlarged into the buffer as s x s blocks. What makes it cover the output is its
// role, given by the kind of surface (a layer surface, a full-screen toplevel), which tells its
// size and its closing through Configured and Close. Frames go into two shm buffers in turn, the
// scene composing straight into the one the compositor does not hold.
//
// Each buffer's memory is taller than the surface, which shows a window of its rows (a buffer
// made at that row); the ground scrolls by moving that window up, so that only what the frame
// damage names is composed (the scene's frame sequence, told how old the buffer's frame is). A
// window at the memory's top wraps: its rows move down to the bottom.
class OutputSurface : private scene::FrameTarget {
public:
    virtual ~OutputSurface();
    OutputSurface(const OutputSurface&) = delete;
    OutputSurface& operator=(const OutputSurface&) = delete;

    uint32_t Name() const { return name_; }
    wl_output* Output() const { return output_; }

    // The size last configured (0 x 0 before the first configure), in logical pixels.
    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    // Where the compositor lets a buffer of any size fill the surface (a viewport), the buffer
    // holds the output's real pixels at a fractional scale too: those the compositor prefers
    // for the surface (wp_fractional_scale_v1), else those of the output's mode. Either may be
    // null.
    void UseViewport(wp_viewporter* viewporter, wp_fractional_scale_manager_v1* fractional);
    // Fixes the buffer's pixels and the scene's size from the configured size and the
    // output's scale: the pixel scale is the stored one (1..8), else the output's (a
    // fractional one rounded, halves up).
    void UseScale(int32_t stored);
    // The output's scale (or the compositor's preferred one) changed since UseScale: the buffer
    // would hold other pixels, or the scene another scale.
    bool Rescaled() const;
    int32_t PixelScale() const override { return planned_.Scale; }
    int32_t PixelWidth() const { return planned_.Width; }
    int32_t PixelHeight() const { return planned_.Height; }
    int32_t SceneWidth() const { return sceneWidth_; }
    int32_t SceneHeight() const { return sceneHeight_; }
    bool Closed() const { return closed_; }
    // A frame has been shown: what the output shows is the program's.
    bool Mapped() const { return mapped_; }

    // Makes the two buffers at the buffer's pixels and gives the canvas the scene draws on
    // (its WorkBitmap), over the rows of whichever buffer the next frame goes to.
    std::unique_ptr<gfx::MemoryCanvas> MakeFrameCanvas();

    // Whether a frame may be drawn now: the compositor has shown the last one (its frame
    // callback came) and holds at most one of the two buffers.
    bool ReadyForFrame() const;
    // The scene's next frame from its sequence, composed into the free buffer and shown.
    void StepAndPresent(scene::FrameSequence& sequence);
    // The last frame is held: its figures, as they are now, go over it once.
    void RefreshHeldFrame(const scene::FrameSequence& sequence);

protected:
    // The output stays the caller's: it outlives the surface.
    OutputSurface(wl_compositor* compositor, wl_shm* shm, wl_output* output, uint32_t name,
                  const OutputMode& mode);
    wl_surface* Surface() const { return surface_; }
    // The role's configure: a size of 0 (the compositor leaves it to the program) or beyond
    // any output is not taken.
    void Configured(uint32_t width, uint32_t height);
    void Close() { closed_ = true; }

private:
    struct Slot {
        std::unique_ptr<ShmBuffer> Buffer;
        int32_t Top = 0;     // the buffer's row at the surface's top
        int64_t Shows = -1;  // the frame it holds; -1: none
    };

    static void FrameDone(void* data, wl_callback* callback, uint32_t time);
    static void PreferredScale(void* data, wp_fractional_scale_v1* fractional, uint32_t scale);
    bool FractionalPixels(int32_t& width, int32_t& height, int32_t& dpi) const;
    // The buffer's pixels and how they show the scene: through the viewport or at the output's
    // whole scale (BufferScale), each scene pixel a Scale x Scale block.
    struct Planned {
        bool Viewed = false;
        int32_t BufferScale = 1, Scale = 1;
        int32_t Width = 0, Height = 0;
        bool operator==(const Planned&) const = default;
    };
    Planned Plan(int32_t stored) const;
    Slot* FreeSlot();
    bool ScrollWindow(Slot& slot, int32_t rows);
    uint32_t* Window(const Slot& slot) const;
    void Attach(const Slot& slot);
    void Damage(const gfx::Rect& rect);

    // The frame sequence's moves on the buffer being drawn.
    bool ScrollShown(int32_t rows) override;
    void Restart() override { drawn_->Top = reserve_; }
    scene::OutputPixels Pixels() override;
    void Put(std::span<const gfx::Rect> rects, bool whole, const scene::FrameFigures&) override;

    wl_compositor* compositor_;
    wl_shm* shm_;
    wl_output* output_;
    uint32_t name_;
    const OutputMode& mode_;
    wl_surface* surface_ = nullptr;
    wl_callback* frameCallback_ = nullptr;
    int32_t width_ = 0, height_ = 0;
    wp_viewport* viewport_ = nullptr;
    wp_fractional_scale_v1* fractional_ = nullptr;
    uint32_t preferred_ = 0;  // the compositor's preferred scale in 120ths; 0: none told
    int32_t stored_ = 0;      // the stored scale UseScale was given
    Planned planned_{};       // as UseScale planned it
    int32_t sceneWidth_ = 0, sceneHeight_ = 0;
    std::vector<uint32_t> scene_;  // the scene's pixels at a pixel scale above 1
    bool closed_ = false;
    bool mapped_ = false;

    std::array<Slot, 2> slots_;
    int32_t reserve_ = 0;  // rows of each buffer above the surface's window, for scrolling
    gfx::MemoryCanvas* canvas_ = nullptr;  // the scene's WorkBitmap, owned by the scene
    int64_t frame_ = 0;                    // the frames drawn so far

    Slot* drawn_ = nullptr;     // the buffer of the frame being drawn
    bool scrolled_ = false;     // its window moved
    Slot* shown_ = nullptr;     // the buffer of the last frame
    bool figuresHeld_ = false;  // drawn again over the held frame
};

}  // namespace wayland
