#pragma once

#include <array>
#include <cstdint>

#include "gfx/canvas.h"
#include "scene/sprite_cell.h"

namespace scene {

// A frame's rectangle composed a row at a time straight on the surfaces' pixels: each row gets
// its ground and then, while it is still in the cache, every sprite that crosses it, in one
// masked pass each. The pixels are those of the ground's copy and each sprite's two raster
// passes through the canvases. Nothing is allocated.
//   RowComposer rows;
//   if (rows.Begin(work, ground, scrollPos) && rows.Add(cell, x, y) && ...) rows.Compose(rect);
// When Begin or an Add says no, nothing was drawn, and the caller composes through the canvases.
class RowComposer {
public:
    static constexpr int32_t kMaxSprites = 64;

    // Row r of the ground lands on row (r + scrollPos) mod H of work. False unless both show
    // their pixels, are distinct, of one size and layout, and scrollPos is in 0 .. H - 1.
    bool Begin(gfx::Canvas& work, gfx::Canvas& ground, int32_t scrollPos);
    // The next sprite in drawing order. An unbuilt cell draws nothing; false when its sheet does
    // not show its pixels in work's layout, the cell reaches outside its sheet, or there is no
    // room for more.
    bool Add(const TSpriteCell& cell, int32_t x, int32_t y);
    void Compose(const gfx::Rect& rect) const;

private:
    struct Sprite {
        gfx::Rect Area;          // on work, clipped to it
        const gfx::Color* Mask;  // at the area's top-left corner
        const gfx::Color* Image;
        int32_t SheetWidth;
    };

    gfx::PixelRows work_{};
    gfx::PixelRows ground_{};
    int32_t scrollPos_ = 0;
    std::array<Sprite, kMaxSprites> sprites_{};
    int32_t spriteCount_ = 0;
};

}  // namespace scene
