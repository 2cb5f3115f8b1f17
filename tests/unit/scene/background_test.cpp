/*
 * Checks how a FlightScene prepares and scrolls its ground, by reading the pixels and the copies
 * recorded on its in-memory canvases. The ground and tree tests build a scene from settings and a
 * TestWorld, which supplies files and screen size, then follow the set-up order: CreateBitmaps,
 * BuildBackground, SetupTrees, or SetUp for the whole. The tiled ground is compared with a plain
 * reference tiling kept here. The scroll tests need no built ground: they call AdvanceScroll or
 * set ScrollPos by hand.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "base/exception.h"
#include "gfx/memory_canvas.h"
#include "scene/flight_scene.h"
#include "scene_test_support.h"

namespace scene {
namespace {

using namespace scene::testing;

// Fills has to be off because a fill takes precedence over a tile, which would then not be
// painted.
settings::SaverSettings TileOnly() {
    settings::SaverSettings s = AllOn();
    s.Fills = false;
    s.Bitmap = true;
    s.Wood = false;
    return s;
}

// A tile whose every pixel has its own colour, so a pixel from a wrong place shows.
gfx::Image NumberedTile(int32_t width, int32_t height) {
    gfx::Image tile{width, height, std::vector<gfx::Color>(static_cast<size_t>(width) * height)};
    for (size_t i = 0; i < tile.Pixels.size(); ++i) tile.Pixels[i] = 0x00102030 + i * 7;
    return tile;
}

// The ground as the straightforward tiling makes it: the tile copied at every multiple of its
// size, column by column, both bounds inclusive.
gfx::MemoryCanvas StraightforwardTiling(const gfx::Image& picture, int32_t w, int32_t h) {
    // The inclusive bounds cost nothing in the result: on an 800 wide screen with a 200 wide tile,
    // the last column starts at 800 and is clipped away entirely.
    gfx::MemoryCanvas ground(w, h), tile(picture);
    const int32_t tw = picture.Width, th = picture.Height;
    for (int32_t x = 0; x <= w; x += tw) {
        for (int32_t y = 0; y <= h; y += th)
            ground.CopyRect({x, y, x + tw, y + th}, tile, {0, 0, tw, th});
    }
    return ground;
}

struct TileCase {
    int32_t screenWidth, screenHeight, tileWidth, tileHeight;
};

class Tiling : public ::testing::TestWithParam<TileCase> {};

TEST_P(Tiling, GivesTheStraightforwardTilingsPixelsInLogarithmicallyManyCopies) {
    const TileCase& c = GetParam();
    TestWorld world{c.screenWidth, c.screenHeight};
    world.Files["tile.bmp"] = NumberedTile(c.tileWidth, c.tileHeight);
    settings::SaverSettings s = TileOnly();
    s.LBitmap = "tile.bmp";
    FlightScene scene(s, world.Platform(), SyntheticPictures());
    scene.CreateBitmaps();
    scene.BuildBackground();

    const auto& ground = Recorded(*scene.BackBitmap);
    const gfx::MemoryCanvas expected =
        StraightforwardTiling(world.Files["tile.bmp"], c.screenWidth, c.screenHeight);
    ASSERT_TRUE(std::ranges::equal(ground.Pixels().Pixels(), expected.Pixels()));

    // The first copy has to bring the tile itself to the top left corner; the limit below leaves
    // room for just this one copy plus the doublings.
    ASSERT_FALSE(ground.Copies.empty());
    EXPECT_EQ(ground.Copies[0].Source, scene.Image1.get());
    EXPECT_EQ(ground.Copies[0].Dest.Left, 0);
    EXPECT_EQ(ground.Copies[0].Dest.Top, 0);
    // Doubling the covered length reaches the screen size in ceil(log2(screen / tile)) copies. For
    // 1024 x 768 with a 200 x 200 tile that is 3 + 2, so at most 6 copies, where the reference
    // tiling makes 6 x 4 = 24. A tile at least as large as the screen needs no doubling.
    const auto doublings = [](int32_t screen, int32_t tile) {
        return screen > tile ? std::ceil(std::log2(static_cast<double>(screen) / tile)) : 0.0;
    };
    EXPECT_LE(ground.Copies.size(),
              1 + doublings(c.screenWidth, c.tileWidth) + doublings(c.screenHeight, c.tileHeight));
    for (const auto& copy : ground.Copies) EXPECT_EQ(copy.Op, gfx::kSrcCopy);
}

INSTANTIATE_TEST_SUITE_P(
    Tiles, Tiling,
    ::testing::Values(TileCase{1024, 768, 200, 200},  // the built-in tile's size
                      TileCase{800, 600, 200, 200},   // a screen that is a multiple of it
                      TileCase{1024, 768, 256, 256}, TileCase{640, 480, 1, 1},
                      TileCase{640, 480, 1, 37}, TileCase{640, 480, 29, 1},
                      TileCase{1023, 767, 7, 5}, TileCase{3840, 2160, 13, 11},
                      TileCase{300, 200, 301, 450}, TileCase{1, 1, 1, 1}, TileCase{37, 23, 36, 24}),
    [](const auto& info) {
        // GoogleTest allows just letters, digits and underscores in these names, and they must be
        // unique, so the sizes are joined by words.
        const TileCase& c = info.param;
        return "screen" + std::to_string(c.screenWidth) + "x" + std::to_string(c.screenHeight) +
               "tile" + std::to_string(c.tileWidth) + "x" + std::to_string(c.tileHeight);
    });

TEST(BuildBackground, TheFirstKindSwitchedOnDecides) {
    struct Case {
        bool desktop, fills, bitmap;
        gfx::Color corner;  // BackBitmap at (0, 0)
        int32_t grabs;
    };
    // Desktop beats fills and a tile whose file is missing (it is not even loaded); fills beat
    // the tile; the built-in tile without a file; nothing on leaves white.
    for (const Case& c :
         {Case{true, true, true, 0x00ABCDEF, 1}, Case{false, true, true, 0x00406080, 0},
          Case{false, false, true, 0x00808000, 0}, Case{false, false, false, 0x00FFFFFF, 0}}) {
        TestWorld world;
        settings::SaverSettings s = AllOn();
        s.Desktop = c.desktop;
        s.Fills = c.fills;
        s.Bitmap = c.bitmap;
        s.Wood = false;
        if (c.desktop) s.LBitmap = "missing.bmp";
        FlightScene scene(s, world.Platform(), SyntheticPictures());
        scene.CreateBitmaps();
        scene.BuildBackground();
        const auto& back = Recorded(*scene.BackBitmap).Pixels();
        EXPECT_EQ(back.Pixel(0, 0), c.corner);
        // The opposite corner shows that the chosen ground reaches the whole screen and not just
        // its first tile.
        EXPECT_EQ(back.Pixel(1023, 767), c.bitmap && !c.fills ? 0x00808000u : c.corner);
        EXPECT_EQ(world.Grabs, c.grabs);
        EXPECT_TRUE(world.Loaded.empty());
    }
}

TEST(BuildBackground, AReplacedTileSetsTheStepAndAFailedOneLeavesWhite) {
    TestWorld world{500, 300};
    // 300 x 120 differs from the built-in 200 x 200 in both directions. If the step down stayed at
    // 200, rows 120 to 199 would remain white and fail the pixel check.
    world.Files["tile.bmp"] = PlainPicture(300, 120, 0x00010203);
    settings::SaverSettings s = TileOnly();
    s.LBitmap = "tile.bmp";
    FlightScene scene(s, world.Platform(), SyntheticPictures());
    scene.CreateBitmaps();
    scene.BuildBackground();
    const auto& ground = Recorded(*scene.BackBitmap).Pixels();
    EXPECT_EQ(scene.Image1->Width(), 300);
    EXPECT_EQ(scene.Image1->Height(), 120);
    for (gfx::Color c : ground.Pixels()) ASSERT_EQ(c, 0x00010203u);

    s.LBitmap = "gone.bmp";
    FlightScene failed(s, world.Platform(), SyntheticPictures());
    // CreateBitmaps alone has to leave BackBitmap white, because BuildBackground throws on the
    // missing file before it has painted anything.
    failed.CreateBitmaps();
    EXPECT_THROW(failed.BuildBackground(), vz::Exception);
    for (gfx::Color c : Recorded(*failed.BackBitmap).Pixels().Pixels()) ASSERT_EQ(c, 0x00FFFFFFu);
}

TEST(SetupTrees, PlacesTreesFromTheSequenceMinusTheWholeSheet) {
    TestWorld world;
    FlightScene scene(AllOn(), world.Platform(), SyntheticPictures());
    scene.SetUp();
    // Draws 18382, 27381, 8621, 85 on 1024 x 768 with the 150 x 75 sheet.
    EXPECT_EQ(scene.Trees[0].X, 18382 % 1024 - 150);
    EXPECT_EQ(scene.Trees[0].Y, 27381 % 768 - 75);
    EXPECT_EQ(scene.Trees[1].X, 8621 % 1024 - 150);
    EXPECT_EQ(scene.Trees[1].Y, 85 % 768 - 75);
    for (int32_t i = 0; i < 100; ++i) {
        const TSpriteCell& cell = scene.TreeCells[i];
        ASSERT_EQ(cell.Canvas, scene.WoodImage.get()) << i;
        // The left half of the sheet is the picture and the right half its mask, so MaskX equals
        // the cell width.
        EXPECT_EQ((std::array{cell.ImageX, cell.MaskX, cell.Width, cell.Height}),
                  (std::array{0, 75, 75, 75}));
        EXPECT_GE(scene.Trees[i].X, -150);
        EXPECT_LE(scene.Trees[i].X, 1024 - 151);
    }
    // The fill under the trees is not recorded as a copy, so the count holds trees alone. Trees
    // lying wholly off the screen are counted too.
    EXPECT_EQ(Recorded(*scene.BackBitmap).Copies.size(), 200u);  // two passes per tree
}

TEST(SetupTrees, WoodOffStillPlacesButPaintsNothing) {
    TestWorld world;
    settings::SaverSettings s = AllOn();
    s.Wood = false;
    FlightScene scene(s, world.Platform(), SyntheticPictures());
    scene.SetUp();
    EXPECT_EQ(scene.Trees[0].X, 18382 % 1024 - 150);
    // The last cell is built as well, so Wood decides about painting and not about loading the
    // sheet or placing trees.
    EXPECT_NE(scene.TreeCells[99].Canvas, nullptr);
    EXPECT_TRUE(Recorded(*scene.BackBitmap).Copies.empty());
}

TEST(SetupTrees, AFailedSheetPlacesNoTree) {
    TestWorld world;
    settings::SaverSettings s = AllOn();
    s.LWood = "no-tree.bmp";
    FlightScene scene(s, world.Platform(), SyntheticPictures());
    // The steps are called one by one so that the exception can be pinned to SetupTrees, after the
    // ground was built without trouble.
    scene.CreateBitmaps();
    scene.BuildBackground();
    EXPECT_THROW(scene.SetupTrees(), vz::Exception);
    // A null Canvas marks a cell that was not built. The sheet has to be loaded before the first
    // cell is filled in, or a failure would leave cells half set.
    EXPECT_EQ(scene.TreeCells[0].Canvas, nullptr);
    EXPECT_TRUE(Recorded(*scene.BackBitmap).Copies.empty());
}

struct ScrollCase {
    const char* name;
    int32_t height, speed;
    // Advance counts are totals since the start and must ascend, because the test carries its
    // position from one entry to the next.
    std::vector<std::pair<int, int32_t>> afterAdvances;  // (advances, ScrollPos)
};

class Scrolling : public ::testing::TestWithParam<ScrollCase> {};

TEST_P(Scrolling, AdvancesAndWrapsAtTheHeight) {
    const ScrollCase& c = GetParam();
    TestWorld world{64, c.height};
    settings::SaverSettings s = AllOn();
    s.BSpeed = c.speed;
    // AdvanceScroll runs here without any bitmaps, so it may depend on nothing but the settings
    // and the screen height.
    FlightScene scene(s, world.Platform(), SyntheticPictures());
    int done = 0;
    for (const auto& [advances, expected] : c.afterAdvances) {
        for (; done < advances; ++done) {
            scene.AdvanceScroll();
            ASSERT_GE(scene.ScrollPos, 0);
            ASSERT_LT(scene.ScrollPos, c.height);
        }
        EXPECT_EQ(scene.ScrollPos, expected) << "after " << advances;
    }
}

// At 768 and speed 20, 38 advances give 760 and the next gives 780 - 768 = 12. At 700 and speed 7
// the hundredth lands exactly on the height and must become 0. A speed of 20 on a height of 8
// needs a true remainder, as one subtraction would leave 12. A negative speed has to wrap upwards,
// so -5 gives 763.
INSTANTIATE_TEST_SUITE_P(
    Speeds, Scrolling,
    ::testing::Values(ScrollCase{"h768speed20", 768, 20, {{1, 20}, {38, 760}, {39, 12}, {40, 32}}},
                      ScrollCase{"h700speed7", 700, 7, {{1, 7}, {99, 693}, {100, 0}, {101, 7}}},
                      ScrollCase{"speed0", 768, 0, {{5, 0}}},
                      ScrollCase{"speedAboveRange", 768, 1000, {{1, 232}, {2, 464}}},
                      ScrollCase{"speedNegative", 768, -5, {{1, 763}, {2, 758}}},
                      ScrollCase{"speedHuge", 768, 2147483647, {{1, 2147483647 % 768}}},
                      ScrollCase{"screenBelowSpeed", 8, 20, {{1, 4}, {2, 0}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CopyBackground, ShiftsRowsDownAndWrapsThemToTheTop) {
    TestWorld world{3, 5};
    settings::SaverSettings s = AllOn();
    s.BSpeed = 7;
    FlightScene scene(s, world.Platform(), SyntheticPictures());
    scene.CreateBitmaps();
    auto& back = Recorded(*scene.BackBitmap);
    for (int32_t y = 0; y < 5; ++y) {
        // Every row gets its own colour, so the row a pixel came from can be read back from its
        // value.
        back.SetBrushColor(0x100 + y);
        back.FillRect({0, y, 3, y + 1});
    }
    auto& work = Recorded(*scene.WorkBitmap);
    scene.CopyBackground();  // ScrollPos 0: one whole copy
    EXPECT_EQ(work.Copies.size(), 1u);
    for (int32_t shift : {2, 4}) {
        scene.ScrollPos = shift;
        work.Copies.clear();
        // Sprite drawing leaves the canvas in this mode, so CopyBackground must set plain copying
        // itself. Otherwise old and new pixels would be combined: at shift 2, row 1 would become
        // 0x101 | 0x104 = 0x105 instead of 0x104.
        work.SetCopyMode(gfx::kSrcPaint);
        scene.CopyBackground();
        ASSERT_EQ(work.Copies.size(), 2u);
        EXPECT_EQ(work.Copies[0].Dest.Top, shift);  // the upper band first
        for (int32_t r = 0; r < 5; ++r) {
            // With shift 2, rows 0 to 2 move down to 2 to 4, and rows 3 and 4 wrap to 0 and 1.
            EXPECT_EQ(work.Pixels().Pixel(1, (r + shift) % 5), gfx::Color(0x100 + r));
        }
    }
}

}  // namespace
}  // namespace scene
