#include "gfx/bitmap_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "base/exception.h"
#include "base/quoted_text.h"

namespace gfx {
namespace {

using testing::HasSubstr;

constexpr Color kRed = 0x0000FF, kLime = 0x00FF00, kBlue = 0xFF0000, kOlive = 0x008080;
constexpr Color kWhite = 0xFFFFFF;

std::string Fixture(const char* name) { return std::string(VZ_FIXTURES_DIR) + "/" + name; }

// The 7 x 3 picture the fixtures were made from by an independent encoder (ImageMagick):
// black, with red, lime, blue at (0..2, 0), olive at (3, 1) and white at (6, 2).
Image FixturePicture() {
    Image image{7, 3, std::vector<Color>(21, 0)};
    image.Pixels[0] = kRed;
    image.Pixels[1] = kLime;
    image.Pixels[2] = kBlue;
    image.Pixels[7 + 3] = kOlive;
    image.Pixels[14 + 6] = kWhite;
    return image;
}

class FixtureFormats : public testing::TestWithParam<const char*> {};

TEST_P(FixtureFormats, DecodeToTheSourcePicture) {
    const Image image = LoadBitmapFile(Fixture(GetParam()));
    const Image expected = FixturePicture();
    EXPECT_EQ(image.Width, expected.Width);
    EXPECT_EQ(image.Height, expected.Height);
    EXPECT_EQ(image.Pixels, expected.Pixels);
}

INSTANTIATE_TEST_SUITE_P(Bitmaps, FixtureFormats,
                         testing::Values("bmp_7x3_rgb24.bmp", "bmp_7x3_pal4.bmp",
                                         "bmp_7x3_rle8.bmp", "bmp_7x3_bitfields32.bmp"));

TEST(BitmapFile, DecodesOneBitPerPixel) {
    // The monochrome fixture keeps lime (1, 0) and white (6, 2) as white, all else black.
    const Image image = LoadBitmapFile(Fixture("bmp_7x3_mono1.bmp"));
    std::vector<Color> expected(21, 0);
    expected[1] = kWhite;
    expected[20] = kWhite;
    EXPECT_EQ(image.Pixels, expected);
}

// Builds a bitmap file around an info header of the given fields.
struct BmpLayout {
    int32_t width = 0;
    int32_t height = 0;
    uint16_t bitCount = 0;
    uint32_t compression = 0;
    std::vector<uint32_t> masks;    // written after a 40-byte header for BI_BITFIELDS
    std::vector<uint32_t> palette;  // 0x00RRGGBB entries
    std::vector<uint8_t> pixels;
};

void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(v & 0xFF);
    out.push_back(v >> 8 & 0xFF);
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

std::vector<uint8_t> MakeBmp(const BmpLayout& layout) {
    std::vector<uint8_t> out{'B', 'M'};
    const uint32_t offset = 14 + 40 + 4 * (layout.masks.size() + layout.palette.size());
    Put32(out, offset + layout.pixels.size());
    Put32(out, 0);
    Put32(out, offset);
    Put32(out, 40);
    Put32(out, layout.width);
    Put32(out, layout.height);
    Put16(out, 1);
    Put16(out, layout.bitCount);
    Put32(out, layout.compression);
    for (int i = 0; i < 3; ++i) Put32(out, 0);
    Put32(out, layout.palette.size());
    Put32(out, 0);
    for (uint32_t m : layout.masks) Put32(out, m);
    for (uint32_t c : layout.palette) Put32(out, c);
    out.insert(out.end(), layout.pixels.begin(), layout.pixels.end());
    return out;
}

struct BuiltCase {
    const char* name;
    BmpLayout layout;
    std::vector<Color> expected;  // top-down
};

class BuiltFormats : public testing::TestWithParam<BuiltCase> {};

TEST_P(BuiltFormats, Decode) {
    const BuiltCase& c = GetParam();
    const Image image = DecodeBitmap(MakeBmp(c.layout), c.name);
    EXPECT_EQ(image.Width, c.layout.width);
    EXPECT_EQ(image.Height, c.layout.height < 0 ? -c.layout.height : c.layout.height);
    EXPECT_EQ(image.Pixels, c.expected);
}

const std::vector<uint32_t> kPalette{0x000000, 0xFF0000, 0x00FF00, 0x0000FF};

INSTANTIATE_TEST_SUITE_P(
    Bitmaps, BuiltFormats,
    testing::Values(
        // 8 bits, top-down rows (negative height), rows padded to 4 bytes.
        BuiltCase{"topDown8",
                  {2, -2, 8, 0, {}, kPalette, {1, 2, 0, 0, 3, 0, 0, 0}},
                  {kRed, kLime, kBlue, 0}},
        // 8 bits, bottom-up: the first row in the file is the bottom one.
        BuiltCase{"bottomUp8",
                  {2, 2, 8, 0, {}, kPalette, {1, 2, 0, 0, 3, 0, 0, 0}},
                  {kBlue, 0, kRed, kLime}},
        // 16 bits without masks: 5-5-5.
        BuiltCase{"rgb555", {2, 1, 16, 0, {}, {}, {0x00, 0x7C, 0x1F, 0x00}}, {kRed, kBlue}},
        // 16 bits with 5-6-5 masks.
        BuiltCase{"bitfields565",
                  {2, 1, 16, 3, {0xF800, 0x07E0, 0x001F}, {}, {0xE0, 0x07, 0x1F, 0x00}},
                  {kLime, kBlue}},
        // RLE4: a run of 3 alternating 1/2, end of line, an absolute run 3,1,2 (padded), end.
        BuiltCase{"rle4",
                  {3, 2, 4, 2, {}, kPalette, {3, 0x12, 0, 0, 0, 3, 0x31, 0x20, 0, 1}},
                  {kBlue, kRed, kLime, kRed, kLime, kRed}},
        // RLE8 with a delta that skips a pixel (left black) and a run cut at the right edge.
        BuiltCase{"rle8Delta",
                  {3, 1, 8, 1, {}, kPalette, {1, 3, 0, 2, 1, 0, 5, 2, 0, 1}},
                  {kBlue, 0, kLime}},
        // 4 bits with a short palette: indexes beyond it are black.
        BuiltCase{"shortPalette4", {2, 1, 4, 0, {}, {0xFFFFFF}, {0x0F, 0, 0, 0}}, {kWhite, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BitmapFile, DecodesTheOldCoreHeader) {
    std::vector<uint8_t> bmp{'B', 'M'};
    Put32(bmp, 0);
    Put32(bmp, 0);
    Put32(bmp, 14 + 12);
    Put32(bmp, 12);
    Put16(bmp, 1);
    Put16(bmp, 1);
    Put16(bmp, 1);
    Put16(bmp, 24);
    bmp.insert(bmp.end(), {0x01, 0x02, 0x03, 0});
    const Image image = DecodeBitmap(bmp, "core");
    EXPECT_EQ(image.Pixels, std::vector<Color>{0x010203});
}

struct ErrorCase {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* message;
};

std::vector<uint8_t> Truncated(std::vector<uint8_t> bytes, size_t keep) {
    bytes.resize(keep);
    return bytes;
}

class DecodeErrors : public testing::TestWithParam<ErrorCase> {};

TEST_P(DecodeErrors, NameTheFileAndTheFault) {
    const ErrorCase& c = GetParam();
    try {
        DecodeBitmap(c.bytes, "sheet.bmp");
        FAIL() << "no error";
    } catch (const vz::Exception& e) {
        EXPECT_THAT(e.what(), HasSubstr("\"sheet.bmp\""));
        EXPECT_THAT(e.what(), HasSubstr(c.message));
    }
}

const BmpLayout kSmall{2, 2, 8, 0, {}, kPalette, {1, 2, 0, 0, 3, 0, 0, 0}};

BmpLayout Sized(int32_t width, int32_t height, uint16_t bits = 8, uint32_t compression = 0) {
    return BmpLayout{width, height, bits, compression, {}, kPalette, {0, 0, 0, 0}};
}

INSTANTIATE_TEST_SUITE_P(
    Bitmaps, DecodeErrors,
    testing::Values(
        ErrorCase{"empty", {}, "is not a bitmap"},
        ErrorCase{"png", {0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0, 0, 13}, "is not a bitmap"},
        ErrorCase{"headerCut", Truncated(MakeBmp(kSmall), 20), "is truncated"},
        ErrorCase{"pixelsCut", Truncated(MakeBmp(kSmall), MakeBmp(kSmall).size() - 1),
                  "is truncated"},
        ErrorCase{"rleWithoutEnd", MakeBmp({2, 2, 8, 1, {}, kPalette, {2, 1, 0, 0}}),
                  "is truncated"},
        ErrorCase{"tooWide", MakeBmp(Sized(16385, 1)), "is too large"},
        ErrorCase{"tooTall", MakeBmp(Sized(1, -16385)), "is too large"},
        ErrorCase{"tooManyPixels", MakeBmp(Sized(16384, 16384)), "is too large"},
        ErrorCase{"zeroWidth", MakeBmp(Sized(0, 5)), "has no pixels"},
        ErrorCase{"twoBits", MakeBmp(Sized(1, 1, 2)), "unsupported"},
        ErrorCase{"jpegInside", MakeBmp(Sized(1, 1, 24, 4)), "unsupported"}),
    [](const auto& info) { return std::string(info.param.name); });

// Runs and deltas that carry the column far past the row's end. A column counted on without
// bound wraps negative after 8,421,505 steps of 255 and then writes outside the picture (a few
// steps more reach unmapped memory even on a 64-bit build); here every such pixel must be
// dropped. Each file is about 17 MB, so they are built, not stored.
struct LongRowCase {
    const char* name;
    int32_t width, height;
    uint16_t bitCount;
    uint32_t compression;
    std::vector<uint8_t> head;      // once, at the start of the first row in the file
    std::vector<uint8_t> repeated;  // kLongRowRepeats times after it
    std::vector<uint8_t> tail;      // once, at the end
    std::vector<Color> expected;    // top-down
};

constexpr size_t kLongRowRepeats = 8421600;

class LongRows : public testing::TestWithParam<LongRowCase> {};

TEST_P(LongRows, DropEveryPixelPastTheRow) {
    const LongRowCase& c = GetParam();
    BmpLayout layout{c.width, c.height, c.bitCount, c.compression, {}, kPalette, c.head};
    // The repeats are laid down by doubling what is already there, so that even an unoptimised
    // build makes the file in a few copies.
    const size_t start = layout.pixels.size(), length = c.repeated.size() * kLongRowRepeats;
    layout.pixels.resize(start + length);
    std::copy(c.repeated.begin(), c.repeated.end(), layout.pixels.begin() + start);
    for (size_t done = c.repeated.size(); done < length; done *= 2) {
        const size_t more = std::min(done, length - done);
        std::memcpy(&layout.pixels[start + done], &layout.pixels[start], more);
    }
    layout.pixels.insert(layout.pixels.end(), c.tail.begin(), c.tail.end());
    const Image image = DecodeBitmap(MakeBmp(layout), c.name);
    EXPECT_EQ(image.Width, c.width);
    EXPECT_EQ(image.Height, c.height);
    EXPECT_EQ(image.Pixels, c.expected);
}

const std::vector<uint8_t> kEnd{0, 1}, kDeltaRight{0, 2, 0xFF, 0};

INSTANTIATE_TEST_SUITE_P(
    Bitmaps, LongRows,
    testing::Values(
        LongRowCase{"rle8Runs", 1, 1, 8, 1, {}, {0xFF, 1}, kEnd, {kRed}},
        LongRowCase{"rle8Deltas", 1, 1, 8, 1, {1, 2}, kDeltaRight, {0xFF, 1, 0, 1}, {kLime}},
        LongRowCase{"rle4Runs", 1, 1, 4, 2, {}, {0xFF, 0x11}, kEnd, {kRed}},
        LongRowCase{"rle4Deltas", 1, 1, 4, 2, {1, 0x20}, kDeltaRight, {0xFF, 0x11, 0, 1}, {kLime}},
        // Bottom-up: the long first row in the file is the bottom one; the row after it is
        // still placed where it belongs.
        LongRowCase{"rle8NextRow",
                    2,
                    2,
                    8,
                    1,
                    {},
                    {0xFF, 1},
                    {0, 0, 2, 2, 0, 1},
                    {kLime, kLime, kRed, kRed}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BitmapFile, MissingFileNamesThePath) {
    const std::string path = Fixture("bmp_no_such_file.bmp");
    try {
        LoadBitmapFile(path);
        FAIL() << "no error";
    } catch (const vz::Exception& e) {
        EXPECT_THAT(e.what(), HasSubstr("Cannot open"));
        EXPECT_THAT(e.what(), HasSubstr(vz::QuotedPath(path)));
    }
}

// A picture is read from a regular file only: a FIFO would hold the set-up for ever, a device
// would be read without end, and a directory is no picture of any size.
// On a terminal a name shows shortened, with its control characters escaped.
TEST(BitmapFile, NamesAreQuotedSafely) {
    const std::string name = std::string(100, 'd') + "/a\rb.bmp";
    try {
        LoadBitmapFile(name);
        FAIL() << "no error";
    } catch (const vz::Exception& e) {
        EXPECT_EQ(e.Message(),
                  "Cannot open the picture file ...\"" + std::string(52, 'd') + "/a\\rb.bmp\"");
    }
    try {
        DecodeBitmap({}, "sheet\x1b[2J.bmp");
        FAIL() << "no error";
    } catch (const vz::Exception& e) {
        EXPECT_EQ(e.Message(), "The picture \"sheet\\x1b[2J.bmp\" is not a bitmap");
    }
}

TEST(BitmapFile, OnlyARegularFileIsRead) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("vz-bitmap-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string fifo = (folder / "fifo.bmp").string();
    const std::string device = (folder / "zero.bmp").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", device);
    const std::pair<std::string, std::string> cases[] = {
        {fifo, "The picture \"" + fifo + "\" is a FIFO"},
        {device, "The picture \"" + device + "\" is a character device"},
        {folder.string(), "The picture \"" + folder.string() + "\" is a directory"},
    };
    for (const auto& [path, message] : cases) {
        try {
            LoadBitmapFile(path);
            ADD_FAILURE() << "read " << path;
        } catch (const vz::Exception& e) {
            EXPECT_EQ(e.Message(), message);
        }
    }
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace gfx
