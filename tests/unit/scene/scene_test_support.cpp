/*
 * Draws picture sheets in memory and supplies the screen, clock and picture files that scene tests
 * run on. The platform hands out recording canvases, which log each copy and fill and then pass it
 * to an inner memory canvas, so a test can check both the calls and the pixels.
 */
#include "scene_test_support.h"

#include <cstdlib>

#include "base/exception.h"
#include "scene/scene_setup.h"

namespace scene::testing {

void RecordingCanvas::CopyRect(const gfx::Rect& dest, gfx::Canvas& source, const gfx::Rect& rect) {
    // Logged before the source is unwrapped: a source that is not a RecordingCanvas makes Recorded
    // throw std::bad_cast with the entry already in Copies. The entry points to the source without
    // owning it.
    Copies.push_back({dest, &source, rect, CopyMode()});
    // Callers set the mode on this canvas but inner_ does the drawing, so the mode is handed over
    // before every copy, as the brush colour is before every fill.
    inner_.SetCopyMode(CopyMode());
    inner_.CopyRect(dest, Recorded(source).inner_, rect);
}

void RecordingCanvas::FillRect(const gfx::Rect& rect) {
    Fills.push_back(rect);
    inner_.SetBrushColor(BrushColor());
    inner_.FillRect(rect);
}

RecordingCanvas& Recorded(gfx::Canvas& canvas) { return dynamic_cast<RecordingCanvas&>(canvas); }

gfx::Image SyntheticSheet(int32_t width, int32_t height, int32_t frameWidth, int32_t maskStart,
                          const std::vector<gfx::Color>& frameColours) {
    gfx::Image sheet{width, height, std::vector<gfx::Color>(size_t(width) * height, 0)};
    for (int32_t x = 0; x < width; ++x) {
        // Image and mask diamonds line up only when maskStart is a multiple of frameWidth, as 244
        // = 4 * 61 is.
        const int32_t frame = x / frameWidth, inFrame = x % frameWidth;
        const bool mask = x >= maskStart;
        for (int32_t y = 0; y < height; ++y) {
            // The object: a diamond inside the frame.
            const int32_t dx = std::abs(2 * inFrame - frameWidth), dy = std::abs(2 * y - height);
            // This is dx / frameWidth + dy / height < 1 without division. Column 0 of a frame has
            // dx = frameWidth and so stays outside, as does the spare column 366 of the 367 wide
            // sheet.
            const bool object = dx * height + dy * frameWidth < frameWidth * height;
            gfx::Color& pixel = sheet.Pixels[size_t(y) * width + x];
            if (mask) {
                pixel = object ? 0 : 0x00FFFFFF;
            } else if (object) {
                pixel = frameColours[frame % frameColours.size()];
            }
        }
    }
    return sheet;
}

ScenePictures SyntheticPictures() {
    gfx::Image tile = PlainPicture(200, 200, 0x00808000);
    for (int32_t y = 40; y < 80; ++y) {
        for (int32_t x = 30; x < 170; ++x) tile.Pixels[size_t(y) * 200 + x] = 0x00000080;
    }
    return ScenePictures{
        SyntheticSheet(367, 71, 61, 244, {0xFF0000, 0xCC0000, 0xFF00FF, 0xCC00CC}),
        SyntheticSheet(163, 105, 81, 81, {0xE0E0E0}),
        SyntheticSheet(150, 75, 75, 75, {0x008000}),
        SyntheticSheet(600, 142, 150, 300, {0x00FFFF, 0x00CCCC}),
        tile,
    };
}

gfx::Image PlainPicture(int32_t width, int32_t height, gfx::Color colour) {
    return gfx::Image{width, height, std::vector<gfx::Color>(size_t(width) * height, colour)};
}

// The functions capture this, so the TestWorld must stay in place and outlive the platform. In
// return, a change to Width, Height, Clock or Files shows at the next call.
ScenePlatform TestWorld::Platform() {
    ScenePlatform platform;
    platform.ScreenWidth = [this] { return Width; };
    platform.ScreenHeight = [this] { return Height; };
    platform.ClockSeconds = [this] { return Clock; };
    platform.MakeBlankSurface = [](int32_t w, int32_t h) {
        return std::make_unique<RecordingCanvas>(w, h);
    };
    platform.MakePictureSurface = [](const gfx::Image& image) {
        return std::make_unique<RecordingCanvas>(image);
    };
    platform.LoadPicture = [this](const std::string& path) {
        Loaded.push_back(path);
        const auto found = Files.find(path);
        if (found == Files.end())
            throw vz::Exception("Cannot open the picture file \"" + path + "\"");
        return found->second;
    };
    platform.GrabScreen = [this](gfx::Canvas& dest) {
        ++Grabs;
        dest.SetBrushColor(0x00ABCDEF);
        dest.FillRect({0, 0, Width, Height});
    };
    return platform;
}

settings::SaverSettings AllOn() {
    settings::SaverSettings s = FullSceneSettings();
    s.Bitmap = false;
    s.Fills = true;
    s.LBack = 0x00406080;
    return s;
}

}  // namespace scene::testing
