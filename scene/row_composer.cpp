/*
 * Builds rectangles of the frame row by row straight in pixel memory: the ground first, then the
 * sprites crossing that row. Begin takes the surfaces and empties the sprite list, Add appends
 * sprites clipped to the work surface, and Compose may then run for several rectangles. The
 * pointers taken by Begin and Add are kept, so the canvases must stay in place until the last
 * Compose. Where sprites overlap, the one added later is drawn later.
 */
#include "scene/row_composer.h"

#include <algorithm>
#include <cstring>

#include "gfx/raster_row.h"

namespace scene {
namespace {

// Whether the w x h rectangle at (x, y) lies on the pixels.
bool Inside(const gfx::PixelRows& pixels, int32_t x, int32_t y, int32_t w, int32_t h) {
    // The sums are widened to 64 bits, so a large x plus w cannot wrap and pass the test.
    return x >= 0 && y >= 0 && w >= 0 && h >= 0 && int64_t{x} + w <= pixels.Width &&
           int64_t{y} + h <= pixels.Height;
}

const gfx::Color* At(const gfx::PixelRows& pixels, int32_t x, int32_t y) {
    return pixels.Pixels + static_cast<size_t>(y) * pixels.Width + x;
}

}  // namespace

bool RowComposer::Begin(gfx::Canvas& work, gfx::Canvas& ground, int32_t scrollPos) {
    spriteCount_ = 0;
    work_ = work.DirectPixels();
    ground_ = ground.DirectPixels();
    scrollPos_ = scrollPos;
    // Rows are copied raw, which needs equal layouts and two separate buffers; scrollPos within
    // the height lets Compose wrap with a single addition.
    return work_.Pixels != nullptr && ground_.Pixels != nullptr && work_.Pixels != ground_.Pixels &&
           work_.Layout == ground_.Layout && work_.Width == ground_.Width &&
           work_.Height == ground_.Height && scrollPos >= 0 && scrollPos < work_.Height;
}

// A cell off the work surface draws nothing whatever its sheet (CellArea also says so for an
// unbuilt one).
bool RowComposer::Add(const TSpriteCell& cell, int32_t x, int32_t y) {
    // False means the sprite cannot be drawn by this composer; true may also mean that there was
    // nothing to draw.
    if (spriteCount_ == kMaxSprites) return false;
    gfx::Rect area;
    if (!CellArea(cell, x, y, {0, 0, work_.Width, work_.Height}, area)) return true;
    const gfx::PixelRows sheet = cell.Canvas->DirectPixels();
    // Both rectangles are tested at full cell size, so the clipped starts below stay on the sheet.
    if (sheet.Pixels == nullptr || sheet.Pixels == work_.Pixels || sheet.Layout != work_.Layout ||
        !Inside(sheet, cell.ImageX, cell.ImageY, cell.Width, cell.Height) ||
        !Inside(sheet, cell.MaskX, cell.MaskY, cell.Width, cell.Height)) {
        return false;
    }
    // A sprite at x = -10 has its area start at 0, so dx is 10 and both pointers skip ten columns.
    const int32_t dx = area.Left - x, dy = area.Top - y;
    sprites_[spriteCount_++] = {area, At(sheet, cell.MaskX + dx, cell.MaskY + dy),
                                At(sheet, cell.ImageX + dx, cell.ImageY + dy), sheet.Width};
    return true;
}

void RowComposer::Compose(const gfx::Rect& rect) const {
    const int32_t left = std::max(rect.Left, 0), right = std::min(rect.Right, work_.Width);
    const int32_t top = std::max(rect.Top, 0), bottom = std::min(rect.Bottom, work_.Height);
    if (left >= right || top >= bottom) return;
    // The rectangle's own sprites, so that a row looks only at what may cross it.
    std::array<Sprite, kMaxSprites> crossing;
    int32_t count = 0;
    for (int32_t i = 0; i < spriteCount_; ++i) {
        Sprite sprite = sprites_[i];
        const gfx::Rect& area = sprite.Area;
        const int32_t from = std::max(left, area.Left), to = std::min(right, area.Right);
        const int32_t first = std::max(top, area.Top), last = std::min(bottom, area.Bottom);
        if (from >= to || first >= last) continue;
        // One offset serves both pointers because mask and image share a sheet. Only the local
        // copy is moved, leaving sprites_ intact for the next rectangle.
        const size_t offset =
            static_cast<size_t>(first - area.Top) * sprite.SheetWidth + (from - area.Left);
        sprite.Mask += offset;
        sprite.Image += offset;
        sprite.Area = {from, first, to, last};
        crossing[count++] = sprite;
    }
    const int32_t h = work_.Height;
    for (int32_t row = top; row < bottom; ++row) {
        gfx::Color* dest = work_.Pixels + static_cast<size_t>(row) * work_.Width;
        // The ground lies scrollPos_ rows lower and wraps: with h 480 and scrollPos_ 100, row 100
        // shows ground row 0 and row 99 shows ground row 479.
        const int32_t groundRow = row >= scrollPos_ ? row - scrollPos_ : row - scrollPos_ + h;
        std::memcpy(dest + left, At(ground_, left, groundRow),
                    static_cast<size_t>(right - left) * sizeof(gfx::Color));
        for (int32_t i = 0; i < count; ++i) {
            const Sprite& sprite = crossing[i];
            if (row < sprite.Area.Top || row >= sprite.Area.Bottom) continue;
            const size_t offset = static_cast<size_t>(row - sprite.Area.Top) * sprite.SheetWidth;
            gfx::MaskRow(dest + sprite.Area.Left, sprite.Mask + offset, sprite.Image + offset,
                         sprite.Area.Right - sprite.Area.Left);
        }
    }
}

}  // namespace scene
