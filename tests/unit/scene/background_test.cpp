#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/exception.h"
#include "scene/flight_scene.h"
#include "scene_test_support.h"

namespace scene {
namespace {

using namespace scene::testing;

settings::SaverSettings TileOnly() {
    settings::SaverSettings s = AllOn();
    s.Fills = false;
    s.Bitmap = true;
    s.Wood = false;
    return s;
}

struct TileCase {
    int32_t width, height;
    std::vector<int32_t> columns, rows;
};

class Tiling : public ::testing::TestWithParam<TileCase> {};

TEST_P(Tiling, CopiesColumnByColumnWithBothBoundsInclusive) {
    const TileCase& c = GetParam();
    TestWorld world{c.width, c.height};
    FlightScene scene(TileOnly(), world.Platform(), SyntheticPictures());
    scene.CreateBitmaps();
    scene.BuildBackground();
    std::vector<RecordingCanvas::Copy> expected;
    for (int32_t x : c.columns) {
        for (int32_t y : c.rows) {
            expected.push_back(
                {{x, y, x + 200, y + 200}, scene.Image1.get(), {0, 0, 200, 200}, gfx::kSrcCopy});
        }
    }
    const auto& copies = Recorded(*scene.BackBitmap).Copies;
    ASSERT_EQ(copies.size(), expected.size());
    for (size_t i = 0; i < copies.size(); ++i) {
        EXPECT_EQ(copies[i].Dest.Left, expected[i].Dest.Left) << i;
        EXPECT_EQ(copies[i].Dest.Top, expected[i].Dest.Top) << i;
        EXPECT_EQ(copies[i].Dest.Right, expected[i].Dest.Right) << i;
        EXPECT_EQ(copies[i].Source, expected[i].Source);
        EXPECT_EQ(copies[i].Op, gfx::kSrcCopy);
    }
}

INSTANTIATE_TEST_SUITE_P(
    BuiltInTile, Tiling,
    ::testing::Values(TileCase{1024, 768, {0, 200, 400, 600, 800, 1000}, {0, 200, 400, 600}},
                      TileCase{800, 600, {0, 200, 400, 600, 800}, {0, 200, 400, 600}}));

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
        EXPECT_EQ(back.Pixel(1023, 767), c.bitmap && !c.fills ? 0x00808000u : c.corner);
        EXPECT_EQ(world.Grabs, c.grabs);
        EXPECT_TRUE(world.Loaded.empty());
    }
}

TEST(BuildBackground, AReplacedTileSetsTheStepAndAFailedOneLeavesWhite) {
    TestWorld world{500, 300};
    world.Files["tile.bmp"] = PlainPicture(300, 120, 0x00010203);
    settings::SaverSettings s = TileOnly();
    s.LBitmap = "tile.bmp";
    FlightScene scene(s, world.Platform(), SyntheticPictures());
    scene.CreateBitmaps();
    scene.BuildBackground();
    const auto& copies = Recorded(*scene.BackBitmap).Copies;
    ASSERT_EQ(copies.size(), 6u);  // x 0, 300; y 0, 120, 240
    EXPECT_EQ(copies[5].Dest.Left, 300);
    EXPECT_EQ(copies[5].Dest.Top, 240);

    s.LBitmap = "gone.bmp";
    FlightScene failed(s, world.Platform(), SyntheticPictures());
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
        EXPECT_EQ((std::array{cell.ImageX, cell.MaskX, cell.Width, cell.Height}),
                  (std::array{0, 75, 75, 75}));
        EXPECT_GE(scene.Trees[i].X, -150);
        EXPECT_LE(scene.Trees[i].X, 1024 - 151);
    }
    EXPECT_EQ(Recorded(*scene.BackBitmap).Copies.size(), 200u);  // two passes per tree
}

TEST(SetupTrees, WoodOffStillPlacesButPaintsNothing) {
    TestWorld world;
    settings::SaverSettings s = AllOn();
    s.Wood = false;
    FlightScene scene(s, world.Platform(), SyntheticPictures());
    scene.SetUp();
    EXPECT_EQ(scene.Trees[0].X, 18382 % 1024 - 150);
    EXPECT_NE(scene.TreeCells[99].Canvas, nullptr);
    EXPECT_TRUE(Recorded(*scene.BackBitmap).Copies.empty());
}

TEST(SetupTrees, AFailedSheetPlacesNoTree) {
    TestWorld world;
    settings::SaverSettings s = AllOn();
    s.LWood = "no-tree.bmp";
    FlightScene scene(s, world.Platform(), SyntheticPictures());
    scene.CreateBitmaps();
    scene.BuildBackground();
    EXPECT_THROW(scene.SetupTrees(), vz::Exception);
    EXPECT_EQ(scene.TreeCells[0].Canvas, nullptr);
    EXPECT_TRUE(Recorded(*scene.BackBitmap).Copies.empty());
}

struct ScrollCase {
    const char* name;
    int32_t height, speed;
    std::vector<std::pair<int, int32_t>> afterAdvances;  // (advances, ScrollPos)
};

class Scrolling : public ::testing::TestWithParam<ScrollCase> {};

TEST_P(Scrolling, AdvancesAndWrapsAtTheHeight) {
    const ScrollCase& c = GetParam();
    TestWorld world{64, c.height};
    settings::SaverSettings s = AllOn();
    s.BSpeed = c.speed;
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
        back.SetBrushColor(0x100 + y);
        back.FillRect({0, y, 3, y + 1});
    }
    auto& work = Recorded(*scene.WorkBitmap);
    scene.CopyBackground();  // ScrollPos 0: one whole copy
    EXPECT_EQ(work.Copies.size(), 1u);
    for (int32_t shift : {2, 4}) {
        scene.ScrollPos = shift;
        work.Copies.clear();
        work.SetCopyMode(gfx::kSrcPaint);
        scene.CopyBackground();
        ASSERT_EQ(work.Copies.size(), 2u);
        EXPECT_EQ(work.Copies[0].Dest.Top, shift);  // the upper band first
        for (int32_t r = 0; r < 5; ++r) {
            EXPECT_EQ(work.Pixels().Pixel(1, (r + shift) % 5), gfx::Color(0x100 + r));
        }
    }
}

}  // namespace
}  // namespace scene
