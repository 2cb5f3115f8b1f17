/*
 * Checks the drawing surface pixel by pixel: copies and fills are clipped to the canvas, raster
 * operations combine bits, and bad sizes or mixed pixel orders throw vz::Exception. The copy tests
 * mostly share a small source of distinct values and a white destination, so a pixel that is
 * misplaced, missing or written by mistake shows. The later tests turn to canvases laid over a
 * caller's storage, where the stored pixels are checked as well as the colours read back.
 */
#include "gfx/memory_canvas.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/exception.h"

namespace gfx {
namespace {

constexpr Color kWhite = 0x00FFFFFF;

// A 4 x 3 source whose pixels all differ: value = 0x10 * (y + 1) + x + 1.
MemoryCanvas NumberedSource() {
    MemoryCanvas source(4, 3, 0);
    // Values run from 0x11 at (0, 0) to 0x34 at (3, 2), so none equals the zero fill or the white
    // of a destination.
    for (int32_t y = 0; y < 3; ++y) {
        for (int32_t x = 0; x < 4; ++x) source.SetPixel(x, y, 0x10 * (y + 1) + x + 1);
    }
    return source;
}

// Each pixel of dest either was left white or holds the source pixel it was copied from.
void ExpectCopied(const MemoryCanvas& dest, int32_t offsetX, int32_t offsetY) {
    for (int32_t y = 0; y < dest.Height(); ++y) {
        for (int32_t x = 0; x < dest.Width(); ++x) {
            // Maps a destination pixel back to its source. With offset (-2, 1), destination (0, 1)
            // comes from source (2, 0) and must hold 0x13. Even farNegative fits: 5 + 2147483000
            // is below the int32_t maximum.
            const int32_t sx = x - offsetX, sy = y - offsetY;
            const bool inside = sx >= 0 && sx < 4 && sy >= 0 && sy < 3;
            const Color expected = inside ? Color(0x10 * (sy + 1) + sx + 1) : kWhite;
            EXPECT_EQ(dest.Pixel(x, y), expected) << "at " << x << "," << y;
        }
    }
}

struct ClipCase {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    int32_t x, y;
};

class CopyClipping : public testing::TestWithParam<ClipCase> {};

TEST_P(CopyClipping, WritesOnlyInsideTheDestination) {
    MemoryCanvas source = NumberedSource();
    MemoryCanvas dest(6, 5, kWhite);
    const auto [name, x, y] = GetParam();
    // Right and bottom edges are exclusive, so both rectangles are 4 x 3 and only clipping can
    // shorten the copy. At (5, 4) just one pixel lands, 0x11 in the last corner.
    dest.CopyRect({x, y, x + 4, y + 3}, source, {0, 0, 4, 3});
    ExpectCopied(dest, x, y);
}

INSTANTIATE_TEST_SUITE_P(
    EverySide, CopyClipping,
    testing::Values(ClipCase{"inside", 1, 1}, ClipCase{"left", -2, 1}, ClipCase{"top", 1, -2},
                    ClipCase{"right", 4, 1}, ClipCase{"bottom", 1, 4},
                    ClipCase{"topLeftCorner", -3, -2}, ClipCase{"bottomRightCorner", 5, 4},
                    ClipCase{"whollyLeft", -4, 0}, ClipCase{"whollyBelow", 0, 5},
                    ClipCase{"farNegative", -2147483000, -2147483000}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MemoryCanvasCopy, SourceRectangleOutsideTheSourceIsClippedToo) {
    MemoryCanvas source = NumberedSource();
    MemoryCanvas dest(6, 5, kWhite);
    // Source starts at (-1, -1): the first column and row have nothing to copy.
    dest.CopyRect({0, 0, 3, 3}, source, {-1, -1, 2, 2});
    for (int32_t y = 0; y < 5; ++y) {
        for (int32_t x = 0; x < 6; ++x) {
            // Destination (1, 1) takes source (0, 0), which is 0x11. That shift by one cancels the
            // +1 terms of the source formula, leaving 0x10 * y + x.
            const bool copied = x >= 1 && x < 3 && y >= 1 && y < 3;
            EXPECT_EQ(dest.Pixel(x, y), copied ? Color(0x10 * y + x) : kWhite) << x << "," << y;
        }
    }
}

TEST(MemoryCanvasCopy, RasterOperationsCombineBitwise) {
    MemoryCanvas source(1, 1, 0x00F0F00F);
    struct Case {
        RasterOp op;
        Color expected;
    };
    for (const auto& [op, expected] :
         {Case{kSrcCopy, 0x00F0F00F}, Case{kSrcAnd, 0x00A0000A}, Case{kSrcPaint, 0x00FAF5AF}}) {
        // A fresh destination for each operation, since the result depends on what was there. For
        // the lowest byte, 0xAA and 0x0F give 0x0A with kSrcAnd and 0xAF with kSrcPaint.
        MemoryCanvas dest(1, 1, 0x00AA05AA);
        dest.SetCopyMode(op);
        dest.CopyRect({0, 0, 1, 1}, source, {0, 0, 1, 1});
        EXPECT_EQ(dest.Pixel(0, 0), expected) << std::hex << op;
        EXPECT_EQ(dest.CopyMode(), op);
    }
}

TEST(MemoryCanvasCopy, EmptyAndInvertedRectanglesCopyNothing) {
    MemoryCanvas source = NumberedSource();
    MemoryCanvas dest(6, 5, kWhite);
    // Source and destination agree in size in both calls, 0 x 3 and then -2 x -2, so the refusal
    // of unequal sizes does not come into play.
    dest.CopyRect({2, 2, 2, 5}, source, {0, 0, 0, 3});
    dest.CopyRect({3, 3, 1, 1}, source, {2, 2, 0, 0});
    // An offset of 100 puts every destination pixel outside the source, so all of them are
    // expected white.
    ExpectCopied(dest, 100, 100);
}

TEST(MemoryCanvasCopy, RefusesRectanglesOfDifferentSizes) {
    MemoryCanvas source = NumberedSource();
    MemoryCanvas dest(6, 5, kWhite);
    // Both rectangles lie within their canvases; only the widths, 2 and 3, differ.
    EXPECT_THROW(dest.CopyRect({0, 0, 2, 2}, source, {0, 0, 3, 2}), vz::Exception);
}

TEST(MemoryCanvasCopy, OverlappingCopyWithinOneSurfaceReadsTheOriginal) {
    MemoryCanvas canvas = NumberedSource();
    canvas.CopyRect({1, 1, 4, 3}, canvas, {0, 0, 3, 2});
    EXPECT_EQ(canvas.Pixel(1, 1), 0x11u);
    // This pixel comes from (2, 1), which the copy itself overwrites. A plain top-down copy would
    // already have put 0x12 there and carried that on instead of 0x23.
    EXPECT_EQ(canvas.Pixel(3, 2), 0x23u);
    EXPECT_EQ(canvas.Pixel(0, 0), 0x11u);
}

TEST(MemoryCanvasFill, FillsTheClippedRectangleWithTheBrush) {
    MemoryCanvas canvas(4, 3, kWhite);
    canvas.SetBrushColor(0x00123456);
    // Clipped to columns 0 and 1 of rows 1 and 2, so four pixels change.
    canvas.FillRect({-5, 1, 2, 10});
    for (int32_t y = 0; y < 3; ++y) {
        for (int32_t x = 0; x < 4; ++x) {
            EXPECT_EQ(canvas.Pixel(x, y), (y >= 1 && x < 2) ? 0x00123456u : kWhite);
        }
    }
}

TEST(MemoryCanvas, PictureConstructorKeepsColoursAndRejectsMismatchedPixels) {
    const Image image{2, 1, {0x00010203, 0xFF040506}};
    MemoryCanvas canvas(image);
    EXPECT_EQ(canvas.Pixel(0, 0), 0x00010203u);
    // The top byte of the picture's 0xFF040506 is dropped.
    EXPECT_EQ(canvas.Pixel(1, 0), 0x00040506u);
    EXPECT_THROW(MemoryCanvas(Image{3, 1, {0, 0}}), vz::Exception);
}

// A canvas in the display's order (red and blue swapped) over a caller's storage draws the
// same colours as one of its own; only the stored pixels differ, by the swap.
TEST(MemoryCanvas, SwappedOrderOverCallersStorageDrawsTheSameColours) {
    const Image sprite{2, 1, {0x00112233, 0x00AABBCC}};
    std::vector<Color> storage(4 * 3, 0xDEADBEEF);
    MemoryCanvas plain(4, 3, 0x00010203);
    MemoryCanvas swapped(4, 3, storage, PixelOrder::Rgb);
    for (MemoryCanvas* dest : {&plain, &swapped}) {
        const PixelOrder order = dest->Order();
        // The sheet is made in the destination's order because a copy between different orders is
        // refused.
        MemoryCanvas sheet(sprite, order);
        dest->SetBrushColor(0x00010203);
        // Covers the whole canvas, so none of the 0xDEADBEEF in the caller's storage is left for
        // the comparison.
        dest->FillRect({0, 0, 4, 3});
        dest->SetBrushColor(0x00FF0000);
        dest->FillRect({0, 2, 4, 3});
        dest->CopyRect({1, 0, 3, 1}, sheet, {0, 0, 2, 1});
        dest->SetCopyMode(kSrcAnd);
        // Combines with the 0x00010203 ground: under 0x00AABBCC it leaves 0x00000200, which must
        // come out the same in either order.
        dest->CopyRect({1, 1, 3, 2}, sheet, {0, 0, 2, 1});
        dest->SetPixel(3, 1, 0x00445566);
    }
    for (int32_t y = 0; y < 3; ++y) {
        for (int32_t x = 0; x < 4; ++x) {
            EXPECT_EQ(swapped.Pixel(x, y), plain.Pixel(x, y)) << x << "," << y;
            EXPECT_EQ(storage[y * 4 + x], SwapRedBlue(plain.Pixel(x, y))) << x << "," << y;
        }
    }
    EXPECT_EQ(swapped.Pixel(1, 0), 0x00112233u);
    EXPECT_EQ(storage[1], 0x00332211u);
    EXPECT_EQ(swapped.ToImage().Pixels, plain.ToImage().Pixels);
}

TEST(MemoryCanvas, RefusesCopiesAcrossOrdersAndStorageOfTheWrongSize) {
    MemoryCanvas plain(2, 2), swapped(2, 2, 0x00FFFFFF, PixelOrder::Rgb);
    // The sizes match, so the pixel order alone is the reason to refuse.
    EXPECT_THROW(plain.CopyRect({0, 0, 2, 2}, swapped, {0, 0, 2, 2}), vz::Exception);
    std::vector<Color> storage(3);
    EXPECT_THROW(MemoryCanvas(2, 2, storage, PixelOrder::Rgb), vz::Exception);
    EXPECT_THROW(MemoryCanvas(-1, 2, storage, PixelOrder::Bgr), vz::Exception);
}

// Rebound to further rows of a taller buffer, a canvas shows and draws there; one that owns its
// pixels, or storage of another size, is refused.
TEST(MemoryCanvas, MovesOverOtherRowsOfACallersStorage) {
    std::vector<Color> rows(2 * 4, 0);
    // The canvas sees entries 0 to 3 of an eight-entry buffer; the rebind below moves it to
    // entries 4 to 7.
    MemoryCanvas canvas(2, 2, std::span<Color>(rows).subspan(0, 4), PixelOrder::Bgr);
    rows[4] = 0x00112233;
    canvas.Rebind(std::span<Color>(rows).subspan(4, 4));
    EXPECT_EQ(canvas.Pixel(0, 0), 0x00112233u);
    canvas.SetPixel(1, 1, 0x00445566);
    // Pixel (1, 1) of the second window is entry 4 + 1 * 2 + 1 = 7. Entry 3 is the same pixel in
    // the first window and must stay untouched.
    EXPECT_EQ(rows[7], 0x00445566u);
    EXPECT_EQ(rows[3], 0u);
    EXPECT_THROW(canvas.Rebind(std::span<Color>(rows).subspan(0, 3)), vz::Exception);
    MemoryCanvas own(2, 2);
    // Four entries are the right size here, so it is refused for owning its pixels.
    EXPECT_THROW(own.Rebind(std::span<Color>(rows).subspan(0, 4)), vz::Exception);
}

}  // namespace
}  // namespace gfx
