// The frame composed a row at a time against the model it replaces: the ground copied through
// the canvases in its two parts, then each sprite in two raster passes (the mask under SRCAND,
// the image under SRCPAINT), over random pictures whose masks are any bits at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>

#include "gfx/memory_canvas.h"
#include "scene/flight_scene.h"
#include "scene/memory_platform.h"
#include "scene/row_composer.h"
#include "scene_test_support.h"

namespace scene {
namespace {

// Checks composed frames by drawing each one twice over the same starting pixels and comparing the
// results exactly. Scatter gives the scene new positions, cells and scroll and fills the frame
// with noise. The frame is then copied, ModelCompose draws into the copy, and the scene draws into
// its own frame. The copy has to be taken after Scatter and before the scene composes, or the two
// would not start alike. The remaining cases call RowComposer directly to pin which grounds,
// scrolls and cells it accepts.
constexpr int32_t kWidth = 317, kHeight = 203;

gfx::Image RandomPicture(std::mt19937& random, int32_t width, int32_t height) {
    gfx::Image picture{width, height, std::vector<gfx::Color>(size_t(width) * height)};
    for (gfx::Color& pixel : picture.Pixels) pixel = random() & 0x00FFFFFF;
    return picture;
}

// The elements of a braced list are evaluated left to right, so a given seed yields the same
// pictures in the same slots.
ScenePictures RandomPictures(std::mt19937& random) {
    return {RandomPicture(random, 367, 71), RandomPicture(random, 163, 105),
            RandomPicture(random, 150, 75), RandomPicture(random, 600, 142),
            RandomPicture(random, 37, 23)};
}

// The reference cast throws std::bad_cast if the canvas is of another kind, so a wrong surface
// stops the test at once.
gfx::MemoryCanvas& Memory(const std::unique_ptr<gfx::Canvas>& canvas) {
    return dynamic_cast<gfx::MemoryCanvas&>(*canvas);
}

// The old composition of `rect` at scroll s onto `frame`.
void ModelCompose(const FlightScene& scene, gfx::MemoryCanvas& frame, const gfx::Rect& rect,
                  int32_t s) {
    gfx::Canvas& ground = *scene.BackBitmap;
    const int32_t h = ground.Height();
    frame.SetCopyMode(gfx::kSrcCopy);
    // Rows from s downwards show the ground from its top: frame row y takes ground row y - s. With
    // s = 50 and h = 203, frame row 50 shows ground row 0.
    if (rect.Bottom > s) {
        const int32_t top = std::max(rect.Top, s);
        frame.CopyRect({rect.Left, top, rect.Right, rect.Bottom}, ground,
                       {rect.Left, top - s, rect.Right, rect.Bottom - s});
    }
    // Rows above s show the ground's lower end: frame row y takes ground row y - s + h. With s =
    // 50 and h = 203, row 49 shows ground row 202 and row 0 shows row 153. At scroll 0 a rectangle
    // inside the frame skips this part.
    if (rect.Top < s) {
        const int32_t bottom = std::min(rect.Bottom, s);
        frame.CopyRect({rect.Left, rect.Top, rect.Right, bottom}, ground,
                       {rect.Left, rect.Top - s + h, rect.Right, bottom - s + h});
    }
    scene.ForEachSprite([&](const TSpriteCell& cell, int32_t x, int32_t y) {
        gfx::Rect part;
        if (!CellArea(cell, x, y, rect, part)) return;
        // The offset of the visible part within the cell, applied alike to mask and image so that
        // they stay aligned. A cell at x = -3 whose part begins at column 0 gives dx = 3, so
        // copying starts at the cell's fourth column.
        const int32_t dx = part.Left - x, dy = part.Top - y;
        const int32_t w = part.Right - part.Left, ht = part.Bottom - part.Top;
        // The mask has to go first, giving (frame & mask) | image. For a frame byte FF, mask 0F
        // and image 30 that is 3F; in the reverse order the mask would cut the image too and leave
        // 0F.
        frame.SetCopyMode(gfx::kSrcAnd);
        frame.CopyRect(
            part, *cell.Canvas,
            {cell.MaskX + dx, cell.MaskY + dy, cell.MaskX + dx + w, cell.MaskY + dy + ht});
        frame.SetCopyMode(gfx::kSrcPaint);
        frame.CopyRect(
            part, *cell.Canvas,
            {cell.ImageX + dx, cell.ImageY + dy, cell.ImageX + dx + w, cell.ImageY + dy + ht});
    });
}

// Both ends are included, and low must not exceed high.
int32_t Between(std::mt19937& random, int32_t low, int32_t high) {
    return std::uniform_int_distribution<int32_t>(low, high)(random);
}

// Every object put anywhere from wholly off one edge to wholly off the other, on cells taken in
// turn so that each is drawn, and the frame's pixels scrambled so that what is not composed shows.
void Scatter(FlightScene& scene, std::mt19937& random, int32_t trial) {
    const settings::SaverSettings& s = scene.Settings();
    auto place = [&](TMover& mover, const TSpriteCell& cell) {
        // For a cell 10 wide, X runs from -12, where its right edge is at -2, to 319, two columns
        // past the frame's width.
        mover.X = Between(random, -cell.Width - 2, kWidth + 2);
        mover.Y = Between(random, -cell.Height - 2, kHeight + 2);
    };
    for (int32_t k = 0; k < s.PNum; ++k) {
        // The first PNum turns pick a plane's first-frame cells, the next PNum the same cells at
        // kSecondFrameOffset. With PNum = 6, k = 4 and trial = 3, the turn is 7 and the cell is
        // kSecondFrameOffset + 1.
        const int32_t turn = (k + trial) % (2 * s.PNum);
        scene.Planes[k].Cell =
            turn < s.PNum ? turn : turn - s.PNum + FlightScene::kSecondFrameOffset;
        place(scene.Planes[k], scene.Cells[scene.Planes[k].Cell]);
    }
    for (int32_t l = 0; l < s.KNum; ++l) {
        scene.Clouds[l].Cell = (l + trial) % s.KNum;
        // A cloud's Cell counts from kCloudCellBase, whereas a plane's indexes Cells directly, so
        // the base is added for the lookup alone.
        place(scene.Clouds[l], scene.Cells[FlightScene::kCloudCellBase + scene.Clouds[l].Cell]);
    }
    scene.BigPlane.Cell = trial % 2;
    place(scene.BigPlane, scene.BigPlaneCells[scene.BigPlane.Cell]);
    // Any scroll from 0 to kHeight - 1 is one that RowComposer::Begin accepts.
    scene.ScrollPos = Between(random, 0, kHeight - 1);
    for (gfx::Color& pixel : Memory(scene.WorkBitmap).Pixels()) pixel = random() & 0x00FFFFFF;
}

// Scene is declared before Random and so is built first. That is why the pictures come from a
// local generator with the same seed: Random does not exist yet at that point.
struct Composed {
    FlightScene Scene;
    std::mt19937 Random;

