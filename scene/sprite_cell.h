#pragma once

#include <cstdint>

#include "gfx/canvas.h"

namespace scene {

// One sprite frame: the sheet it is cut from (not owned), where its image and its mask lie on
// that sheet, and their common size. A cell that was never built has no sheet.
struct TSpriteCell {
    gfx::Canvas* Canvas = nullptr;
    int32_t ImageX = 0;
    int32_t ImageY = 0;
    int32_t MaskX = 0;
    int32_t MaskY = 0;
    int32_t Width = 0;
    int32_t Height = 0;
};

void InitCell(TSpriteCell& cell, gfx::Canvas& canvas, int32_t imageX, int32_t imageY, int32_t maskX,
              int32_t maskY, int32_t width, int32_t height);

// Draws the cell with its top-left corner at (x, y) of dest in two passes: the mask under
// SRCAND blackens the silhouette, the image under SRCPAINT fills it. dest's copy mode is left at
// SRCPAINT. A cell that was never built draws nothing and leaves the copy mode alone.
void DrawCell(const TSpriteCell& cell, gfx::Canvas& dest, int32_t x, int32_t y);

// Where a cell drawn at (x, y) can change pixels, cut down to `within`; false when nowhere (or
// the cell was never built). Computed in 64 bits: a cell far off the screen does not wrap
// round into it.
bool CellArea(const TSpriteCell& cell, int32_t x, int32_t y, const gfx::Rect& within,
              gfx::Rect& area);

// DrawCell cut down to `clip`: the same pixels inside it, none outside.
void DrawCellWithin(const TSpriteCell& cell, gfx::Canvas& dest, int32_t x, int32_t y,
                    const gfx::Rect& clip);

}  // namespace scene
