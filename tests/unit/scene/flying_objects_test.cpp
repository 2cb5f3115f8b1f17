/*
 * Checks where planes, clouds and the big plane start, how they move and turn, and in what order a
 * frame draws them. A scene is set up from settings on a known random sequence, so the expected
 * positions are exact numbers; movement tests instead overwrite the movers and call MoveObjects
 * without any set-up. Step copies the ground, moves and draws the objects and advances the scroll,
 * which the tests follow through the copies recorded on WorkBitmap. Sprite cells share one table,
 * planes from 0 and clouds from 60, and a cell with a null Canvas is not drawn.
 */
#include <gtest/gtest.h>

#include <set>

#include "base/exception.h"
#include "scene/flight_scene.h"
#include "scene_test_support.h"

namespace scene {
namespace {

using namespace scene::testing;

// The tests run at second 1700000000, whose sequence starts 18382, 27381, 8621, 85, 10834,
// 17333.

struct Scene {
    // The world is declared before the scene because members are constructed in that order and the
    // scene takes its platform from the world. It is also destroyed last, so the scene does not
    // outlive it.
    explicit Scene(settings::SaverSettings s, int32_t width = 1024, int32_t height = 768)
        : world{width, height}, scene(s, world.Platform(), SyntheticPictures()) {}
    TestWorld world;
    FlightScene scene;
};

settings::SaverSettings WithPlanes(int32_t count) {
    settings::SaverSettings s = AllOn();
    s.PNum = count;
    return s;
}

// Collects the indices in the half-open range from..to whose Canvas is set, which is the mark of a
// built cell.
std::set<int32_t> BuiltCells(const FlightScene& scene, int32_t from, int32_t to) {
    std::set<int32_t> built;
    for (int32_t i = from; i < to; ++i) {
        if (scene.Cells[i].Canvas != nullptr) built.insert(i);
    }
    return built;
}

struct PlaneCountCase {
    int32_t count;
    // Cells are built for one plane more than asked for, in both frames: a count of 1 gives 0 and
    // 1 plus 30 and 31. At 30 the table is full and there is no extra one.
    std::set<int32_t> cells;
    std::vector<std::pair<int32_t, int32_t>> startX;  // (plane, X)
};

class PlaneCounts : public ::testing::TestWithParam<PlaneCountCase> {};

TEST_P(PlaneCounts, StartSideBySideWithTheirCellsBuilt) {
    const PlaneCountCase& c = GetParam();
    Scene s(WithPlanes(c.count));
    s.scene.SetUp();
    EXPECT_EQ(BuiltCells(s.scene, 0, 60), c.cells);
    // Planes are spaced by the whole-number quotient of width and count: 1024 / 3 is 341, so plane
    // 2 starts at 682, and 1024 / 30 is 34, so plane 29 starts at 986.
    for (const auto& [plane, x] : c.startX) {
        EXPECT_EQ(s.scene.Planes[plane].X, x) << plane;
        EXPECT_EQ(s.scene.Planes[plane].Y, 192);
    }
    // Even planes blue (image at 0 / 61), odd magenta (122 / 183); both share a mask column.
    for (int32_t k : c.cells) {
        const TSpriteCell& cell = s.scene.Cells[k];
        // Cells 0 to 29 hold the first frame of each plane and 30 to 59 the second, so the
        // remainder gives the plane. Cell 33 is the second frame of plane 3, an odd one, with its
        // image at 122 + 61 = 183.
        const int32_t plane = k % 30;
        const bool b = k >= 30;
        EXPECT_EQ(cell.ImageX, (plane % 2 ? 122 : 0) + (b ? 61 : 0)) << k;
        EXPECT_EQ(cell.MaskX, b ? 305 : 244) << k;
        EXPECT_EQ(cell.Width, 61);
        EXPECT_EQ(cell.Height, 71);
        EXPECT_EQ(cell.Canvas, s.scene.PlaneImage.get());
    }
}

std::set<int32_t> Range(int32_t from, int32_t to) {
    std::set<int32_t> r;
    for (int32_t i = from; i < to; ++i) r.insert(i);
    return r;
}

INSTANTIATE_TEST_SUITE_P(
    OnA1024WideScreen, PlaneCounts,
    ::testing::Values(PlaneCountCase{1, {0, 1, 30, 31}, {{0, 0}}},
                      PlaneCountCase{3, {0, 1, 2, 3, 30, 31, 32, 33}, {{0, 0}, {1, 341}, {2, 682}}},
                      PlaneCountCase{30, Range(0, 60), {{0, 0}, {1, 34}, {2, 68}, {29, 986}}}));

TEST(SetupPlanes, SpeedsAndAreasComeFromTheSameSequence) {
    Scene s(WithPlanes(2));
    s.scene.SetUp();
    const FlightScene& scene = s.scene;
    // Speeds from draws 18382, 27381, 8621, 85; areas from 18382, 27381, 8621 again.
    EXPECT_EQ(scene.PlaneSpeedX[0], 3);
    EXPECT_EQ(scene.PlaneSpeedY[0], 2);
    EXPECT_EQ(scene.PlaneSpeedX[1], 2);
    EXPECT_EQ(scene.Planes[1].DY, 6);
    const gfx::Rect& a0 = scene.PlaneAreas[0];
    // The corner equals the draw reduced to the screen size and divided by four: 18382 % 1024 is
    // 974, and 974 / 4 is 243. With a size of three quarters of the screen, an area placed this
    // way stays inside it.
    EXPECT_EQ(a0.Left, 243);
    EXPECT_EQ(a0.Top, 125);
    EXPECT_EQ(a0.Right, a0.Left + 768);
    EXPECT_EQ(a0.Bottom, a0.Top + 576);
    EXPECT_EQ(scene.PlaneAreas[1].Left, 107);
}

TEST(SetupPlanes, ScreenWidth1023UsesAQuarterFirst) {
    Scene s(WithPlanes(1), 1023, 768);
    s.scene.SetUp();
    const gfx::Rect& area = s.scene.PlaneAreas[0];
    // The division comes before the multiplication: 1023 / 4 is 255, times 3 is 765. Multiplying
    // first would give 767 and move the turning points.
    EXPECT_EQ(area.Right - area.Left, 765);
    FlightScene& scene = s.scene;
    // The big plane reverses past 765 and below 255.
    for (const auto& [x, dx, afterDx] :
         {std::tuple{760, 5, 5}, {760, 6, -6}, {260, -5, -5}, {260, -6, 6}}) {
        // Landing exactly on 765 or 255 keeps the direction; one pixel beyond, at 766 or 254,
        // reverses it.
        scene.BigPlane = TMover{x, 0, dx, 1, 0};
        scene.MoveObjects();
        EXPECT_EQ(scene.BigPlane.DX, afterDx) << x << " + " << dx;
    }
}

TEST(PlaneMove, EdgesAreStrictAndTurnsPointBack) {
    Scene s(WithPlanes(1));
    FlightScene& scene = s.scene;
    scene.PlaneAreas[0] = {100, 100, 500, 400};
    // A turn takes its new speed from these tables, so they are set to the same sizes as the
    // movers' own steps below.
    scene.PlaneSpeedX[0] = 7;
    scene.PlaneSpeedY[0] = 3;
    struct Case {
        TMover before;
        int32_t dx, dy;
    };
    for (const Case& c : {Case{{493, 200, 7, 3, 0}, 7, 3},      // lands on Right: keeps going
                          Case{{494, 200, 7, 3, 0}, -7, 3},     // Right + 1: turns
                          Case{{107, 200, -7, 3, 0}, -7, 3},    // lands on Left
                          Case{{106, 200, -7, 3, 0}, 7, 3},     // Left - 1
                          Case{{200, 397, 7, 3, 0}, 7, 3},      // lands on Bottom
                          Case{{200, 398, 7, 3, 0}, 7, -3},     // Bottom + 1
                          Case{{200, 103, 7, -3, 0}, 7, -3},    // lands on Top
                          Case{{200, 102, 7, -3, 0}, 7, 3}}) {  // Top - 1
        scene.Planes[0] = c.before;
        scene.MoveObjects();
        EXPECT_EQ(scene.Planes[0].DX, c.dx) << c.before.X << "," << c.before.Y;
        EXPECT_EQ(scene.Planes[0].DY, c.dy) << c.before.X << "," << c.before.Y;
    }
}

// Outside its area a plane is pointed back towards it, not merely reversed. At 383 it is still
// right of 300, and flipping the sign each frame would make it tremble there instead of crossing.
TEST(PlaneMove, APlaneRightOfItsAreaCrossesItAtItsOwnSpeed) {
    Scene s(WithPlanes(1));
    FlightScene& scene = s.scene;
    scene.PlaneAreas[0] = {100, 0, 300, 1000};
    scene.PlaneSpeedX[0] = 20;
    scene.PlaneSpeedY[0] = 1;
    scene.Planes[0] = TMover{400, 500, 3, 0, 0};
    scene.MoveObjects();
    EXPECT_EQ(scene.Planes[0].X, 403);
    // The position is not clamped to the edge, and the new step is the table's 20 and not the old
    // 3.
    EXPECT_EQ(scene.Planes[0].DX, -20);
    int frames = 1;
    // X reads 103 after fifteen more moves and 83 after the sixteenth, which turns the plane and
    // ends the loop. The limit keeps a plane that fails to turn from hanging the test.
    while (scene.Planes[0].DX < 0) {
        scene.MoveObjects();
        ++frames;
        ASSERT_LT(frames, 100);
    }
    EXPECT_EQ(scene.Planes[0].X, 83);  // 403 - 16 * 20: first X below 100
    EXPECT_EQ(frames, 17);
}

// Both frames of a plane alternate from step to step. Plane 0 runs in the opposite phase to the
// others: it shows 30 then 0, while plane 5 shows 5 then 35.
TEST(FrameStep, TheFirstFrameShowsCell30ForPlane0AndFrame1ForTheBigPlane) {
    Scene s(WithPlanes(30));
    s.scene.SetUp();
    s.scene.Step();
    EXPECT_EQ(s.scene.Planes[0].Cell, 30);
    for (int32_t i = 1; i < 30; ++i) EXPECT_EQ(s.scene.Planes[i].Cell, i);
    EXPECT_EQ(s.scene.BigPlane.Cell, 1);
    s.scene.Step();
    EXPECT_EQ(s.scene.Planes[0].Cell, 0);
    EXPECT_EQ(s.scene.Planes[5].Cell, 35);
    EXPECT_EQ(s.scene.BigPlane.Cell, 0);
}

TEST(SetupClouds, DrawPositionAndSpeedAndHalveTheSheet) {
    settings::SaverSettings settings = AllOn();
    settings.KNum = 2;
    settings.LKumo = "cloud.bmp";
    Scene s(settings);
    // The file can still be added here because pictures are loaded during SetUp, not when the
    // scene is constructed.
    s.world.Files["cloud.bmp"] = PlainPicture(163, 50);
    s.scene.SetUp();
    const FlightScene& scene = s.scene;
    // Draws 18382, 27381, 8621 for the first cloud, 85, 10834, 17333 for the second.
    EXPECT_EQ(scene.Clouds[0].X, 974);
    EXPECT_EQ(scene.Clouds[0].Y, 501);
    // Both cloud speeds equal draw % 20 + 1: 8621 gives 2 and 17333 gives 14.
    EXPECT_EQ(scene.Clouds[0].DY, 2);
    EXPECT_EQ(scene.Clouds[1].X, 85);
    EXPECT_EQ(scene.Clouds[1].DY, 14);
    const TSpriteCell& cell = scene.Cells[61];
    // 163 / 2 rounds down to 81, so the mask starts at 81 and the sheet's last column is unused.
    EXPECT_EQ((std::array{cell.ImageX, cell.MaskX, cell.Width, cell.Height}),
              (std::array{0, 81, 81, 50}));
    EXPECT_EQ(cell.Canvas, scene.KumoImage.get());
    // Unlike the planes, clouds get no extra cell: two clouds fill 60 and 61 only.
    EXPECT_EQ(scene.Cells[62].Canvas, nullptr);
}

// A cloud at exactly 768 stays, while one at 769 jumps to -200, above the screen, and keeps its X.
TEST(CloudMove, WrapsOnlyBelowTheBottomEdge) {
    Scene s(AllOn());
    FlightScene& scene = s.scene;
    scene.Clouds[3] = TMover{10, 760, 0, 8, 0};
    scene.MoveObjects();
    EXPECT_EQ(scene.Clouds[3].Y, 768);
    EXPECT_EQ(scene.Clouds[3].Cell, 3);
    scene.Clouds[3] = TMover{10, 761, 0, 8, 0};
    scene.MoveObjects();
    EXPECT_EQ(scene.Clouds[3].Y, -200);
    EXPECT_EQ(scene.Clouds[3].X, 10);
}

TEST(SetupBigPlane, StartsBelowTheScreenInTheMiddleHalf) {
    Scene s(AllOn());
    s.scene.SetUp();
    const TMover& big = s.scene.BigPlane;
    // From draws 18382, 27381, 8621.
    EXPECT_EQ(big.X, 742);
    // Y starts at the screen height, so nothing shows until the plane rises. DY is positive but is
    // subtracted from Y in each move.
    EXPECT_EQ(big.Y, 768);
    EXPECT_EQ(big.DX, 3);
    EXPECT_EQ(big.DY, 3);
}

TEST(BigPlaneMove, ComesBackAtTheBottomOnlyBelowMinusH) {
    Scene s(AllOn());
    FlightScene& scene = s.scene;
    scene.BigPlane = TMover{768 - 4, -768 + 5, 4, 5, 0};  // lands on 3 x (W div 4) and on -H
    scene.MoveObjects();
    EXPECT_EQ(scene.BigPlane.X, 768);
    EXPECT_EQ(scene.BigPlane.DX, 4);
    EXPECT_EQ(scene.BigPlane.Y, -768);
    // -764 - 5 is -769, one past the limit, so Y returns to 768. X just takes its normal step to
    // 504 and is not drawn anew.
    scene.BigPlane = TMover{500, -768 + 4, 4, 5, 0};
    scene.MoveObjects();
    EXPECT_EQ(scene.BigPlane.Y, 768);
    EXPECT_EQ(scene.BigPlane.X, 504);
}

struct SheetCase {
    const char* name;
    int32_t width, height;
    // A quarter q of the width, rounded down, places everything: images at 0 and q, masks at 2q
    // and 3q. A width of 603 gives 150 and leaves three columns unused; a width of 3 gives empty
    // cells.
    std::array<int32_t, 4> frame0, frame1;  // ImageX, MaskX, Width, Height
};

class BigPlaneSheets : public ::testing::TestWithParam<SheetCase> {};

TEST_P(BigPlaneSheets, AreCutInQuarters) {
    const SheetCase& c = GetParam();
    settings::SaverSettings settings = AllOn();
    settings.LBplane = "big.bmp";
    Scene s(settings);
    s.world.Files["big.bmp"] = PlainPicture(c.width, c.height);
    s.scene.SetUp();
    for (const auto& [cell, expected] :
         {std::pair{s.scene.BigPlaneCells[0], c.frame0}, {s.scene.BigPlaneCells[1], c.frame1}}) {
        EXPECT_EQ((std::array{cell.ImageX, cell.MaskX, cell.Width, cell.Height}), expected);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Replaced, BigPlaneSheets,
    ::testing::Values(SheetCase{"builtInSize", 600, 142, {0, 300, 150, 142}, {150, 450, 150, 142}},
                      SheetCase{"w603", 603, 100, {0, 300, 150, 100}, {150, 450, 150, 100}},
                      SheetCase{"w3", 3, 10, {0, 0, 0, 10}, {0, 0, 0, 10}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Sheets, OddAndReplacedTreeAndCloudSheetsAreHalved) {
    struct Case {
        int32_t width, height, cellWidth;
    };
    for (const Case& c : {Case{163, 105, 81}, Case{200, 50, 100}, Case{1, 40, 0}}) {
        settings::SaverSettings settings = AllOn();
        settings.LWood = "tree.bmp";
        settings.LKumo = "cloud.bmp";
        Scene s(settings);
        s.world.Files["tree.bmp"] = PlainPicture(c.width, c.height);
        s.world.Files["cloud.bmp"] = PlainPicture(c.width, c.height);
        s.scene.SetUp();
        // Cell 60 is the first cloud, which is halved by the same rule as a tree. The height is
        // taken over whole.
        for (const TSpriteCell& cell : {s.scene.TreeCells[0], s.scene.Cells[60]}) {
            EXPECT_EQ((std::array{cell.ImageX, cell.MaskX, cell.Width, cell.Height}),
                      (std::array{0, c.cellWidth, c.cellWidth, c.height}))
                << c.width;
        }
        EXPECT_EQ(s.scene.Cells[0].Width, 61);  // the plane sheet keeps its fixed layout
        s.scene.Step();                         // zero-sized cells draw nothing and do not fail
    }
}

TEST(FrameStep, HiddenCloudsAndBigPlaneStillMoveButAreNotDrawn) {
    settings::SaverSettings settings = AllOn();
    settings.Kumo = false;
    settings.Bigplane = false;
    settings.PNum = 1;
    settings.KNum = 1;
    Scene s(settings);
    s.scene.SetUp();
    const TMover cloud = s.scene.Clouds[0], big = s.scene.BigPlane;
    auto& work = Recorded(*s.scene.WorkBitmap);
    s.scene.Step();
    EXPECT_EQ(s.scene.Clouds[0].Y, cloud.Y + cloud.DY);
    EXPECT_EQ(s.scene.BigPlane.Y, big.Y - big.DY);
    ASSERT_EQ(work.Copies.size(), 1u + 2u);  // the ground, then the one plane's two passes
    // The mask pass has to come first: AND clears the sprite's shape out of the ground, then OR
    // puts the picture into the cleared place.
    EXPECT_EQ(work.Copies[1].Op, gfx::kSrcAnd);
    EXPECT_EQ(work.Copies[2].Op, gfx::kSrcPaint);
    EXPECT_EQ(work.CopyMode(), gfx::kSrcPaint);
}

TEST(FrameStep, DrawsGroundThenPlanesThenCloudsThenTheBigPlane) {
    settings::SaverSettings settings = AllOn();
    settings.PNum = 2;
    settings.KNum = 3;
    Scene s(settings);
    s.scene.SetUp();
    auto& work = Recorded(*s.scene.WorkBitmap);
    // A scroll position other than 0 splits the ground into two copies, which is why the back
    // canvas comes twice in the list.
    s.scene.ScrollPos = 5;
    s.scene.Step();
    std::vector<const gfx::Canvas*> sources;
    for (const auto& copy : work.Copies) sources.push_back(copy.Source);
    const gfx::Canvas *back = s.scene.BackBitmap.get(), *plane = s.scene.PlaneImage.get(),
                      *kumo = s.scene.KumoImage.get(), *big = s.scene.BigPlaneImage.get();
    EXPECT_EQ(sources, (std::vector{back, back, plane, plane, plane, plane, kumo, kumo, kumo, kumo,
                                    kumo, kumo, big, big}));
    // Two ground copies, four for planes and six for clouds come before, so index 12 is the big
    // plane's first pass. Its place matches the position after the step, so objects move before
    // they are drawn.
    EXPECT_EQ(work.Copies[12].Dest.Left, s.scene.BigPlane.X);
    EXPECT_EQ(s.scene.ScrollPos, 15);
}

TEST(FlightScene, CountsAboveTheTablesAreBroughtDown) {
    settings::SaverSettings settings = AllOn();
    settings.PNum = 45;
    settings.KNum = 31;
    settings.WNum = 1000;
    Scene s(settings);
    // The limits apply on construction, before SetUp, so later loops can index the fixed tables by
    // these counts.
    EXPECT_EQ(s.scene.Settings().PNum, 30);
    EXPECT_EQ(s.scene.Settings().KNum, 30);
    EXPECT_EQ(s.scene.Settings().WNum, 100);
    s.scene.SetUp();
    s.scene.Step();
    // At scroll position 0 the ground is one copy; 30 planes, 30 clouds and the big plane take two
    // each, 123 in all.
    EXPECT_EQ(Recorded(*s.scene.WorkBitmap).Copies.size(), 1u + 60u + 60u + 2u);
}

TEST(FlightScene, CountsOfZeroOrBelowDrawNothing) {
    settings::SaverSettings settings = AllOn();
    settings.PNum = 0;
    settings.KNum = -3;
    settings.WNum = 0;
    Scene s(settings);
    s.scene.SetUp();
    s.scene.Step();
    EXPECT_EQ(Recorded(*s.scene.WorkBitmap).Copies.size(), 1u + 2u);  // ground, big plane
}

TEST(FlightScene, AFailedCloudSheetLeavesCloudsAndBigPlaneUndrawnAndTheRestRunsOn) {
    settings::SaverSettings settings = AllOn();
    settings.PNum = 2;
    settings.LKumo = "missing-cloud.bmp";
    Scene s(settings);
    FlightScene& scene = s.scene;
    scene.CreateBitmaps();
    scene.BuildBackground();
    scene.SetupTrees();
    scene.SetupPlanes();
    EXPECT_THROW(scene.SetupClouds(), vz::Exception);  // the window's creation stops here
    for (int i = 0; i < 3; ++i) scene.Step();
    // Each frame has two ground copies and two passes for both planes, 18 over three frames. The
    // first frame starts at position 0 and saves one, giving 17, which also shows that the ground
    // is copied before the scroll advances.
    EXPECT_EQ(Recorded(*scene.WorkBitmap).Copies.size(), 3u * (2u + 4u) - 1u);  // ScrollPos 0 once
    EXPECT_EQ(scene.ScrollPos, 30);
}

TEST(FlightScene, AScreenWithoutSizeIsRefused) {
    Scene s(AllOn(), 0, 768);
    EXPECT_THROW(s.scene.CreateBitmaps(), vz::Exception);
    // SetupPlanes has to refuse on its own as well, since it is reached here although
    // CreateBitmaps has already failed.
    EXPECT_THROW(s.scene.SetupPlanes(), vz::Exception);
}

}  // namespace
}  // namespace scene
