#include "scene/sprite_cell.h"

namespace scene {

void InitCell(TSpriteCell& cell, gfx::Canvas& canvas, int32_t imageX, int32_t imageY, int32_t maskX,
              int32_t maskY, int32_t width, int32_t height) {
    cell = TSpriteCell{&canvas, imageX, imageY, maskX, maskY, width, height};
}

void DrawCell(const TSpriteCell& cell, gfx::Canvas& dest, int32_t x, int32_t y) {
    if (cell.Canvas == nullptr) return;
    const gfx::Rect target{x, y, x + cell.Width, y + cell.Height};
    dest.SetCopyMode(gfx::kSrcAnd);
    dest.CopyRect(target, *cell.Canvas,
                  {cell.MaskX, cell.MaskY, cell.MaskX + cell.Width, cell.MaskY + cell.Height});
    dest.SetCopyMode(gfx::kSrcPaint);
    dest.CopyRect(target, *cell.Canvas,
                  {cell.ImageX, cell.ImageY, cell.ImageX + cell.Width, cell.ImageY + cell.Height});
}

}  // namespace scene
