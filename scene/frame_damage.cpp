#include "scene/frame_damage.h"

#include <algorithm>
#include <limits>

namespace scene {
namespace {

// What one more rectangle costs a presenter (a request, a copy set up), in pixels: two
// rectangles are sent as one when their bounding box wastes less than this.
constexpr int64_t kRectCost = 2048;

}  // namespace

void FrameDamage::Step() {
    Plan();
    Compose();
}

void FrameDamage::Plan() {
    const int32_t w = scene_.ScreenWidth(), h = scene_.ScreenHeight();
    const bool sameWindow = scene_.BackBitmap && scene_.WorkBitmap && w > 0 && h > 0 &&
                            w == width_ && h == height_ && scene_.WorkBitmap->Width() == w &&
                            scene_.WorkBitmap->Height() == h && scene_.BackBitmap->Width() == w &&
                            scene_.BackBitmap->Height() == h && scene_.ScrollPos >= 0 &&
                            scene_.ScrollPos < h;
    scene_.MoveObjects();
    if (repaintAll_ || !sameWindow) {
        PlanFull(w, h);
        return;
    }

    // The window's rows move down by how far the ground advanced since the frame it shows.
    const int32_t scrollPos = scene_.ScrollPos;
    scroll_ = ((scrollPos - lastScrollPos_) % h + h) % h;
    candidateCount_ = 0;
    if (scroll_ > 0) AddCandidate({0, 0, w, scroll_});
    for (int32_t i = 0; i < spriteCount_; ++i) {
        const gfx::Rect& before = sprites_[i];
        AddCandidate({before.Left, before.Top + scroll_, before.Right, before.Bottom + scroll_});
    }
    RecordSprites(w, h);
    for (int32_t i = 0; i < spriteCount_; ++i) AddCandidate(sprites_[i]);
    MergeCandidates();

    int64_t damaged = 0;
    for (int32_t i = 0; i < rectCount_; ++i) damaged += Area(rects_[i]);
    if (100 * damaged > int64_t{wholeFramePercent_} * w * h) {
        PlanFull(w, h);
        return;
    }
    lastScrollPos_ = scrollPos;
    full_ = false;
}

void FrameDamage::Compose() {
    if (full_) {
        scene_.ComposeFrame();
        return;
    }
    scene_.ComposeWithin(Rects());
    scene_.AdvanceScroll();
}

// The whole frame reported, to be composed as FlightScene::Step does after its move.
void FrameDamage::PlanFull(int32_t width, int32_t height) {
    lastScrollPos_ = scene_.ScrollPos;
    RecordSprites(width, height);
    width_ = width;
    height_ = height;
    repaintAll_ = false;
    full_ = true;
    scroll_ = 0;
    rectCount_ = 0;
    if (scene_.WorkBitmap && scene_.WorkBitmap->Width() > 0 && scene_.WorkBitmap->Height() > 0) {
        rects_[rectCount_++] = {0, 0, scene_.WorkBitmap->Width(), scene_.WorkBitmap->Height()};
    }
}

void FrameDamage::RecordSprites(int32_t width, int32_t height) {
    spriteCount_ = 0;
    const gfx::Rect screen{0, 0, width, height};
    scene_.ForEachSprite([&](const TSpriteCell& cell, int32_t x, int32_t y) {
        if (CellArea(cell, x, y, screen, sprites_[spriteCount_])) ++spriteCount_;
    });
}

void FrameDamage::AddCandidate(const gfx::Rect& rect) {
    if (Intersect({0, 0, width_, height_}, rect, candidates_[candidateCount_])) ++candidateCount_;
}

// Rectangles whose bounding box costs little more than the two are joined until no such pair
// is left; then, while there are more than a presenter is given, the pair that wastes least.
void FrameDamage::MergeCandidates() {
    auto join = [this](int32_t i, int32_t j) {
        candidates_[i] = Union(candidates_[i], candidates_[j]);
        candidates_[j] = candidates_[--candidateCount_];
    };
    for (bool joined = true; joined;) {
        joined = false;
        for (int32_t i = 0; i < candidateCount_; ++i) {
            for (int32_t j = i + 1; j < candidateCount_;) {
                const gfx::Rect& a = candidates_[i];
                const gfx::Rect& b = candidates_[j];
                if (Area(Union(a, b)) <= Area(a) + Area(b) + kRectCost) {
                    join(i, j);
                    joined = true;
                } else {
                    ++j;
                }
            }
        }
    }
    while (candidateCount_ > kMaxRects) {
        int64_t leastWaste = std::numeric_limits<int64_t>::max();
        int32_t bestI = 0, bestJ = 1;
        for (int32_t i = 0; i < candidateCount_; ++i) {
            for (int32_t j = i + 1; j < candidateCount_; ++j) {
                const gfx::Rect& a = candidates_[i];
                const gfx::Rect& b = candidates_[j];
                const int64_t waste = Area(Union(a, b)) - Area(a) - Area(b);
                if (waste < leastWaste) {
                    leastWaste = waste;
                    bestI = i;
                    bestJ = j;
                }
            }
        }
        join(bestI, bestJ);
    }
    rectCount_ = candidateCount_;
    std::copy_n(candidates_.begin(), candidateCount_, rects_.begin());
}

}  // namespace scene
