#include "scene/memory_platform.h"

#include "gfx/bitmap_file.h"
#include "gfx/memory_canvas.h"

namespace scene {

gfx::Color SyntheticDesktopColor(int32_t x, int32_t y, int32_t width, int32_t height) {
    // Works in 64 bits so that at * 255 cannot overflow. The last pixel reaches exactly 255: with
    // a width of 640, x = 320 gives 81600 / 639 = 127 and x = 639 gives 255. A size of 1 would
    // divide by zero, so it yields 0.
    const auto ramp = [](int64_t at, int64_t size) {
        return static_cast<uint32_t>(size > 1 ? at * 255 / (size - 1) : 0);
    };
    // Red sits in the lowest byte, green in the next, and blue is a constant 0x60.
    return ramp(x, width) | ramp(y, height) << 8 | uint32_t{0x60} << 16;
}

ScenePlatform MakeMemoryPlatform(int32_t screenWidth, int32_t screenHeight, int64_t clockSeconds) {
    ScenePlatform platform;
    platform.ScreenWidth = [screenWidth] { return screenWidth; };
    platform.ScreenHeight = [screenHeight] { return screenHeight; };
    platform.ClockSeconds = [clockSeconds] { return clockSeconds; };
    platform.MakeBlankSurface = [](int32_t w, int32_t h) {
        return std::make_unique<gfx::MemoryCanvas>(w, h, 0x00FFFFFF);
    };
    platform.MakePictureSurface = [](const gfx::Image& picture) {
        return std::make_unique<gfx::MemoryCanvas>(picture);
    };
    platform.LoadPicture = [](const std::string& path) { return gfx::LoadBitmapFile(path); };
    platform.GrabScreen = [screenWidth, screenHeight](gfx::Canvas& dest) {
        gfx::MemoryCanvas desktop(screenWidth, screenHeight);
        for (int32_t y = 0; y < screenHeight; ++y) {
            for (int32_t x = 0; x < screenWidth; ++x) {
                desktop.SetPixel(x, y, SyntheticDesktopColor(x, y, screenWidth, screenHeight));
            }
        }
        // dest may still be in another mode, such as the SRCPAINT that DrawCell leaves, which
        // would blend the desktop into the old pixels.
        dest.SetCopyMode(gfx::kSrcCopy);
        dest.CopyRect({0, 0, screenWidth, screenHeight}, desktop,
                      {0, 0, screenWidth, screenHeight});
    };
    return platform;
}

ScenePictures LoadPictureFolder(const std::string& folder) {
    const auto load = [&folder](const char* name) {
        return gfx::LoadBitmapFile(folder + "/" + name);
    };
    // The order must match the fields of ScenePictures. Braces evaluate left to right, so the
    // first unreadable file is the one reported.
    return ScenePictures{load("plane.bmp"), load("kumo.bmp"), load("wood.bmp"),
                         load("bigplane.bmp"), load("tile.bmp")};
}

}  // namespace scene
