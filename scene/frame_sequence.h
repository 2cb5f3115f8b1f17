#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "gfx/canvas.h"
#include "scene/flight_scene.h"
#include "scene/frame_damage.h"

namespace scene {

// The pixels an output shows its frames from, rows packed, at its own size: the scene's size
// times the output's scale, cut at the right and the bottom. At scale 1 they are the scene's
// frame (WorkBitmap) itself. Without pixels the output shows the scene's frame its own way
// (shrunk or stretched): its rectangles are the scene's, and nothing is enlarged or drawn for it.
struct OutputPixels {
    gfx::Color* Pixels = nullptr;
    int32_t Width = 0, Height = 0;
};

// The --fps figures: a short text drawn small in a black box over the lower left of what an
// output shows, in the output's own pixels, so that they keep their size at any scale.
class FrameFigures {
public:
    // The longest text there can be; a longer one is cut.
    static constexpr size_t kLongestText = 24;

    void Show(std::string_view text);
    bool Shown() const { return shown_; }
    // Where the box lies on pixels of that size: its width that of the longest text, cut at
    // their edges.
    static gfx::Rect Place(int32_t width, int32_t height);
    // Draws the box and the text (white) on pixels of that size, rows packed; returns where.
    gfx::Rect Draw(gfx::Color* pixels, int32_t width, int32_t height) const;

private:
    std::array<char, kLongestText> text_{};
    size_t length_ = 0;
    bool shown_ = false;
};

// What an output does for the frame sequence: the moves only it can make. Every rectangle is in
// the output's pixels.
class FrameTarget {
public:
    // What the output shows moves down by `rows` of its pixels, as the ground scrolls; false
    // when not all of it could move (a part hidden, a buffer without the room): the frame then
    // goes whole.
    virtual bool ScrollShown(int32_t rows) = 0;
    // Each scene pixel shows as a PixelScale x PixelScale block of the output's pixels; 1 for an
    // output without pixels of its own.
    virtual int32_t PixelScale() const = 0;
    // The frame goes whole: nothing the output shows is built on.
    virtual void Restart() {}
    // The pixels the frame is enlarged onto and the figures drawn on; asked once a frame,
    // after the scroll and before the composition.
    virtual OutputPixels Pixels() = 0;
    // The frame is in the output's pixels at these rectangles (whole: the whole frame): they go
    // on screen. An output without pixels draws the figures itself, where it wants them.
    virtual void Put(std::span<const gfx::Rect> rects, bool whole, const FrameFigures& figures) = 0;

protected:
    ~FrameTarget() = default;
};

// The frame of one scene, written once for every front-end: the objects move and the frame
// damage is planned, what the output shows is scrolled (by the target), only what changed is
// composed into WorkBitmap and enlarged into the output's pixels as scale x scale blocks, the
// figures go over it, and the target gets the rectangles to put. An output that shows an older
// frame (a front-end with two buffers in turn) gets the damage of the frames since, too.
// Nothing is allocated per frame.
class FrameSequence {
public:
    explicit FrameSequence(FlightScene& scene) : scene_(scene), damage_(scene) {}
    FrameSequence(const FrameSequence&) = delete;
    FrameSequence& operator=(const FrameSequence&) = delete;

    // What the output shows cannot be trusted any more: the next frame is whole.
    void RepaintAll() { damage_.RepaintAll(); }
    // One frame onto an output that shows the frame `age` frames back: 1 the last, 2 the one
    // before it; anything else, nothing to build on.
    void Step(FrameTarget& target, int32_t age = 1);
    // The last frame whole again, as it was shown, without a step (an expose, a held frame).
    void PutHeld(FrameTarget& target);
    // Figures drawn over every frame from the next on.
    void ShowFigures(std::string_view text) { figures_.Show(text); }
    const FrameFigures& Figures() const { return figures_; }

    // Whether the last frame went whole (otherwise as its rectangles).
    bool LastWhole() const { return lastWhole_; }
    FlightScene& Scene() const { return scene_; }

private:
    // The composed rectangles' blocks, and the figures' box.
    void PutComposed(FrameTarget& target, const OutputPixels& output);
    void PutWhole(FrameTarget& target, const OutputPixels& output);
    void Enlarge(const OutputPixels& output, const gfx::Rect& rect, int32_t scale) const;
    void Remember();

    FlightScene& scene_;
    FrameDamage damage_;
    FrameFigures figures_;
    bool workWhole_ = false;  // WorkBitmap holds the whole of the last frame
    bool lastWhole_ = true;

    // The last frame's damage, which an output two frames behind also lacks.
    std::array<gfx::Rect, FrameDamage::kMaxRects> lastRects_{};
    int32_t lastRectCount_ = 0;
    int32_t lastScroll_ = 0;
    bool lastFull_ = true;

    // What this frame composes (scene pixels), then what it puts (the output's).
    std::array<gfx::Rect, 2 * FrameDamage::kMaxRects> composed_{};
    int32_t composedCount_ = 0;
    std::array<gfx::Rect, 2 * FrameDamage::kMaxRects + 1> put_{};
};

}  // namespace scene
