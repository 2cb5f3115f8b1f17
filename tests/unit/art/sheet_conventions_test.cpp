// The built-in pictures follow the sheet conventions: image frames on pure black outside the
// silhouette, masks pure black on pure white, and the colours the scene and dialog expect.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "gfx/bitmap_file.h"

namespace {

constexpr gfx::Color kBlack = 0x000000;
constexpr gfx::Color kWhite = 0xFFFFFF;
constexpr gfx::Color kMaroon = 0x000080;
constexpr gfx::Color kGreen = 0x008000;
constexpr gfx::Color kOlive = 0x008080;
constexpr gfx::Color kTeal = 0x808000;
constexpr gfx::Color kSilver = 0xC0C0C0;
constexpr gfx::Color kGrey = 0x808080;
constexpr gfx::Color kRed = 0x0000FF;
constexpr gfx::Color kLime = 0x00FF00;
constexpr gfx::Color kYellow = 0x00FFFF;
constexpr gfx::Color kBlue = 0xFF0000;
constexpr gfx::Color kFuchsia = 0xFF00FF;
constexpr gfx::Color kAqua = 0xFFFF00;

gfx::Image Load(const std::string& name) {
    return gfx::LoadBitmapFile(std::string(VZ_SOURCE_DIR) + "/resources/" + name);
}

struct Frame {
    int32_t ImageX, MaskX, Width, Height;
};

std::set<gfx::Color> ColoursIn(const gfx::Image& image, int32_t left, int32_t width) {
    std::set<gfx::Color> colours;
    for (int32_t y = 0; y < image.Height; ++y) {
        for (int32_t x = left; x < left + width; ++x) colours.insert(image.At(x, y));
    }
    return colours;
}

int32_t MaskArea(const gfx::Image& sheet, const Frame& f) {
    int32_t area = 0;
    for (int32_t y = 0; y < f.Height; ++y) {
        for (int32_t x = 0; x < f.Width; ++x) area += sheet.At(f.MaskX + x, y) == kBlack;
    }
    return area;
}

// The mask is only black and white, and the image is black wherever the mask is white, so
// DrawCell leaves the ground untouched there and shows the image inside the silhouette.
void ExpectFrameConventions(const gfx::Image& sheet, const Frame& f) {
    int32_t strayImage = 0;
    int32_t greyMask = 0;
    for (int32_t y = 0; y < f.Height; ++y) {
        for (int32_t x = 0; x < f.Width; ++x) {
            const gfx::Color mask = sheet.At(f.MaskX + x, y);
            greyMask += mask != kBlack && mask != kWhite;
            strayImage += mask == kWhite && sheet.At(f.ImageX + x, y) != kBlack;
        }
    }
    EXPECT_EQ(greyMask, 0) << "mask pixels neither black nor white";
    EXPECT_EQ(strayImage, 0) << "image pixels outside the silhouette that are not black";
    // A silhouette that fills a fair part of the frame, and not the whole of it.
    const int32_t area = MaskArea(sheet, f);
    EXPECT_GT(area, f.Width * f.Height / 5);
    EXPECT_LT(area, f.Width * f.Height * 9 / 10);
}

void ExpectColumnBlack(const gfx::Image& sheet, int32_t x) {
    for (int32_t y = 0; y < sheet.Height; ++y) ASSERT_EQ(sheet.At(x, y), kBlack) << "row " << y;
}

void ExpectContains(const std::set<gfx::Color>& colours, std::vector<gfx::Color> wanted) {
    for (gfx::Color c : wanted) EXPECT_TRUE(colours.contains(c)) << std::hex << "colour " << c;
}

TEST(SheetConventions, SmallPlaneSheetHasFourImagesOverTwoMasks) {
    const gfx::Image sheet = Load("plane.bmp");
    ASSERT_EQ(sheet.Width, 367);
    ASSERT_EQ(sheet.Height, 71);
    const Frame frames[] = {
        {0, 244, 61, 71}, {61, 305, 61, 71}, {122, 244, 61, 71}, {183, 305, 61, 71}};
    for (const Frame& f : frames) {
        SCOPED_TRACE(f.ImageX);
        ExpectFrameConventions(sheet, f);
    }
    ExpectColumnBlack(sheet, 366);
    ExpectContains(ColoursIn(sheet, 0, 122), {kBlue, kAqua, kOlive});
    ExpectContains(ColoursIn(sheet, 122, 122), {kFuchsia, kAqua, kOlive});
    EXPECT_FALSE(ColoursIn(sheet, 0, 122).contains(kFuchsia));
    EXPECT_FALSE(ColoursIn(sheet, 122, 122).contains(kBlue));
}

// The two propeller positions share the airframe: their masks differ only up at the
// propellers, so a plane does not flicker as its cells alternate.
TEST(SheetConventions, PlaneMasksDifferOnlyInThePropellers) {
    const gfx::Image sheet = Load("plane.bmp");
    int32_t differ = 0;
    int32_t lowest = 0;
    for (int32_t y = 0; y < 71; ++y) {
        for (int32_t x = 0; x < 61; ++x) {
            if (sheet.At(244 + x, y) != sheet.At(305 + x, y)) {
                ++differ;
                lowest = std::max(lowest, y);
            }
        }
    }
    EXPECT_GT(differ, 10);
    EXPECT_LT(lowest, 71 / 3) << "the masks differ below the propellers";
}

TEST(SheetConventions, HalvesAndQuartersSheets) {
    struct Case {
        const char* Name;
        int32_t Width, Height;
        std::vector<Frame> Frames;
        std::vector<gfx::Color> Colours;
    };
    const Case cases[] = {
        {"kumo.bmp", 163, 105, {{0, 81, 81, 105}}, {kWhite, kSilver, kGrey}},
        {"wood.bmp", 150, 75, {{0, 75, 75, 75}}, {kGreen, kLime, kMaroon}},
        {"bigplane.bmp",
         600,
         142,
         {{0, 300, 150, 142}, {150, 450, 150, 142}},
         {kYellow, kAqua, kOlive}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const gfx::Image sheet = Load(c.Name);
        ASSERT_EQ(sheet.Width, c.Width);
        ASSERT_EQ(sheet.Height, c.Height);
        for (const Frame& f : c.Frames) ExpectFrameConventions(sheet, f);
        ExpectContains(ColoursIn(sheet, 0, c.Frames[0].Width), c.Colours);
    }
    ExpectColumnBlack(Load("kumo.bmp"), 162);
}

TEST(SheetConventions, TileIsTealWithDarkRedOvalsAndGreenSpots) {
    const gfx::Image tile = Load("tile.bmp");
    ASSERT_EQ(tile.Width, 200);
    ASSERT_EQ(tile.Height, 200);
    EXPECT_EQ(ColoursIn(tile, 0, 200), (std::set<gfx::Color>{kTeal, kMaroon, kGreen}));
    EXPECT_EQ(tile.At(0, 0), kTeal);
    EXPECT_EQ(tile.At(199, 199), kTeal);
    // The tile is repeated edge to edge, so its border is plain teal.
    for (int32_t i = 0; i < 200; ++i) {
        ASSERT_EQ(tile.At(i, 0), kTeal);
        ASSERT_EQ(tile.At(0, i), kTeal);
        ASSERT_EQ(tile.At(i, 199), kTeal);
        ASSERT_EQ(tile.At(199, i), kTeal);
    }
}

TEST(SheetConventions, DialogPictureIsAGreenPlaneWithABlueCockpit) {
    const gfx::Image picture = Load("plane_picture.bmp");
    ASSERT_EQ(picture.Width, 61);
    ASSERT_EQ(picture.Height, 71);
    ExpectContains(ColoursIn(picture, 0, 61), {kLime, kGreen, kBlue});
    EXPECT_FALSE(ColoursIn(picture, 0, 61).contains(kAqua));
}

TEST(SheetConventions, GlyphsHaveANormalAndADisabledHalf) {
    struct Case {
        const char* Name;
        gfx::Color Face;
    };
    for (const Case& c : {Case{"ok_glyph.bmp", kLime}, Case{"cancel_glyph.bmp", kRed}}) {
        SCOPED_TRACE(c.Name);
        const gfx::Image glyph = Load(c.Name);
        ASSERT_EQ(glyph.Width, 36);
        ASSERT_EQ(glyph.Height, 18);
        const std::set<gfx::Color> normal = ColoursIn(glyph, 0, 18);
        const std::set<gfx::Color> disabled = ColoursIn(glyph, 18, 18);
        // The button takes the bottom-left colour as transparent, in each half.
        EXPECT_EQ(glyph.At(0, 17), kOlive);
        EXPECT_EQ(glyph.At(18, 17), kOlive);
        ExpectContains(normal, {c.Face});
        EXPECT_EQ(disabled, (std::set<gfx::Color>{kOlive, kGrey, kWhite}));
    }
}

}  // namespace
