#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gfx/memory_canvas.h"
#include "scene/flight_scene.h"
#include "scene/scene_platform.h"
#include "settings/saver_settings.h"

namespace scene::testing {

// A memory canvas that also logs what is drawn on it, for pinning where copies land.
class RecordingCanvas final : public gfx::Canvas {
public:
    struct Copy {
        gfx::Rect Dest;
        const gfx::Canvas* Source;
        gfx::Rect SourceRect;
        gfx::RasterOp Op;
    };

    RecordingCanvas(int32_t width, int32_t height) : inner_(width, height) {}
    explicit RecordingCanvas(const gfx::Image& image) : inner_(image) {}

    int32_t Width() const override { return inner_.Width(); }
    int32_t Height() const override { return inner_.Height(); }
    void CopyRect(const gfx::Rect& dest, gfx::Canvas& source, const gfx::Rect& rect) override;
    void FillRect(const gfx::Rect& rect) override;

    const gfx::MemoryCanvas& Pixels() const { return inner_; }
    std::vector<Copy> Copies;
    std::vector<gfx::Rect> Fills;

private:
    gfx::MemoryCanvas inner_;
};

RecordingCanvas& Recorded(gfx::Canvas& canvas);

// A sheet following the conventions: in every frame of frameWidth, image frames show a colour
// square on black, mask frames (those at or after maskStart) a black square on white.
gfx::Image SyntheticSheet(int32_t width, int32_t height, int32_t frameWidth, int32_t maskStart,
                          const std::vector<gfx::Color>& frameColours);

// Sheets of the built-in sizes (367 x 71, 163 x 105, 150 x 75, 600 x 142, 200 x 200).
ScenePictures SyntheticPictures();

// A plain sheet of the given size, for geometry alone.
gfx::Image PlainPicture(int32_t width, int32_t height, gfx::Color colour = 0);

// A screen whose size can change between calls, a fixed clock, recording canvases, and picture
// files served from a table (a name not in it fails to load as a missing file would).
struct TestWorld {
    explicit TestWorld(int32_t width = 1024, int32_t height = 768) : Width(width), Height(height) {}

    int32_t Width;
    int32_t Height;
    int64_t Clock = 1700000000;
    std::map<std::string, gfx::Image> Files;
    std::vector<std::string> Loaded;
    int32_t Grabs = 0;

    ScenePlatform Platform();
};

// Counts and switches used across the tests: everything shown, built-in sheets, a fill.
settings::SaverSettings AllOn();

}  // namespace scene::testing
