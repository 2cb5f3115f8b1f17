// The committed pictures are the generator's output, in the file format the program reads.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/art/artwork.h"
#include "tools/art/palette.h"

namespace {

// A file that cannot be opened gives an empty vector rather than an error, so the tests that index
// the bytes assert a minimum size first.
std::vector<uint8_t> ReadResource(const std::string& name) {
    std::ifstream in(std::string(VZ_SOURCE_DIR) + "/resources/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
    // Little-endian: bytes 76 00 00 00 in hex give 118. The top byte is cast before its shift
    // because, promoted to a signed int, a value of 128 or more would reach the sign bit.
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
uint16_t U16(const std::vector<uint8_t>& b, size_t at) { return b[at] | b[at + 1] << 8; }

// Checks a BITMAPINFOHEADER of 4 bits per pixel, uncompressed, with the standard palette
// right after it; storedHeight is positive, so the rows are bottom-up.
void ExpectInfoHeader16(const std::vector<uint8_t>& b, size_t at, int32_t width,
                        int32_t storedHeight) {
    // 40 bytes of header and 16 palette entries of 4 bytes. A failed ASSERT leaves only this
    // helper; the calling test goes on.
    ASSERT_GE(b.size(), at + 40 + 64);
    EXPECT_EQ(U32(b, at), 40u);
    EXPECT_EQ(static_cast<int32_t>(U32(b, at + 4)), width);
    EXPECT_EQ(static_cast<int32_t>(U32(b, at + 8)), storedHeight);
    EXPECT_EQ(U16(b, at + 12), 1);
    EXPECT_EQ(U16(b, at + 14), 4);
    EXPECT_EQ(U32(b, at + 16), 0u);
    for (size_t i = 0; i < 16; ++i) {
        const vz::art::Rgb expected = vz::art::kStandardPalette[i];
        const size_t entry = at + 40 + 4 * i;
        // Entries are stored blue, green, red; the fourth byte is not compared.
        EXPECT_EQ(b[entry + 2], expected.Red) << "palette entry " << i;
        EXPECT_EQ(b[entry + 1], expected.Green) << "palette entry " << i;
        EXPECT_EQ(b[entry], expected.Blue) << "palette entry " << i;
    }
}

TEST(ArtworkFiles, CommittedFilesAreExactlyWhatTheGeneratorDraws) {
    const std::vector<vz::art::ArtFile> files = vz::art::DrawArtwork();
    ASSERT_EQ(files.size(), 9u);
    for (const vz::art::ArtFile& file : files) {
        // Comparing to a bool keeps a failure to the file's name, without printing elements of
        // both vectors.
        EXPECT_TRUE(ReadResource(file.Name) == file.Bytes)
            << file.Name << " is stale: run make_art resources/";
    }
}

TEST(ArtworkFiles, EveryBitmapIsSixteenColoursWithTheStandardPalette) {
    struct Case {
        const char* Name;
        int32_t Width, Height;
    };
    const Case cases[] = {
        {"plane.bmp", 367, 71},     {"kumo.bmp", 163, 105},       {"wood.bmp", 150, 75},
        {"bigplane.bmp", 600, 142}, {"tile.bmp", 200, 200},       {"plane_picture.bmp", 61, 71},
        {"ok_glyph.bmp", 36, 18},   {"cancel_glyph.bmp", 36, 18},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::vector<uint8_t> b = ReadResource(c.Name);
        ASSERT_GE(b.size(), 14u);
        EXPECT_EQ(b[0], 'B');
        EXPECT_EQ(b[1], 'M');
        EXPECT_EQ(U32(b, 2), b.size());
        EXPECT_EQ(U32(b, 10), 14u + 40 + 64);
        ExpectInfoHeader16(b, 14, c.Width, c.Height);
        // Rows are padded to whole 32-bit units: 367 pixels take 1468 bits, rounded up to 46
        // units, so 184 bytes. With 71 rows and 118 bytes before them, plane.bmp must be 13182
        // bytes long.
        const size_t stride = (c.Width * 4 + 31) / 32 * 4;
        EXPECT_EQ(b.size(), 14 + 40 + 64 + stride * c.Height);
    }
}

TEST(ArtworkFiles, IconHoldsA32And16PixelSixteenColourImage) {
    const std::vector<uint8_t> b = ReadResource("vedadazeraz.ico");
    ASSERT_GE(b.size(), 6u + 2 * 16);
    EXPECT_EQ(U16(b, 0), 0);
    EXPECT_EQ(U16(b, 2), 1);
    ASSERT_EQ(U16(b, 4), 2);
    const int32_t sizes[] = {32, 16};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(sizes[i]);
        const size_t entry = 6 + 16 * i;
        EXPECT_EQ(b[entry], sizes[i]);
        EXPECT_EQ(b[entry + 1], sizes[i]);
        EXPECT_EQ(U16(b, entry + 6), 4);
        const uint32_t bytes = U32(b, entry + 8);
        const uint32_t offset = U32(b, entry + 12);
        // Keeps the header reads below inside the file.
        ASSERT_LE(offset + bytes, b.size());
        // Colour image (4 bits) and AND mask (1 bit), rows padded to 4 bytes.
        const uint32_t maskStride = (sizes[i] + 31) / 32 * 4;
        // For 32 pixels: 104 bytes of header and palette, 512 of colour and 32 mask rows of 4
        // bytes, 744 in all; for 16 pixels, 104 + 128 + 64 = 296.
        EXPECT_EQ(bytes, 40 + 64 + sizes[i] * sizes[i] / 2 + maskStride * sizes[i]);
        // An icon's header counts the colour rows and the mask rows together, so the 32-pixel
        // image stores a height of 64.
        ExpectInfoHeader16(b, offset, sizes[i], 2 * sizes[i]);
    }
}

}  // namespace
