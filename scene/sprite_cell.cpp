/*
 * Combines sprite frames with a canvas by raster operations, using a mask and an image cut from
 * the same sheet. A cell only points at its sheet, so that canvas must outlive the cell. Clipped
 * drawing asks CellArea for the visible part and shifts both source rectangles equally, which
 * keeps mask and image aligned.
 */
#include "scene/sprite_cell.h"

#include <algorithm>

namespace scene {

void InitCell(TSpriteCell& cell, gfx::Canvas& canvas, int32_t imageX, int32_t imageY, int32_t maskX,
              int32_t maskY, int32_t width, int32_t height) {
    cell = TSpriteCell{&canvas, imageX, imageY, maskX, maskY, width, height};
}

void DrawCell(const TSpriteCell& cell, gfx::Canvas& dest, int32_t x, int32_t y) {
    if (cell.Canvas == nullptr) return;
    const gfx::Rect target{x, y, x + cell.Width, y + cell.Height};
    // The mask has to go first: ANDing it after the image would blacken the silhouette just
    // painted.
    dest.SetCopyMode(gfx::kSrcAnd);
    dest.CopyRect(target, *cell.Canvas,
                  {cell.MaskX, cell.MaskY, cell.MaskX + cell.Width, cell.MaskY + cell.Height});
    dest.SetCopyMode(gfx::kSrcPaint);
    dest.CopyRect(target, *cell.Canvas,
                  {cell.ImageX, cell.ImageY, cell.ImageX + cell.Width, cell.ImageY + cell.Height});
}

bool CellArea(const TSpriteCell& cell, int32_t x, int32_t y, const gfx::Rect& within,
              gfx::Rect& area) {
    if (cell.Canvas == nullptr) return false;
    const int64_t left = std::max<int64_t>(x, within.Left);
    const int64_t top = std::max<int64_t>(y, within.Top);
    // x is widened before the addition, because the sum itself could overflow 32 bits.
    const int64_t right = std::min<int64_t>(int64_t{x} + cell.Width, within.Right);
    const int64_t bottom = std::min<int64_t>(int64_t{y} + cell.Height, within.Bottom);
    // Right and bottom are exclusive, so a cell that merely touches the edge has no area. When
    // false is returned, area keeps its old value.
    if (left >= right || top >= bottom) return false;
    area = {int32_t(left), int32_t(top), int32_t(right), int32_t(bottom)};
    return true;
}

void DrawCellWithin(const TSpriteCell& cell, gfx::Canvas& dest, int32_t x, int32_t y,
                    const gfx::Rect& clip) {
    gfx::Rect part;
    if (!CellArea(cell, x, y, clip, part)) return;
    // For a cell 61 wide at x = -10 and a clip starting at 0, dx is 10 and pw is 51: the sources
    // start 10 columns in.
    const int32_t dx = part.Left - x, dy = part.Top - y;
    const int32_t pw = part.Right - part.Left, ph = part.Bottom - part.Top;
    dest.SetCopyMode(gfx::kSrcAnd);
    dest.CopyRect(part, *cell.Canvas,
                  {cell.MaskX + dx, cell.MaskY + dy, cell.MaskX + dx + pw, cell.MaskY + dy + ph});
    dest.SetCopyMode(gfx::kSrcPaint);
    dest.CopyRect(
        part, *cell.Canvas,
        {cell.ImageX + dx, cell.ImageY + dy, cell.ImageX + dx + pw, cell.ImageY + dy + ph});
}

}  // namespace scene
