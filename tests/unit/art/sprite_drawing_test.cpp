// The generator's own pieces: masks come from the silhouette, and the bitmap writer's bytes
// read back as the same pixels.
#include <gtest/gtest.h>

#include "gfx/bitmap_file.h"
#include "tools/art/bitmap_writer.h"
#include "tools/art/sprite.h"

namespace vz::art {
namespace {

TEST(SpriteDrawing, BlackPaintInsideTheObjectStaysInTheMask) {
    Sprite sprite(8, 4);
    sprite.Paint(Box(1, 1, 5, 3), Solid(Ink::Blue));
    sprite.Paint(Box(2, 1, 3, 3), Solid(Ink::Black));
    sprite.Tint(Box(0, 0, 8, 4), Dithered(Ink::Red, Ink::Red, 1));  // recolours, adds nothing
    const IndexedImage mask = sprite.Mask();
    const IndexedImage image = sprite.Image();
    for (int32_t y = 0; y < 4; ++y) {
        for (int32_t x = 0; x < 8; ++x) {
            const bool inside = x >= 1 && x < 5 && y >= 1 && y < 3;
            EXPECT_EQ(mask.At(x, y), inside ? Ink::Black : Ink::White) << x << "," << y;
            EXPECT_EQ(image.At(x, y), inside ? Ink::Red : Ink::Black) << x << "," << y;
        }
    }
}

TEST(SpriteDrawing, OutlineRecoloursOnlyTheEdgeOfTheSilhouette) {
    Sprite sprite(7, 7);
    sprite.Paint(Box(1, 1, 6, 6), Solid(Ink::Blue));
    sprite.Outline(Ink::Navy);
    const IndexedImage image = sprite.Image();
    EXPECT_EQ(image.At(1, 3), Ink::Navy);
    EXPECT_EQ(image.At(5, 5), Ink::Navy);
    EXPECT_EQ(image.At(3, 3), Ink::Blue);
    EXPECT_EQ(image.At(0, 3), Ink::Black);
}

// Odd widths exercise the nibble order and the row padding; the rows must come back top-down.
TEST(BitmapWriter, WrittenFileDecodesToTheSamePixels) {
    for (int32_t width : {1, 3, 8, 9}) {
        SCOPED_TRACE(width);
        IndexedImage image(width, 3);
        for (int32_t y = 0; y < 3; ++y) {
            for (int32_t x = 0; x < width; ++x) image.Set(x, y, static_cast<Ink>((x + 5 * y) % 16));
        }
        const std::vector<uint8_t> bytes = EncodeBitmap16(image);
        const gfx::Image decoded = gfx::DecodeBitmap(bytes, "test");
        ASSERT_EQ(decoded.Width, width);
        ASSERT_EQ(decoded.Height, 3);
        for (int32_t y = 0; y < 3; ++y) {
            for (int32_t x = 0; x < width; ++x) {
                const Rgb c = kStandardPalette[static_cast<size_t>(image.At(x, y))];
                EXPECT_EQ(decoded.At(x, y), uint32_t{c.Red} | c.Green << 8 | c.Blue << 16);
            }
        }
    }
}

}  // namespace
}  // namespace vz::art
