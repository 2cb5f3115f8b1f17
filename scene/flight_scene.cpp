#include "scene/flight_scene.h"

#include <algorithm>
#include <utility>

#include "base/exception.h"
#include "scene/plane_sheet.h"
#include "scene/row_composer.h"

namespace scene {
namespace {

settings::SaverSettings WithCountsInTables(settings::SaverSettings settings) {
    settings.PNum = std::min(settings.PNum, FlightScene::kMaxPlanes);
    settings.KNum = std::min(settings.KNum, FlightScene::kMaxClouds);
    settings.WNum = std::min(settings.WNum, FlightScene::kMaxTrees);
    return settings;
}

}  // namespace

// The set-ups divide by the screen's size; a screen without one is refused rather than
// divided by.
std::pair<int32_t, int32_t> FlightScene::ScreenSize() const {
    const int32_t w = ScreenWidth(), h = ScreenHeight();
    if (w <= 0 || h <= 0) {
        throw vz::Exception("The screen size " + std::to_string(w) + " x " + std::to_string(h) +
                            " cannot hold the scene");
    }
    return {w, h};
}

FlightScene::FlightScene(const settings::SaverSettings& settings, ScenePlatform platform,
                         const ScenePictures& pictures)
    : settings_(WithCountsInTables(settings)),
      platform_(std::move(platform)),
      random_(platform_.ClockSeconds) {
    PlaneImage = platform_.MakePictureSurface(pictures.Plane);
    KumoImage = platform_.MakePictureSurface(pictures.Kumo);
    WoodImage = platform_.MakePictureSurface(pictures.Wood);
    BigPlaneImage = platform_.MakePictureSurface(pictures.BigPlane);
    Image1 = platform_.MakePictureSurface(pictures.Tile);
}

void FlightScene::SetUp() {
    CreateBitmaps();
    BuildBackground();
    SetupTrees();
    SetupPlanes();
    SetupClouds();
    SetupBigPlane();
}

void FlightScene::CreateBitmaps() {
    const auto [w, h] = ScreenSize();
    BackBitmap = platform_.MakeBlankSurface(w, h);
    WorkBitmap = platform_.MakeFrameSurface ? platform_.MakeFrameSurface(w, h)
                                            : platform_.MakeBlankSurface(w, h);
}

// A sheet takes the size of every picture it is given that has pixels; a failed load raises
// before anything changes.
void FlightScene::ReplaceSheet(std::unique_ptr<gfx::Canvas>& sheet, const std::string& path) {
    const gfx::Image picture = platform_.LoadPicture(path);
    if (picture.Width > 0 && picture.Height > 0) sheet = platform_.MakePictureSurface(picture);
}

void FlightScene::BuildBackground() {
    const auto [w, h] = ScreenSize();
    if (settings_.Desktop) {
        platform_.GrabScreen(*BackBitmap);
    } else if (settings_.Fills) {
        BackBitmap->SetBrushColor(settings_.LBack);
        BackBitmap->FillRect({0, 0, w, h});
    } else if (settings_.Bitmap) {
        if (!settings_.LBitmap.empty()) ReplaceSheet(Image1, settings_.LBitmap);
        TileBackground();
    }
}

// The ground shows the tile at every multiple of its size. It is copied once; then the filled
// strip is doubled across the screen and the filled band doubled down it, so a small tile
// costs copies in proportion to the logarithm of the screen's size over the tile's, not to
// their ratio.
void FlightScene::TileBackground() {
    const int32_t w = ScreenWidth(), h = ScreenHeight();
    gfx::Canvas& tile = *Image1;
    const int32_t tw = tile.Width(), th = tile.Height();
    if (tw <= 0 || th <= 0) return;
    gfx::Canvas& back = *BackBitmap;
    back.SetCopyMode(gfx::kSrcCopy);
    back.CopyRect({0, 0, tw, th}, tile, {0, 0, tw, th});
    const int32_t stripHeight = std::min(th, h);
    for (int64_t filled = tw; filled < w; filled *= 2) {
        const auto x = static_cast<int32_t>(filled);
        const int32_t width = std::min(x, w - x);
        back.CopyRect({x, 0, x + width, stripHeight}, back, {0, 0, width, stripHeight});
    }
    for (int64_t filled = th; filled < h; filled *= 2) {
        const auto y = static_cast<int32_t>(filled);
        const int32_t height = std::min(y, h - y);
        back.CopyRect({0, y, w, y + height}, back, {0, 0, w, height});
    }
}

void FlightScene::SetupTrees() {
    if (!settings_.LWood.empty()) ReplaceSheet(WoodImage, settings_.LWood);
    random_.ReseedRandom();
    const auto [w, h] = ScreenSize();
    const int32_t ww = WoodImage->Width(), wh = WoodImage->Height();
    for (int32_t i = 0; i < settings_.WNum; ++i) {
        Trees[i].X = random_.NextRandom() % w - ww;
        Trees[i].Y = random_.NextRandom() % h - wh;
        Trees[i].DX = 0;
        Trees[i].DY = 0;
        Trees[i].Cell = 0;
        InitCell(TreeCells[i], *WoodImage, 0, 0, ww / 2, 0, ww / 2, wh);
    }
    if (!settings_.Wood) return;
    for (int32_t j = 0; j < settings_.WNum; ++j) {
        DrawCell(TreeCells[Trees[j].Cell], *BackBitmap, Trees[j].X, Trees[j].Y);
    }
}

void FlightScene::SetupPlanes() {
    const auto [w, h] = ScreenSize();
    const int32_t count = settings_.PNum;
    random_.ReseedRandom();
    for (int32_t i = 0; i < count; ++i) {
        PlaneSpeedX[i] = random_.NextRandom() % 20 + 1;
        PlaneSpeedY[i] = random_.NextRandom() % 20 + 1;
        Planes[i] = TMover{(w / count) * i, h / 4, PlaneSpeedX[i], PlaneSpeedY[i], 0};
    }
    using namespace plane_sheet;
    gfx::Canvas& sheet = *PlaneImage;
    const int32_t b = kSecondFrameOffset;
    for (int32_t k = 0; k < count; k += 2) {
        InitCell(Cells[k], sheet, kBlueA, 0, kMaskA, 0, kFrameWidth, kFrameHeight);
        InitCell(Cells[k + 1], sheet, kMagentaA, 0, kMaskA, 0, kFrameWidth, kFrameHeight);
        InitCell(Cells[k + b], sheet, kBlueB, 0, kMaskB, 0, kFrameWidth, kFrameHeight);
        InitCell(Cells[k + b + 1], sheet, kMagentaB, 0, kMaskB, 0, kFrameWidth, kFrameHeight);
    }
    random_.ReseedRandom();
    for (int32_t j = 0; j < count; ++j) {
        const int32_t left = (random_.NextRandom() % w) / 4;
        const int32_t top = (random_.NextRandom() % h) / 4;
        PlaneAreas[j] = {left, top, left + 3 * (w / 4), top + 3 * (h / 4)};
    }
}

void FlightScene::SetupClouds() {
    if (!settings_.LKumo.empty()) ReplaceSheet(KumoImage, settings_.LKumo);
    random_.ReseedRandom();
    const auto [w, h] = ScreenSize();
    const int32_t kw = KumoImage->Width(), kh = KumoImage->Height();
    for (int32_t i = 0; i < settings_.KNum; ++i) {
        Clouds[i].X = random_.NextRandom() % w;
        Clouds[i].Y = random_.NextRandom() % h;
        Clouds[i].DX = 0;
        Clouds[i].DY = random_.NextRandom() % 20 + 1;
        Clouds[i].Cell = 0;
        InitCell(Cells[kCloudCellBase + i], *KumoImage, 0, 0, kw / 2, 0, kw / 2, kh);
    }
}

void FlightScene::SetupBigPlane() {
    if (!settings_.LBplane.empty()) ReplaceSheet(BigPlaneImage, settings_.LBplane);
    random_.ReseedRandom();
    const auto [w, h] = ScreenSize();
    BigPlane.X = 2 * ((random_.NextRandom() % w) / 4) + w / 4;
    BigPlane.Y = h;
    BigPlane.DX = random_.NextRandom() % 10 + 2;
    BigPlane.DY = random_.NextRandom() % 10 + 2;
    BigPlane.Cell = 0;
    const int32_t q = BigPlaneImage->Width() / 4, bh = BigPlaneImage->Height();
    InitCell(BigPlaneCells[0], *BigPlaneImage, 0, 0, 2 * q, 0, q, bh);
    InitCell(BigPlaneCells[1], *BigPlaneImage, q, 0, 3 * q, 0, q, bh);
}

void FlightScene::Step() {
    MoveObjects();
    ComposeFrame();
}

void FlightScene::ComposeFrame() {
    if (ComposeScreenRows(ScrollPos)) {
        AdvanceScroll();
        return;
    }
    CopyBackground();
    AdvanceScroll();
    DrawObjects();
}

void FlightScene::MoveObjects() {
    MovePlanes();
    MoveClouds();
    MoveBigPlane();
}

// Strict comparisons: a plane exactly on an edge does not turn. A turn points the velocity
// back towards the area; it does not reflect the position.
void FlightScene::MovePlanes() {
    for (int32_t i = 0; i < settings_.PNum; ++i) {
        TMover& plane = Planes[i];
        const gfx::Rect& area = PlaneAreas[i];
        plane.X += plane.DX;
        plane.Y += plane.DY;
        if (plane.X > area.Right) plane.DX = -PlaneSpeedX[i];
        if (plane.X < area.Left) plane.DX = PlaneSpeedX[i];
        if (plane.Y > area.Bottom) plane.DY = -PlaneSpeedY[i];
        if (plane.Y < area.Top) plane.DY = PlaneSpeedY[i];
        plane.Cell = plane.Cell == i ? i + kSecondFrameOffset : i;
    }
}

void FlightScene::MoveClouds() {
    const int32_t h = ScreenHeight();
    for (int32_t j = 0; j < settings_.KNum; ++j) {
        TMover& cloud = Clouds[j];
        cloud.X += cloud.DX;
        cloud.Y += cloud.DY;
        if (cloud.Y > h) cloud.Y = -200;
        cloud.Cell = j;
    }
}

// The big plane climbs on unseen until it is a whole screen above the top, which sets the
// pause before it comes back in at the bottom.
void FlightScene::MoveBigPlane() {
    const int32_t w = ScreenWidth(), h = ScreenHeight();
    BigPlane.X += BigPlane.DX;
    BigPlane.Y -= BigPlane.DY;
    if (BigPlane.X > 3 * (w / 4)) BigPlane.DX = -BigPlane.DX;
    if (BigPlane.X < w / 4) BigPlane.DX = -BigPlane.DX;
    BigPlane.Cell = BigPlane.Cell == 0 ? 1 : 0;
    if (BigPlane.Y < -h) BigPlane.Y = h;
}

void FlightScene::CopyBackground() {
    const int32_t h = ScreenHeight();
    CopyGroundAt({0, 0, ScreenWidth(), h}, ScrollPos, h);
}

// Row r of the ground lands on row (r + s) mod H of the frame: the rows from s down come from
// the ground's top (copied first), those above s from its bottom.
void FlightScene::CopyGroundAt(const gfx::Rect& rect, int32_t s, int32_t h) {
    if (!BackBitmap || !WorkBitmap) return;
    gfx::Canvas& work = *WorkBitmap;
    work.SetCopyMode(gfx::kSrcCopy);
    if (rect.Bottom > s) {
        const int32_t top = std::max(rect.Top, s);
        work.CopyRect({rect.Left, top, rect.Right, rect.Bottom}, *BackBitmap,
                      {rect.Left, top - s, rect.Right, rect.Bottom - s});
    }
    if (rect.Top < s) {
        const int32_t bottom = std::min(rect.Bottom, s);
        work.CopyRect({rect.Left, rect.Top, rect.Right, bottom}, *BackBitmap,
                      {rect.Left, rect.Top - s + h, rect.Right, bottom - s + h});
    }
}

// Speeds 0..20 on a screen taller than that follow the plain rule; any other speed, or a
// screen that changed size, is wrapped into 0 .. H - 1 so the copy never leaves the ground.
void FlightScene::AdvanceScroll() {
    const int64_t h = ScreenHeight();
    heldScrollPos_ = ScrollPos;
    int64_t next = int64_t{ScrollPos} + settings_.BSpeed;
    if (next >= h) next -= h;
    if (next < 0 || next >= h) next = h > 0 ? (next % h + h) % h : 0;
    ScrollPos = static_cast<int32_t>(next);
}

void FlightScene::DrawObjects() {
    if (!WorkBitmap) return;
    gfx::Canvas& work = *WorkBitmap;
    ForEachSprite(
        [&](const TSpriteCell& cell, int32_t x, int32_t y) { DrawCell(cell, work, x, y); });
}

void FlightScene::ComposeWithin(const gfx::Rect& rect) { ComposeWithin({&rect, 1}); }

void FlightScene::ComposeWithin(std::span<const gfx::Rect> rects) {
    if (!WorkBitmap || ComposeRows(rects, ScrollPos)) return;
    gfx::Canvas& work = *WorkBitmap;
    for (const gfx::Rect& rect : rects) {
        // The ground's own height, so that a copy of many small rectangles does not ask the
        // screen's size for each.
        if (BackBitmap) CopyGroundAt(rect, ScrollPos, BackBitmap->Height());
        ForEachSprite([&](const TSpriteCell& cell, int32_t x, int32_t y) {
            DrawCellWithin(cell, work, x, y, rect);
        });
    }
}

void FlightScene::ComposeHeldFrame() {
    if (ComposeScreenRows(heldScrollPos_)) return;
    const int32_t h = ScreenHeight();
    CopyGroundAt({0, 0, ScreenWidth(), h}, heldScrollPos_, h);
    DrawObjects();
}

// The whole screen a row at a time, when the surfaces are the screen's size (else the copy and
// the draw through the canvases clip in their own ways).
bool FlightScene::ComposeScreenRows(int32_t scrollPos) {
    const int32_t w = ScreenWidth(), h = ScreenHeight();
    if (!WorkBitmap || WorkBitmap->Width() != w || WorkBitmap->Height() != h) return false;
    const gfx::Rect screen{0, 0, w, h};
    return ComposeRows({&screen, 1}, scrollPos);
}

// The ground at scrollPos and every object, a row at a time on the pixels, the objects found
// once for all the rectangles; false, with nothing drawn, when a surface keeps its pixels out of
// reach.
bool FlightScene::ComposeRows(std::span<const gfx::Rect> rects, int32_t scrollPos) {
    static_assert(kMaxPlanes + kMaxClouds + 1 <= RowComposer::kMaxSprites);
    if (!WorkBitmap || !BackBitmap) return false;
    RowComposer rows;
    if (!rows.Begin(*WorkBitmap, *BackBitmap, scrollPos)) return false;
    bool direct = true;
    ForEachSprite([&](const TSpriteCell& cell, int32_t x, int32_t y) {
        direct = direct && rows.Add(cell, x, y);
    });
    if (!direct) return false;
    for (const gfx::Rect& rect : rects) rows.Compose(rect);
    return true;
}

}  // namespace scene
