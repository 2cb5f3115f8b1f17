#include "scene/frame_damage.h"

#include <algorithm>
#include <limits>

namespace scene {
namespace {

// What one more rectangle costs a presenter (a request, a copy set up), in pixels: two
// rectangles are sent as one when their bounding box wastes less than this.
constexpr int64_t kRectCost = 2048;

int64_t Area(const gfx::Rect& r) { return int64_t{r.Right - r.Left} * (r.Bottom - r.Top); }

gfx::Rect Union(const gfx::Rect& a, const gfx::Rect& b) {
    return {std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
            std::max(a.Bottom, b.Bottom)};
}

// Computed in 64 bits: a sprite far off the screen must not wrap round into it.
bool Intersect(const gfx::Rect& a, int64_t left, int64_t top, int64_t right, int64_t bottom,
               gfx::Rect& out) {
    left = std::max<int64_t>(left, a.Left);
    top = std::max<int64_t>(top, a.Top);
    right = std::min<int64_t>(right, a.Right);
    bottom = std::min<int64_t>(bottom, a.Bottom);
    if (left >= right || top >= bottom) return false;
    out = {int32_t(left), int32_t(top), int32_t(right), int32_t(bottom)};
    return true;
}

// Where a cell drawn at (x, y) can change pixels, before any clipping.
void SpriteBounds(const TSpriteCell& cell, int32_t x, int32_t y, int64_t& left, int64_t& top,
                  int64_t& right, int64_t& bottom) {
    left = x;
    top = y;
    right = int64_t{x} + cell.Width;
    bottom = int64_t{y} + cell.Height;
}

}  // namespace

// The sprites in the order DrawObjects draws them; unbuilt cells draw nothing and are left out.
template <typename Visit>
void FrameDamage::ForEachSprite(Visit visit) const {
    const settings::SaverSettings& settings = scene_.Settings();
    for (int32_t k = 0; k < settings.PNum; ++k) {
        const TMover& plane = scene_.Planes[k];
        visit(scene_.Cells[plane.Cell], plane.X, plane.Y);
    }
    if (settings.Kumo) {
        for (int32_t l = 0; l < settings.KNum; ++l) {
            const TMover& cloud = scene_.Clouds[l];
            visit(scene_.Cells[FlightScene::kCloudCellBase + cloud.Cell], cloud.X, cloud.Y);
        }
    }
    if (settings.Bigplane) {
        visit(scene_.BigPlaneCells[scene_.BigPlane.Cell], scene_.BigPlane.X, scene_.BigPlane.Y);
    }
}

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
    if (2 * damaged > int64_t{w} * h) {
        PlanFull(w, h);
        return;
    }
    lastScrollPos_ = scrollPos;
    full_ = false;
}

void FrameDamage::Compose() {
    if (full_) {
        scene_.CopyBackground();
        scene_.AdvanceScroll();
        scene_.DrawObjects();
        return;
    }
    for (int32_t i = 0; i < rectCount_; ++i) ComposeRect(rects_[i]);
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
    ForEachSprite([&](const TSpriteCell& cell, int32_t x, int32_t y) {
        if (cell.Canvas == nullptr) return;
        int64_t left, top, right, bottom;
        SpriteBounds(cell, x, y, left, top, right, bottom);
        gfx::Rect onScreen;
        if (Intersect(screen, left, top, right, bottom, onScreen)) {
            sprites_[spriteCount_++] = onScreen;
        }
    });
}

void FrameDamage::AddCandidate(const gfx::Rect& rect) {
    gfx::Rect onScreen;
    if (Intersect({0, 0, width_, height_}, rect.Left, rect.Top, rect.Right, rect.Bottom,
                  onScreen)) {
        candidates_[candidateCount_++] = onScreen;
    }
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

// The ground and then every sprite, as Step draws them, each copy cut down to the rectangle.
void FrameDamage::ComposeRect(const gfx::Rect& rect) {
    ComposeGround(rect);
    gfx::Canvas& work = *scene_.WorkBitmap;
    ForEachSprite([&](const TSpriteCell& cell, int32_t x, int32_t y) {
        if (cell.Canvas == nullptr) return;
        int64_t left, top, right, bottom;
        SpriteBounds(cell, x, y, left, top, right, bottom);
        gfx::Rect part;
        if (!Intersect(rect, left, top, right, bottom, part)) return;
        const int32_t dx = part.Left - x, dy = part.Top - y;
        const int32_t pw = part.Right - part.Left, ph = part.Bottom - part.Top;
        work.SetCopyMode(gfx::kSrcAnd);
        work.CopyRect(
            part, *cell.Canvas,
            {cell.MaskX + dx, cell.MaskY + dy, cell.MaskX + dx + pw, cell.MaskY + dy + ph});
        work.SetCopyMode(gfx::kSrcPaint);
        work.CopyRect(
            part, *cell.Canvas,
            {cell.ImageX + dx, cell.ImageY + dy, cell.ImageX + dx + pw, cell.ImageY + dy + ph});
    });
}

// Row y of the frame shows row (y - ScrollPos) mod H of the ground: rows above ScrollPos come
// from the bottom of the ground, the rest from its top.
void FrameDamage::ComposeGround(const gfx::Rect& rect) {
    gfx::Canvas& work = *scene_.WorkBitmap;
    gfx::Canvas& back = *scene_.BackBitmap;
    const int32_t s = scene_.ScrollPos, h = height_;
    work.SetCopyMode(gfx::kSrcCopy);
    if (rect.Top < s) {
        const int32_t bottom = std::min(rect.Bottom, s);
        work.CopyRect({rect.Left, rect.Top, rect.Right, bottom}, back,
                      {rect.Left, rect.Top - s + h, rect.Right, bottom - s + h});
    }
    if (rect.Bottom > s) {
        const int32_t top = std::max(rect.Top, s);
        work.CopyRect({rect.Left, top, rect.Right, rect.Bottom}, back,
                      {rect.Left, top - s, rect.Right, rect.Bottom - s});
    }
}

}  // namespace scene
