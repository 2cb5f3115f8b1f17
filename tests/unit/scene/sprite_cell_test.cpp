/*
 * Checks how a sprite cell is drawn from a sheet that holds a colour image and a black-on-white
 * mask side by side. Each drawing test fills a small destination with a ground colour, draws a
 * cell and reads the pixels back, so an untouched pixel is told from a painted one. The copy mode
 * left on the destination shows whether drawing went as far as its last copy.
 */
#include "scene/sprite_cell.h"

#include <gtest/gtest.h>

#include "gfx/memory_canvas.h"

namespace scene {
namespace {

constexpr gfx::Color kWhite = 0x00FFFFFF;
constexpr gfx::Color kGround = 0x00336699;

// A 4 x 2 sheet: image frame at x 0..1 (colour, black outside the object), mask at x 2..3.
// The object covers (0, 0), (1, 0) and (0, 1); (1, 1) is outside it.
gfx::MemoryCanvas TinySheet() {
    gfx::MemoryCanvas sheet(4, 2, 0);
    sheet.SetPixel(0, 0, 0x00112233);
    sheet.SetPixel(1, 0, 0);  // black inside the object stays black
    sheet.SetPixel(0, 1, 0x00445566);
    sheet.SetPixel(2, 0, 0);
    sheet.SetPixel(3, 0, 0);
    sheet.SetPixel(2, 1, 0);
    sheet.SetPixel(3, 1, kWhite);
    return sheet;
}

TEST(InitCell, StoresTheSevenValues) {
    gfx::MemoryCanvas sheet(1, 1);
    TSpriteCell cell;
    // Six different numbers, so two swapped fields would show.
    InitCell(cell, sheet, 1, 2, 3, 4, 5, 6);
    EXPECT_EQ(cell.Canvas, &sheet);
    EXPECT_EQ(
        (std::array{cell.ImageX, cell.ImageY, cell.MaskX, cell.MaskY, cell.Width, cell.Height}),
        (std::array{1, 2, 3, 4, 5, 6}));
}

TEST(DrawCell, PutsTheObjectOverTheGroundAndLeavesTheRest) {
    gfx::MemoryCanvas sheet = TinySheet();
    TSpriteCell cell;
    InitCell(cell, sheet, 0, 0, 2, 0, 2, 2);
    gfx::MemoryCanvas dest(3, 3, kGround);
    dest.SetCopyMode(gfx::kSrcCopy);
    DrawCell(cell, dest, 1, 1);
    EXPECT_EQ(dest.Pixel(1, 1), 0x00112233u);
    // Black inside the object must replace the ground. OR-ing the image alone would leave
    // 0x00336699 here, so the mask has to clear the pixel first.
    EXPECT_EQ(dest.Pixel(2, 1), 0u);
    EXPECT_EQ(dest.Pixel(1, 2), 0x00445566u);
    EXPECT_EQ(dest.Pixel(2, 2), kGround);
    EXPECT_EQ(dest.Pixel(0, 0), kGround);
    // The mode set before the call is not restored: the destination is left in the OR mode of the
    // image copy.
    EXPECT_EQ(dest.CopyMode(), gfx::kSrcPaint);
}

TEST(DrawCell, ClipsOnEverySide) {
    gfx::MemoryCanvas sheet = TinySheet();
    TSpriteCell cell;
    InitCell(cell, sheet, 0, 0, 2, 0, 2, 2);
    struct Case {
        int32_t x, y, paintedX, paintedY;
    };
    // The one pixel of the object that stays inside a 1 x 1 destination.
    for (const auto& c : {Case{0, 0, 0, 0}, Case{-1, 0, 1, 0}, Case{0, -1, 0, 1}}) {
        // At x = -1 the cell's column 1 falls on destination column 0, so sheet pixel (1, 0) is
        // expected there.
        gfx::MemoryCanvas dest(1, 1, kGround);
        DrawCell(cell, dest, c.x, c.y);
        gfx::Color expected = sheet.Pixel(c.paintedX, c.paintedY);
        EXPECT_EQ(dest.Pixel(0, 0), expected) << c.x << "," << c.y;
    }
    // The 2 x 2 cell now lies wholly outside, just touching an edge: at x = -2 it covers columns
    // -2 and -1.
    for (const auto& [x, y] : {std::pair{-2, 0}, {1, 0}, {0, -2}, {0, 1}}) {
        gfx::MemoryCanvas dest(1, 1, kGround);
        DrawCell(cell, dest, x, y);
        EXPECT_EQ(dest.Pixel(0, 0), kGround) << x << "," << y;
    }
}

TEST(DrawCell, ZeroSizedAndUnbuiltCellsDrawNothing) {
    gfx::MemoryCanvas sheet = TinySheet();
    TSpriteCell empty;
    InitCell(empty, sheet, 0, 0, 0, 0, 0, 2);
    gfx::MemoryCanvas dest(2, 2, kGround);
    DrawCell(empty, dest, 0, 0);
    dest.SetCopyMode(gfx::kSrcCopy);
    DrawCell(TSpriteCell{}, dest, 0, 0);
    // A default cell returns before it touches the destination, so even the copy mode stays.
    EXPECT_EQ(dest.CopyMode(), gfx::kSrcCopy);
    for (gfx::Color c : dest.Pixels()) EXPECT_EQ(c, kGround);
}

}  // namespace
}  // namespace scene
