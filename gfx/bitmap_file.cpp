#include "gfx/bitmap_file.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <vector>

#include "base/exception.h"
#include "base/quoted_text.h"
#include "base/regular_file.h"

namespace gfx {
namespace {

// A picture's name as its messages show it: in quotes; and where they go to a terminal, not to
// the Windows error box, shortened and with its control characters escaped.
std::string ShownName(const std::string& name) {
#ifdef _WIN32
    return "\"" + name + "\"";
#else
    return vz::QuotedPath(name);
#endif
}

constexpr uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitfields = 3;
constexpr size_t kFileHeaderSize = 14;

// Little-endian reads that name the file when the bytes run out.
class Reader {
public:
    Reader(std::span<const uint8_t> bytes, const std::string& name) : bytes_(bytes), name_(name) {}

    uint32_t U8(size_t at) const { return Need(at, 1), bytes_[at]; }
    uint32_t U16(size_t at) const { return Need(at, 2), bytes_[at] | bytes_[at + 1] << 8; }
    uint32_t U32(size_t at) const { return Need(at, 4), U16(at) | U16(at + 2) << 16; }
    int32_t S32(size_t at) const { return static_cast<int32_t>(U32(at)); }
    size_t Size() const { return bytes_.size(); }
    void Need(size_t at, size_t count) const {
        if (at > bytes_.size() || count > bytes_.size() - at) Fail("is truncated");
    }
    [[noreturn]] void Fail(const std::string& what) const {
        throw vz::Exception("The picture " + ShownName(name_) + " " + what);
    }

private:
    std::span<const uint8_t> bytes_;
    const std::string& name_;
};

struct Header {
    int32_t width = 0;
    int32_t height = 0;  // positive; topDown says the row order
    bool topDown = false;
    uint32_t bitCount = 0;
    uint32_t compression = kRgb;
    std::array<uint32_t, 3> masks{};  // red, green, blue
    std::vector<Color> palette;
    size_t pixelOffset = 0;
};

// Turns a channel mask into the 0..255 value of that channel of a pixel.
uint32_t Channel(uint32_t pixel, uint32_t mask) {
    if (mask == 0) return 0;
    int shift = 0;
    while (((mask >> shift) & 1) == 0) ++shift;
    const uint32_t max = mask >> shift;
    return ((pixel & mask) >> shift) * 255 / max;
}

Color FromMasks(uint32_t pixel, const std::array<uint32_t, 3>& masks) {
    return Channel(pixel, masks[0]) | Channel(pixel, masks[1]) << 8 |
           Channel(pixel, masks[2]) << 16;
}

void ReadPalette(const Reader& in, Header& header, size_t at, size_t entrySize, uint32_t used) {
    if (header.bitCount > 8) return;
    const uint32_t full = 1u << header.bitCount;
    const uint32_t count = (used == 0 || used > full) ? full : used;
    in.Need(at, count * entrySize);
    header.palette.resize(full, 0);
    for (uint32_t i = 0; i < count; ++i) {
        const size_t entry = at + i * entrySize;
        header.palette[i] = in.U8(entry + 2) | in.U8(entry + 1) << 8 | in.U8(entry) << 16;
    }
}

void CheckSize(const Reader& in, int64_t width, int64_t height) {
    if (width <= 0 || height <= 0) in.Fail("has no pixels");
    if (width > kMaxPictureSide || height > kMaxPictureSide || width * height > kMaxPicturePixels) {
        in.Fail("is too large (" + std::to_string(width) + " x " + std::to_string(height) +
                " pixels)");
    }
}

Header ReadHeader(const Reader& in) {
    if (in.Size() < 2 || in.U8(0) != 'B' || in.U8(1) != 'M') in.Fail("is not a bitmap");
    Header header;
    header.pixelOffset = in.U32(10);
    const size_t infoSize = in.U32(kFileHeaderSize);
    const size_t info = kFileHeaderSize;
    if (infoSize == 12) {  // the old OS/2 header: 16-bit sizes, 3-byte palette entries
        header.width = static_cast<int32_t>(in.U16(info + 4));
        header.height = static_cast<int32_t>(in.U16(info + 6));
        header.bitCount = in.U16(info + 10);
        CheckSize(in, header.width, header.height);
        ReadPalette(in, header, info + infoSize, 3, 0);
    } else if (infoSize >= 40 && infoSize <= 1024) {
        const int64_t height = in.S32(info + 8);
        header.width = in.S32(info + 4);
        header.topDown = height < 0;
        CheckSize(in, header.width, height < 0 ? -height : height);
        header.height = static_cast<int32_t>(height < 0 ? -height : height);
        header.bitCount = in.U16(info + 14);
        header.compression = in.U32(info + 16);
        size_t after = info + infoSize;
        if (header.compression == kBitfields) {
            for (size_t i = 0; i < 3; ++i) header.masks[i] = in.U32(info + 40 + 4 * i);
            if (infoSize == 40) after += 12;
        }
        ReadPalette(in, header, after, 4, in.U32(info + 32));
    } else {
        in.Fail("is not a bitmap");
    }
    const uint32_t bits = header.bitCount;
    const bool rgbOk =
        bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
    const bool supported = (header.compression == kRgb && rgbOk) ||
                           (header.compression == kRle8 && bits == 8) ||
                           (header.compression == kRle4 && bits == 4) ||
                           (header.compression == kBitfields && (bits == 16 || bits == 32));
    if (!supported) {
        in.Fail("uses an unsupported format (" + std::to_string(bits) + " bits per pixel, " +
                "compression " + std::to_string(header.compression) + ")");
    }
    if (header.compression == kRgb && bits == 16) header.masks = {0x7C00, 0x03E0, 0x001F};
    if (header.compression == kRgb && bits == 32) header.masks = {0xFF0000, 0x00FF00, 0x0000FF};
    return header;
}

Color PaletteColor(const Header& header, uint32_t index) {
    return index < header.palette.size() ? header.palette[index] : 0;
}

// Row y of the file (in file order) is picture row ImageRow(y).
int32_t ImageRow(const Header& header, int32_t fileRow) {
    return header.topDown ? fileRow : header.height - 1 - fileRow;
}

// Bytes of one uncompressed row, padded to 32 bits.
size_t Stride(const Header& header) {
    return ((static_cast<size_t>(header.width) * header.bitCount + 31) / 32) * 4;
}

void DecodeUncompressed(const Reader& in, const Header& header, Image& image) {
    const size_t stride = Stride(header);
    for (int32_t fileRow = 0; fileRow < header.height; ++fileRow) {
        const size_t row = header.pixelOffset + stride * fileRow;
        Color* out = &image.Pixels[static_cast<size_t>(ImageRow(header, fileRow)) * header.width];
        for (int32_t x = 0; x < header.width; ++x) {
            switch (header.bitCount) {
                case 1:
                case 4:
                case 8: {
                    const size_t bit = static_cast<size_t>(x) * header.bitCount;
                    const uint32_t byte = in.U8(row + bit / 8);
                    const uint32_t shift = 8 - header.bitCount - bit % 8;
                    out[x] = PaletteColor(header, (byte >> shift) & ((1u << header.bitCount) - 1));
                    break;
                }
                case 16:
                    out[x] = FromMasks(in.U16(row + 2 * x), header.masks);
                    break;
                case 24:
                    out[x] = in.U8(row + 3 * x + 2) | in.U8(row + 3 * x + 1) << 8 |
                             in.U8(row + 3 * x) << 16;
                    break;
                default:
                    out[x] = FromMasks(in.U32(row + 4 * x), header.masks);
                    break;
            }
        }
    }
}

// Run-length coded rows (8 or 4 bits per pixel). Pixels the codes skip stay black; pixels
// placed outside the picture are dropped. The column stops at the row's end however many runs
// and deltas follow, so no count in the file can carry it past the picture or make it wrap.
void DecodeRunLength(const Reader& in, const Header& header, Image& image) {
    const bool four = header.compression == kRle4;
    int32_t x = 0, fileRow = 0;
    // Places count pixels from x on, colour i being indexAt(i); those past the row are dropped.
    auto place = [&](uint32_t count, auto indexAt) {
        const uint32_t placed = std::min(count, static_cast<uint32_t>(header.width - x));
        if (placed == 0) return;
        Color* out =
            &image.Pixels[static_cast<size_t>(ImageRow(header, fileRow)) * header.width + x];
        for (uint32_t i = 0; i < placed; ++i) out[i] = PaletteColor(header, indexAt(i));
        x += static_cast<int32_t>(placed);
    };
    size_t at = header.pixelOffset;
    while (fileRow < header.height) {
        if (at >= in.Size()) in.Fail("is truncated");
        const uint32_t count = in.U8(at), value = in.U8(at + 1);
        at += 2;
        if (count > 0) {
            place(count,
                  [&](uint32_t i) { return four ? (i % 2 ? value & 15 : value >> 4) : value; });
        } else if (value == 0) {
            x = 0;
            ++fileRow;
        } else if (value == 1) {
            return;
        } else if (value == 2) {
            x = std::min(x + static_cast<int32_t>(in.U8(at)), header.width);
            fileRow += static_cast<int32_t>(in.U8(at + 1));
            at += 2;
        } else {
            const size_t bytes = four ? (value + 1) / 2 : value;
            in.Need(at, bytes);
            place(value, [&](uint32_t i) {
                const uint32_t byte = in.U8(at + (four ? i / 2 : i));
                return four ? (i % 2 ? byte & 15 : byte >> 4) : byte;
            });
            at += (bytes + 1) & ~size_t{1};  // absolute runs are padded to 16 bits
        }
    }
}

// Uncompressed pixels must all be in the file before the picture is allocated, so a short
// file with a large header costs nothing. Run-length data may legitimately describe a large
// picture in few bytes; there the size limit alone bounds the allocation.
void CheckPixelsPresent(const Reader& in, const Header& header) {
    if (header.pixelOffset >= in.Size()) in.Fail("is truncated");
    if (header.compression == kRle8 || header.compression == kRle4) return;
    in.Need(header.pixelOffset, Stride(header) * header.height);
}

}  // namespace

Image DecodeBitmap(std::span<const uint8_t> bytes, const std::string& nameForErrors) {
    const Reader in(bytes, nameForErrors);
    const Header header = ReadHeader(in);
    CheckPixelsPresent(in, header);
    Image image{header.width, header.height,
                std::vector<Color>(static_cast<size_t>(header.width) * header.height, 0)};
    if (header.compression == kRle8 || header.compression == kRle4) {
        DecodeRunLength(in, header, image);
    } else {
        DecodeUncompressed(in, header, image);
    }
    return image;
}

Image LoadBitmapFile(const std::string& path) {
    // Header, palette and pixels of the largest picture accepted, at 32 bits per pixel.
    const vz::RegularFile file =
        vz::ReadRegularFile(std::filesystem::path(std::u8string(path.begin(), path.end())),
                            kMaxPicturePixels * 4 + 4096);
    switch (file.Problem) {
        case vz::RegularFile::Fault::None:
            break;
        case vz::RegularFile::Fault::Missing:
        case vz::RegularFile::Fault::Unreadable:
            throw vz::Exception("Cannot open the picture file " + ShownName(path));
        case vz::RegularFile::Fault::TooLarge:
            throw vz::Exception("The picture " + ShownName(path) + " is too large");
        case vz::RegularFile::Fault::NotRegular:
            throw vz::Exception("The picture " + ShownName(path) + " " + file.Reason);
    }
    const auto* bytes = reinterpret_cast<const uint8_t*>(file.Bytes.data());
    return DecodeBitmap({bytes, file.Bytes.size()}, path);
}

}  // namespace gfx
