#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>

#include "gfx/canvas.h"
#include "scene/mover.h"
#include "scene/random_generator.h"
#include "scene/scene_platform.h"
#include "scene/sprite_cell.h"
#include "settings/saver_settings.h"

namespace scene {

// The whole flight scene: the sheets, the two screen-sized pictures, the tables of planes,
// clouds and trees, and the operations the saver window runs on them. The window calls, in this
// order, CreateBitmaps, BuildBackground, SetupTrees, SetupPlanes, SetupClouds, SetupBigPlane;
// then Step on every timer tick and presents WorkBitmap itself, or has a FrameSequence step it. A
// set-up that raises leaves its objects unbuilt; Step never draws from a cell that was not built.
class FlightScene {
public:
    static constexpr int32_t kMaxPlanes = 30;
    static constexpr int32_t kMaxClouds = 30;
    static constexpr int32_t kMaxTrees = 100;
    // The sprite cells: plane i flies on cells i and i + kSecondFrameOffset (its two propeller
    // frames), cloud j on cell kCloudCellBase + j.
    static constexpr int32_t kSecondFrameOffset = kMaxPlanes;
    static constexpr int32_t kCloudCellBase = 2 * kMaxPlanes;
    static constexpr int32_t kCellCount = kCloudCellBase + kMaxClouds;

    // Counts above the tables are brought down to the table size here.
    FlightScene(const settings::SaverSettings& settings, ScenePlatform platform,
                const ScenePictures& pictures);

    // CreateBitmaps and the five set-ups, in the order above; a failing one stops the rest.
    void SetUp();
    void CreateBitmaps();  // BackBitmap, W x H, white; WorkBitmap, the platform's frame surface
    void BuildBackground();
    void SetupTrees();
    void SetupPlanes();
    void SetupClouds();
    void SetupBigPlane();

    // One frame step without the presentation: move, then compose the frame.
    void Step();
    void MoveObjects();
    // The whole frame over the moved objects: copy the ground, advance the scroll, draw.
    void ComposeFrame();
    void CopyBackground();
    void AdvanceScroll();
    void DrawObjects();

    // The ground and then the objects, cut down to the rectangle: the pixels the copy and the
    // draw of Step put there.
    void ComposeWithin(const gfx::Rect& rect);
    // The same for each rectangle in turn.
    void ComposeWithin(std::span<const gfx::Rect> rects);
    // WorkBitmap whole again as the last frame showed it, for a presenter that composed only
    // parts of it: the ground as it lay for that frame, the objects where they are. Nothing moves.
    void ComposeHeldFrame();

    // The objects in the order DrawObjects draws them: visit(cell, x, y) for each, unbuilt
    // cells included.
    template <typename Visit>
    void ForEachSprite(Visit visit) const;

    int32_t ScreenWidth() const { return platform_.ScreenWidth(); }
    int32_t ScreenHeight() const { return platform_.ScreenHeight(); }
    const settings::SaverSettings& Settings() const { return settings_; }

    std::array<TMover, kMaxPlanes> Planes{};
    std::array<gfx::Rect, kMaxPlanes> PlaneAreas{};
    std::array<int32_t, kMaxPlanes> PlaneSpeedX{};
    std::array<int32_t, kMaxPlanes> PlaneSpeedY{};
    std::array<TMover, kMaxClouds> Clouds{};
    std::array<TSpriteCell, kCellCount> Cells{};
    TMover BigPlane{};
    std::array<TSpriteCell, 2> BigPlaneCells{};
    std::array<TMover, kMaxTrees> Trees{};
    std::array<TSpriteCell, kMaxTrees> TreeCells{};
    int32_t ScrollPos = 0;

    std::unique_ptr<gfx::Canvas> PlaneImage;
    std::unique_ptr<gfx::Canvas> KumoImage;
    std::unique_ptr<gfx::Canvas> WoodImage;
    std::unique_ptr<gfx::Canvas> BigPlaneImage;
    std::unique_ptr<gfx::Canvas> Image1;
    std::unique_ptr<gfx::Canvas> BackBitmap;
    std::unique_ptr<gfx::Canvas> WorkBitmap;

private:
    std::pair<int32_t, int32_t> ScreenSize() const;
    void ReplaceSheet(std::unique_ptr<gfx::Canvas>& sheet, const std::string& path);
    void MovePlanes();
    void MoveClouds();
    void MoveBigPlane();
    void TileBackground();
    void CopyGroundAt(const gfx::Rect& rect, int32_t scrollPos, int32_t height);
    bool ComposeScreenRows(int32_t scrollPos);
    bool ComposeRows(std::span<const gfx::Rect> rects, int32_t scrollPos);

    settings::SaverSettings settings_;
    ScenePlatform platform_;
    RandomGenerator random_;
    int32_t heldScrollPos_ = 0;  // where the ground lay for the frame last composed
};

template <typename Visit>
void FlightScene::ForEachSprite(Visit visit) const {
    for (int32_t k = 0; k < settings_.PNum; ++k) {
        visit(Cells[Planes[k].Cell], Planes[k].X, Planes[k].Y);
    }
    if (settings_.Kumo) {
        for (int32_t l = 0; l < settings_.KNum; ++l) {
            visit(Cells[kCloudCellBase + Clouds[l].Cell], Clouds[l].X, Clouds[l].Y);
        }
    }
    if (settings_.Bigplane) visit(BigPlaneCells[BigPlane.Cell], BigPlane.X, BigPlane.Y);
}

}  // namespace scene
