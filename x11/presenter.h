#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "gfx/memory_canvas.h"
#include "scene/frame_sequence.h"
#include "x11/area_average.h"
#include "x11/server_enlargement.h"
#include "x11/shared_image.h"
#include "x11/visual_format.h"

namespace x11 {

// Puts the scene's frames on a window. The frame (the scene's WorkBitmap) lives in a shared
// image of the scene's size, in the display's pixel order, so a window at least that size gets
// it without a copy, at the window's corner with the fill colour to its right and below; a
// window smaller along either side gets it area-averaged, keeping its shape, into a second
// shared image that fits the window, centred between bars of the fill colour. No image is ever
// larger than the frame. The window's size is followed: Resize takes effect at the next frame.
//
// The frames come from the scene's frame sequence. A window the frame is not shrunk for is kept
// incrementally: the X server scrolls what it shows (sent at once, so that it scrolls while the
// frame is composed) and only the rectangles the sequence hands over are sent. The whole frame
// goes after an expose, a new size, on the first frame, and always when shrinking.
// At a pixel scale s, each frame pixel shows as an s x s block in a window that holds the
// enlarged frame: the server enlarges the damaged rectangles (RENDER, nearest), or where it
// cannot, the sequence enlarges them into a third shared image of the window's part. A window
// too small for it gets the frame as without a scale.
class Presenter final : private scene::FrameTarget {
public:
    Presenter(Display* display, Window window, const VisualFormat& format, int32_t sceneWidth,
              int32_t sceneHeight, int32_t windowWidth, int32_t windowHeight,
              bool tryShared = true);
    ~Presenter();
    Presenter(const Presenter&) = delete;
    Presenter& operator=(const Presenter&) = delete;

    // A canvas over the frame's pixels, for the scene to draw its frames on. It must not
    // outlive the presenter.
    std::unique_ptr<gfx::MemoryCanvas> MakeFrameCanvas();

    // The colour (0x00BBGGRR) of the window around the frame.
    void SetFill(gfx::Color fill);
    // Where the presenter's part of the window (windowWidth x windowHeight) begins: a monitor's
    // corner on the root; the window's own corner unless told.
    void SetOrigin(int32_t x, int32_t y);
    // Each frame pixel shown as a scale x scale block (1..8), the enlarged frame cut at width x
    // height (the output's screen pixels, at most the frame's size times scale).
    void Enlarge(int32_t scale, int32_t width, int32_t height);
    // Parts of the window that are nobody's (the root no monitor shows), filled with the fill
    // colour whenever the whole frame is put.
    void SetDeadZone(std::vector<XRectangle> rects) { deadZone_ = std::move(rects); }
    void Resize(int32_t windowWidth, int32_t windowHeight);
    // What the window shows cannot be trusted any more (an expose).
    void Invalidate() { wantsWhole_ = true; }
    bool WantsWholeFrame() const;

    // One frame of the sequence, put, and waited for until the server has taken it, so that the
    // next frame may be drawn at once.
    void StepAndPresent(scene::FrameSequence& sequence);
    // Puts the last frame whole, as it was shown, without a step.
    void Present(scene::FrameSequence& sequence);

    bool Shared() const { return frame_.Shared(); }

    // Where the frame shows in a window of that size: the whole frame at the corner when it
    // fits, else shrunk to the largest rectangle of its shape inside the window, centred.
    static gfx::Rect Placement(int32_t frameWidth, int32_t frameHeight, int32_t windowWidth,
                               int32_t windowHeight);

private:
    bool ScrollShown(int32_t rows) override;
    int32_t PixelScale() const override { return enlarged_ ? scale_ : 1; }
    scene::OutputPixels Pixels() override;
    void Put(std::span<const gfx::Rect> rects, bool whole,
             const scene::FrameFigures& figures) override;

    bool FitWindow();
    bool Shrinking() const { return !enlarged_ && shown_.Right - shown_.Left != frame_.Width(); }
    void FillAround();
    void Put(SharedImage& image, const gfx::Rect& rect, int32_t destX, int32_t destY);
    void MakeOpaque(SharedImage& image, const gfx::Rect& rect);
    void PutFigures(const scene::FrameFigures& figures);

    Display* display_;
    Window window_;
    VisualFormat format_;
    GC gc_;
    SharedImage frame_;
    int32_t windowWidth_, windowHeight_;
    int32_t originX_ = 0, originY_ = 0;
    std::vector<XRectangle> deadZone_;
    unsigned long fillPixel_ = 0;
    gfx::Rect shown_{};                   // where the frame shows in the window
    std::unique_ptr<SharedImage> small_;  // the frame shrunk, when the window is smaller
    std::optional<AreaAverage> shrink_;
    int32_t scale_ = 1;
    int32_t enlargedWidth_, enlargedHeight_;     // the frame as a window at the scale shows it
    std::unique_ptr<ServerEnlargement> server_;  // the server enlarges, at a scale above 1
    std::unique_ptr<SharedImage> big_;           // else the frame enlarged here
    std::unique_ptr<SharedImage> figures_;       // the figures, over a frame the server enlarges
    bool enlarged_ = false;                      // the window holds the enlarged frame
    bool fitted_ = false;                        // the window has room for a frame
    bool tryShared_;
    bool wantsWhole_ = true;
};

}  // namespace x11
