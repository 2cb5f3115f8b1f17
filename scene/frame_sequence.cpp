/*
 * Carries one scene frame to an output, either whole or as just the rectangles that changed. Step
 * lets the damage plan move the objects, asks the target to scroll what it shows, composes into
 * WorkBitmap, then hands over to PutWhole or PutComposed, which enlarge, draw the figures and call
 * Put. Remember keeps the planned damage so that an output two frames behind can catch up.
 * workWhole_ tells PutHeld whether WorkBitmap must be composed again first.
 */
#include "scene/frame_sequence.h"

#include <algorithm>

#include "gfx/pixel_scale.h"
#include "gfx/tiny_font.h"

namespace scene {
namespace {

constexpr int32_t kFiguresPadding = 2;
constexpr int32_t kFiguresWidth =
    int32_t(FrameFigures::kLongestText) * gfx::kGlyphAdvance - 1 + 2 * kFiguresPadding;
constexpr int32_t kFiguresHeight = gfx::kGlyphHeight + 2 * kFiguresPadding;

// Joins rectangles whose bounding box is no larger than the two apart (one holds the other,
// or they overlap as much as they stick out), until no such pair is left; returns how many
// remain. Composing a place twice gives the same pixels, but costs twice.
int32_t JoinOverlapping(gfx::Rect* rects, int32_t count) {
    // A joined rectangle has grown and may now take in one it was compared with before, so passes
    // repeat until one joins nothing. Two 10 x 10 squares overlapping by half span 150 pixels
    // against 200 and are joined; touching only at a corner they span 400 and stay apart.
    for (bool joined = true; joined;) {
        joined = false;
        for (int32_t i = 0; i < count; ++i) {
            for (int32_t j = i + 1; j < count;) {
                if (Area(Union(rects[i], rects[j])) <= Area(rects[i]) + Area(rects[j])) {
                    rects[i] = Union(rects[i], rects[j]);
                    // The last rectangle fills the gap, so j stays put to test it next.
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

void FrameFigures::Show(std::string_view text) {
    length_ = std::min(text.size(), kLongestText);
    std::copy_n(text.begin(), length_, text_.begin());
    shown_ = true;
}

// The box ends at the bottom edge, so figures that a scroll carried down land within the new box
// and are painted over.
gfx::Rect FrameFigures::Place(int32_t width, int32_t height) {
    return {0, std::max(0, height - kFiguresHeight), std::clamp(kFiguresWidth, 0, width),
            std::max(0, height)};
}

gfx::Rect FrameFigures::Draw(gfx::Color* pixels, int32_t width, int32_t height) const {
    const gfx::Rect box = Place(width, height);
    if (pixels == nullptr || box.Right <= 0 || box.Bottom <= box.Top) return {};
    gfx::Color* top = pixels + size_t(box.Top) * width;
    const int32_t rows = box.Bottom - box.Top;
    for (int32_t y = 0; y < rows; ++y) std::fill_n(top + size_t(y) * width, box.Right, 0u);
    gfx::DrawText({top, size_t(rows) * width}, width, kFiguresPadding, kFiguresPadding,
                  {text_.data(), length_}, 0x00FFFFFFu);
    return box;
}

void FrameSequence::Step(FrameTarget& target, int32_t age) {
    if (age != 1 && age != 2) damage_.RepaintAll();
    damage_.Plan();
    const bool afterLast = age == 2;
    const int32_t scrolled = damage_.Scroll() + (afterLast ? lastScroll_ : 0);
    // A full last frame recorded no scroll, so it gives no distance by which an output two frames
    // behind could move its content.
    bool incremental = !damage_.Full() && (age == 1 || !lastFull_);
    // The output moves by both frames' scroll: 3 rows now and 2 before, at scale 2, make 10 of its
    // rows. A refusal comes after the objects have moved, so this same frame is still finished
    // below, only whole.
    if (incremental && scrolled > 0)
        incremental = target.ScrollShown(scrolled * target.PixelScale());
    if (!incremental) {
        target.Restart();
        const OutputPixels output = target.Pixels();
        scene_.ComposeFrame();
        workWhole_ = true;
        // Unless the plan was full, its damage still describes the change from the frame before,
        // so a later step at age 2 can use it even though this frame went whole.
        Remember();
        PutWhole(target, output);
        return;
    }

    // An output two frames behind lacks the last frame's damage too, moved by this scroll.
    const OutputPixels output = target.Pixels();
    composedCount_ = 0;
    for (const gfx::Rect& r : damage_.Rects()) composed_[composedCount_++] = r;
    if (afterLast) {
        const int32_t scroll = damage_.Scroll(), height = scene_.ScreenHeight();
        for (int32_t i = 0; i < lastRectCount_; ++i) {
            const gfx::Rect& r = lastRects_[i];
            // At height 480 and scroll 5, a rectangle over rows 470 to 480 becomes 475 to 480,
            // while one starting at row 476 has left the screen and is dropped.
            const gfx::Rect moved{r.Left, r.Top + scroll, r.Right,
                                  std::min(r.Bottom + scroll, height)};
            if (moved.Top < moved.Bottom) composed_[composedCount_++] = moved;
        }
        composedCount_ = JoinOverlapping(composed_.data(), composedCount_);
    }
    scene_.ComposeWithin({composed_.data(), size_t(composedCount_)});
    // Must follow the composition, which needs the scroll position the damage was planned for.
    scene_.AdvanceScroll();
    workWhole_ = false;
    Remember();
    PutComposed(target, output);
}

void FrameSequence::PutHeld(FrameTarget& target) {
    if (!workWhole_) {
        scene_.ComposeHeldFrame();
        workWhole_ = true;
    }
    PutWhole(target, target.Pixels());
}

void FrameSequence::PutWhole(FrameTarget& target, const OutputPixels& output) {
    const int32_t scale = target.PixelScale();
    gfx::Rect whole{0, 0, scene_.ScreenWidth(), scene_.ScreenHeight()};
    if (output.Pixels != nullptr) {
        if (scale > 1) Enlarge(output, whole, scale);
        if (figures_.Shown()) figures_.Draw(output.Pixels, output.Width, output.Height);
        whole = {0, 0, output.Width, output.Height};
    }
    lastWhole_ = true;
    target.Put({&whole, 1}, true, figures_);
}

// The composed rectangles become the blocks they cover; the figures go over them.
void FrameSequence::PutComposed(FrameTarget& target, const OutputPixels& output) {
    const int32_t scale = target.PixelScale();
    int32_t count = 0;
    for (int32_t i = 0; i < composedCount_; ++i) {
        const gfx::Rect& r = composed_[i];
        if (output.Pixels == nullptr) {
            put_[count++] = r;
            continue;
        }
        if (scale > 1) Enlarge(output, r, scale);
        put_[count++] = gfx::EnlargedRect(r, scale, output.Width, output.Height);
    }
    if (output.Pixels != nullptr && figures_.Shown()) {
        const gfx::Rect box = figures_.Draw(output.Pixels, output.Width, output.Height);
        // The box takes the one slot put_ has beyond the composed rectangles.
        if (box.Left < box.Right && box.Top < box.Bottom) put_[count++] = box;
    }
    lastWhole_ = false;
    target.Put({put_.data(), size_t(count)}, false, figures_);
}

// The frame's pixels are the scene's to give: a frame surface that keeps them out of reach is
// not enlarged.
void FrameSequence::Enlarge(const OutputPixels& output, const gfx::Rect& rect,
                            int32_t scale) const {
    const gfx::PixelRows frame =
        scene_.WorkBitmap ? scene_.WorkBitmap->DirectPixels() : gfx::PixelRows{};
    if (frame.Pixels == nullptr) return;
    gfx::EnlargeRect(frame.Pixels, frame.Width, output.Pixels, output.Width, output.Width,
                     output.Height, rect, scale);
}

void FrameSequence::Remember() {
    lastFull_ = damage_.Full();
    lastScroll_ = damage_.Scroll();
    lastRectCount_ = 0;
    for (const gfx::Rect& r : damage_.Rects()) lastRects_[lastRectCount_++] = r;
}

}  // namespace scene
