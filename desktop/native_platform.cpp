/*
 * Builds a scene::ScenePlatform out of small functions that carry the display's facts with them,
 * so the scene can ask for its size, clock, surfaces and screen without knowing the display.
 * Nothing is read or drawn while it is built: the work happens when the scene calls a function.
 * The built-in pictures are decoded anew at each request.
 */
#include "desktop/native_platform.h"

#include <ctime>
#include <span>

#include "base/exception.h"
#include "desktop/builtin_pictures.h"
#include "gfx/bitmap_file.h"

namespace desktop {

scene::ScenePlatform MakeNativePlatform(int32_t sceneWidth, int32_t sceneHeight,
                                        std::optional<int64_t> seed, gfx::PixelOrder order,
                                        std::shared_ptr<const gfx::Image> desktop,
                                        int32_t outputNumber) {
    scene::ScenePlatform platform;
    platform.ScreenWidth = [sceneWidth] { return sceneWidth; };
    platform.ScreenHeight = [sceneHeight] { return sceneHeight; };
    // With a seed of 100, output 2 gets 102 at every call; without one the time is read afresh
    // each time.
    platform.ClockSeconds = [seed, outputNumber] {
        return (seed ? *seed : static_cast<int64_t>(std::time(nullptr))) + outputNumber;
    };
    platform.MakeBlankSurface = [order](int32_t w, int32_t h) {
        return std::make_unique<gfx::MemoryCanvas>(w, h, 0x00FFFFFF, order);
    };
    platform.MakePictureSurface = [order](const gfx::Image& picture) {
        return std::make_unique<gfx::MemoryCanvas>(picture, order);
    };
    platform.LoadPicture = [](const std::string& path) { return gfx::LoadBitmapFile(path); };
    // The captured pointer keeps the snapshot alive as long as this function.
    platform.GrabScreen = [desktop, order](gfx::Canvas& dest) {
        if (!desktop) throw vz::Exception("no snapshot of the desktop");
        gfx::MemoryCanvas shot(*desktop, order);
        dest.SetCopyMode(gfx::kSrcCopy);
        dest.CopyRect({0, 0, shot.Width(), shot.Height()}, shot,
                      {0, 0, shot.Width(), shot.Height()});
    };
    return platform;
}

scene::ScenePictures BuiltinPictures() {
    const auto decode = [](const char* name) {
        return gfx::DecodeBitmap(BuiltinPicture(name), name);
    };
    return {decode("plane.bmp"), decode("kumo.bmp"), decode("wood.bmp"), decode("bigplane.bmp"),
            decode("tile.bmp")};
}

}  // namespace desktop
