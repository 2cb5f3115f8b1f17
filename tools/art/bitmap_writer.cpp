/*
 * Turns pictures of palette indices into the bytes of 4-bit .bmp and .ico files. ByteWriter
 * collects the bytes, and both encoders append headers, palette and pixel rows in that order, with
 * an icon's 1-bit mask after its pixels. Sizes and offsets are written before the data they
 * describe, so they are worked out from RowStride in advance and must agree with what Pixels4 and
 * MaskBits append later.
 */
#include "tools/art/bitmap_writer.h"

#include "base/exception.h"

namespace vz::art {

namespace {

constexpr uint32_t kFileHeaderSize = 14;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kPaletteSize = 16 * 4;

class ByteWriter {
public:
    void U8(uint8_t value) { bytes_.push_back(value); }
    // Low byte first, whatever the host's byte order: 0x1234 goes out as 34 12.
    void U16(uint16_t value) {
        U8(value & 0xFF);
        U8(value >> 8);
    }
    void U32(uint32_t value) {
        U16(value & 0xFFFF);
        U16(value >> 16);
    }
    // A mutable reference, so that an encoder can move the finished bytes out as its last step.
    std::vector<uint8_t>& Bytes() { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
};

uint32_t RowStride(int32_t width, int bitsPerPixel) {
    // Rows are padded to whole 4-byte units: 61 pixels at 4 bits are 244 bits, (244 + 31) / 32 = 8
    // units, so 32 bytes.
    return ((static_cast<uint32_t>(width) * bitsPerPixel + 31) / 32) * 4;
}

uint32_t PixelBytes(const IndexedImage& image) {
    return RowStride(image.Width(), 4) * image.Height();
}

void InfoHeader(ByteWriter& out, int32_t width, int32_t storedHeight, uint32_t imageBytes) {
    out.U32(kInfoHeaderSize);
    out.U32(static_cast<uint32_t>(width));
    out.U32(static_cast<uint32_t>(storedHeight));
    out.U16(1);  // planes
    out.U16(4);  // bits per pixel
    out.U32(0);  // BI_RGB
    out.U32(imageBytes);
    out.U32(0);  // pixels per metre, x and y: unspecified
    out.U32(0);
    out.U32(16);  // colours used
    out.U32(0);   // all colours important
}

void Palette(ByteWriter& out) {
    // Entries are stored blue first with a zero fourth byte. Their order must match the Ink
    // values, since the pixels hold only indices.
    for (const Rgb& colour : kStandardPalette) {
        out.U8(colour.Blue);
        out.U8(colour.Green);
        out.U8(colour.Red);
        out.U8(0);
    }
}

void Pixels4(ByteWriter& out, const IndexedImage& image) {
    const uint32_t stride = RowStride(image.Width(), 4);
    // A positive height in the header means the bottom row comes first.
    for (int32_t y = image.Height() - 1; y >= 0; --y) {
        std::vector<uint8_t> row(stride, 0);
        for (int32_t x = 0; x < image.Width(); ++x) {
            const auto index = static_cast<uint8_t>(image.At(x, y));
            // The left pixel of a pair takes the high four bits: inks 9 and 15 give 0x9F. With an
            // odd width the last low half stays 0.
            row[x / 2] |= (x % 2 == 0) ? index << 4 : index;
        }
        for (uint8_t byte : row) out.U8(byte);
    }
}

// AND mask of an icon: 1 bit per pixel, set where the icon is transparent (white mask).
void MaskBits(ByteWriter& out, const IndexedImage& mask) {
    const uint32_t stride = RowStride(mask.Width(), 1);
    for (int32_t y = mask.Height() - 1; y >= 0; --y) {
        std::vector<uint8_t> row(stride, 0);
        for (int32_t x = 0; x < mask.Width(); ++x) {
            // The leftmost pixel is the top bit: x = 10 sets 0x20 in byte 1.
            if (mask.At(x, y) == Ink::White) row[x / 8] |= 0x80 >> (x % 8);
        }
        for (uint8_t byte : row) out.U8(byte);
    }
}

}  // namespace

std::vector<uint8_t> EncodeBitmap16(const IndexedImage& image) {
    // 14 + 40 + 64 = 118 bytes precede the pixels.
    const uint32_t offset = kFileHeaderSize + kInfoHeaderSize + kPaletteSize;
    ByteWriter out;
    out.U8('B');
    out.U8('M');
    out.U32(offset + PixelBytes(image));
    out.U32(0);
    out.U32(offset);
    InfoHeader(out, image.Width(), image.Height(), PixelBytes(image));
    Palette(out);
    Pixels4(out, image);
    return std::move(out.Bytes());
}

std::vector<uint8_t> EncodeIcon16(const std::vector<IconImage>& images) {
    constexpr uint32_t kDirectorySize = 6;
    constexpr uint32_t kEntrySize = 16;
    ByteWriter out;
    out.U16(0);
    out.U16(1);  // icon
    out.U16(static_cast<uint16_t>(images.size()));
    // Picture data starts after all the entries: with two images, at 6 + 2 * 16 = 38.
    uint32_t offset = kDirectorySize + kEntrySize * images.size();
    for (const IconImage& icon : images) {
        // Width and height each get a single byte in the entry, hence the limit of 255.
        if (icon.Image.Width() > 255 || icon.Image.Height() > 255 ||
            icon.Mask.Width() != icon.Image.Width() || icon.Mask.Height() != icon.Image.Height()) {
            throw Exception("an icon image and its mask do not match");
        }
        // For a 32 x 32 icon this is 40 + 64 + 512 + 128 = 744, so a second picture after a first
        // at 38 starts at 782.
        const uint32_t size = kInfoHeaderSize + kPaletteSize + PixelBytes(icon.Image) +
                              RowStride(icon.Mask.Width(), 1) * icon.Mask.Height();
        out.U8(static_cast<uint8_t>(icon.Image.Width()));
        out.U8(static_cast<uint8_t>(icon.Image.Height()));
        out.U8(16);  // colours
        out.U8(0);
        out.U16(1);  // planes
        out.U16(4);  // bits per pixel
        out.U32(size);
        out.U32(offset);
        offset += size;
    }
    // The pictures must follow in the same order as their entries, because the offsets were added
    // up that way.
    for (const IconImage& icon : images) {
        const uint32_t maskBytes = RowStride(icon.Mask.Width(), 1) * icon.Mask.Height();
        // An icon's header counts the colour image and the mask as one picture of twice the height.
        InfoHeader(out, icon.Image.Width(), icon.Image.Height() * 2,
                   PixelBytes(icon.Image) + maskBytes);
        Palette(out);
        Pixels4(out, icon.Image);
        MaskBits(out, icon.Mask);
    }
    return std::move(out.Bytes());
}

}  // namespace vz::art