    explicit Composed(uint32_t seed)
        : Scene(Settings(), MakeMemoryPlatform(kWidth, kHeight, 1700000000),
                [&] {
                    std::mt19937 pictures(seed);
                    return RandomPictures(pictures);
                }()),
          Random(seed) {
        Scene.SetUp();
    }

    static settings::SaverSettings Settings() {
        settings::SaverSettings s = testing::AllOn();
        s.Fills = false;
        s.Bitmap = true;
        return s;
    }
};

TEST(RowComposition, RectanglesHoldTheTwoPassPixelsWhereverTheObjectsAre) {
    Composed composed(11);
    FlightScene& scene = composed.Scene;
    std::mt19937& random = composed.Random;
    for (int32_t trial = 0; trial < 300; ++trial) {
        Scatter(scene, random, trial);
        // The model starts from the scrambled frame, so a pixel wrongly written outside the
        // rectangle shows up as a difference too.
        gfx::MemoryCanvas model = Memory(scene.WorkBitmap);
        int32_t left = Between(random, -4, kWidth + 4), right = Between(random, -4, kWidth + 4);
        int32_t top = Between(random, -4, kHeight + 4), bottom = Between(random, -4, kHeight + 4);
        // The corners are drawn independently, so they are put in order here; equal ones leave an
        // empty rectangle.
        if (left > right) std::swap(left, right);
        if (top > bottom) std::swap(top, bottom);
        // Each tenth trial, from trial 0 on, covers the whole frame and one pixel beyond it on
        // each side.
        if (trial % 10 == 0) left = top = -1, right = kWidth + 1, bottom = kHeight + 1;
        const gfx::Rect rect{left, top, right, bottom};
        gfx::Rect onScreen;
        // The model gets the clipped rectangle, while ComposeWithin below gets the raw one and
        // must do its own clipping. Without an overlap the model stays as it was, and the scene's
        // frame must too.
        if (gfx::Intersect(rect, {0, 0, kWidth, kHeight}, onScreen)) {
            ModelCompose(scene, model, onScreen, scene.ScrollPos);
        }
        scene.ComposeWithin(rect);
        ASSERT_TRUE(Memory(scene.WorkBitmap).Pixels().size() == model.Pixels().size());
        ASSERT_TRUE(std::ranges::equal(Memory(scene.WorkBitmap).Pixels(), model.Pixels()))
            << "trial " << trial << ", rectangle " << left << "," << top << " - " << right << ","
            << bottom << ", scroll " << scene.ScrollPos;
    }
}

TEST(RowComposition, WholeAndHeldFramesHoldTheTwoPassPixels) {
    Composed composed(12);
    FlightScene& scene = composed.Scene;
    for (int32_t trial = 0; trial < 60; ++trial) {
        Scatter(scene, composed.Random, trial);
        const int32_t scroll = scene.ScrollPos;
        gfx::MemoryCanvas model = Memory(scene.WorkBitmap);
        ModelCompose(scene, model, {0, 0, kWidth, kHeight}, scroll);
        scene.ComposeFrame();
        ASSERT_TRUE(std::ranges::equal(Memory(scene.WorkBitmap).Pixels(), model.Pixels()))
            << "frame, trial " << trial;
        // One pixel is spoiled so that a held frame that drew nothing would fail. Trials stop at
        // 59, which keeps the diagonal inside the frame. The model is not redrawn: the held frame
        // must match it at the same scroll.
        Memory(scene.WorkBitmap).SetPixel(trial, trial, 0x00123456);
        scene.ComposeHeldFrame();
        ASSERT_TRUE(std::ranges::equal(Memory(scene.WorkBitmap).Pixels(), model.Pixels()))
            << "held frame, trial " << trial;
    }
}

// The scene's own surfaces are composed row by row; whatever else is handed over is refused
// before anything is drawn, so the caller goes through the canvases.
TEST(RowComposition, TakesTheScenesSurfacesAndRefusesWhatItCannotReadDirectly) {
    Composed composed(13);
    FlightScene& scene = composed.Scene;
    gfx::Canvas& work = *scene.WorkBitmap;
    gfx::Canvas& ground = *scene.BackBitmap;
    RowComposer rows;
    ASSERT_TRUE(rows.Begin(work, ground, kHeight - 1));
    scene.ForEachSprite(
        [&](const TSpriteCell& cell, int32_t x, int32_t y) { EXPECT_TRUE(rows.Add(cell, x, y)); });

    gfx::MemoryCanvas otherOrder(kWidth, kHeight, 0, gfx::PixelOrder::Rgb);
    gfx::MemoryCanvas otherSize(kWidth, kHeight + 1);
    testing::RecordingCanvas recording(kWidth, kHeight);
    struct Case {
        const char* name;
        // A reference, so that the case using the frame as its own ground passes the very same
        // canvas.
        gfx::Canvas& ground;
        int32_t scroll;
    };
    const Case grounds[] = {
        {"a ground of the other pixel order", otherOrder, 0},
        {"a ground of another size", otherSize, 0},
        {"a ground that keeps its pixels", recording, 0},
        {"the frame as its own ground", work, 0},
        {"a scroll below the top", ground, -1},
        {"a scroll past the bottom", ground, kHeight},
    };
    for (const Case& c : grounds) EXPECT_FALSE(rows.Begin(work, c.ground, c.scroll)) << c.name;

    gfx::MemoryCanvas sheet(20, 10);
    struct CellCase {
        const char* name;
        TSpriteCell cell;
        bool taken;
    };
    // Against a 20 x 10 sheet the first cell fits exactly, its mask ending at column 20. Moving
    // the mask to 11 ends it at 21, and moving the image down to 1 ends it at row 11, so a single
    // pixel too many is enough for refusal.
    const CellCase cells[] = {
        {"a cell inside its sheet", {&sheet, 0, 0, 10, 0, 10, 10}, true},
        {"an unbuilt cell", {nullptr, 0, 0, 10, 0, 10, 10}, true},
        {"a mask past the sheet's right edge", {&sheet, 0, 0, 11, 0, 10, 10}, false},
        {"an image past the sheet's bottom", {&sheet, 0, 1, 10, 0, 10, 10}, false},
        {"an image left of the sheet", {&sheet, -1, 0, 10, 0, 10, 10}, false},
        {"a sheet of the other order", {&otherOrder, 0, 0, 10, 0, 10, 10}, false},
        {"a sheet that keeps its pixels", {&recording, 0, 0, 10, 0, 10, 10}, false},
        {"the frame as its sheet", {&work, 0, 0, 10, 0, 10, 10}, false},
    };
    for (const CellCase& c : cells) {
        // Begin is called again for each cell, so that a cell refused earlier has no bearing on
        // the next.
        ASSERT_TRUE(rows.Begin(work, ground, 0));
        EXPECT_EQ(rows.Add(c.cell, 5, 5), c.taken) << c.name;
        // Off the frame a cell draws nothing, whatever its sheet.
        EXPECT_TRUE(rows.Add(c.cell, kWidth, 0)) << c.name << ", off the frame";
    }
}

// A cell reaching past its sheet is drawn through the canvases, which cut it at the sheet.
TEST(RowComposition, ACellPastItsSheetIsClippedAsTheCanvasesClipIt) {
    Composed composed(14);
    FlightScene& scene = composed.Scene;
    Scatter(scene, composed.Random, 0);
    TSpriteCell& cell = scene.BigPlaneCells[scene.BigPlane.Cell];
    // Half of the mask now lies past the picture's right edge. The cell is changed in the scene
    // itself, so the model and the scene draw the same one.
    cell.MaskX = scene.BigPlaneImage->Width() - cell.Width / 2;
    // Scatter may have put the plane off the frame, where the cut cell would not be tested, so it
    // is placed a third of the way in.
    scene.BigPlane.X = kWidth / 3;
    scene.BigPlane.Y = kHeight / 3;
    gfx::MemoryCanvas model = Memory(scene.WorkBitmap);
    ModelCompose(scene, model, {0, 0, kWidth, kHeight}, scene.ScrollPos);
    scene.ComposeWithin({0, 0, kWidth, kHeight});
    EXPECT_TRUE(std::ranges::equal(Memory(scene.WorkBitmap).Pixels(), model.Pixels()));
}

}  // namespace
}  // namespace scene
