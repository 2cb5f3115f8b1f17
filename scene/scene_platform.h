#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "gfx/canvas.h"
#include "gfx/image.h"

namespace scene {

// What the scene needs of the platform, injected so that the scene itself stays portable. The
// saver supplies GDI versions; the tools and tests supply memory ones. Every member must be set
// but MakeFrameSurface.
struct ScenePlatform {
    // The screen's width and height in pixels, asked at every use.
    std::function<int32_t()> ScreenWidth;
    std::function<int32_t()> ScreenHeight;
    // The current time in whole seconds, for reseeding the random generator.
    std::function<int64_t()> ClockSeconds;
    // A new surface: blank white of the given size, or holding a copy of the picture. The
    // surfaces of one scene must be of one kind, since they copy only among their own kind.
    std::function<std::unique_ptr<gfx::Canvas>(int32_t width, int32_t height)> MakeBlankSurface;
    std::function<std::unique_ptr<gfx::Canvas>(const gfx::Image& picture)> MakePictureSurface;
    // The frame the scene composes (WorkBitmap), of the given size and of the same kind: where
    // the output shows it from (a shared image, a buffer). Unset: a blank surface.
    std::function<std::unique_ptr<gfx::Canvas>(int32_t width, int32_t height)> MakeFrameSurface;
    // Loads a picture file chosen by the user (UTF-8 path); raises vz::Exception on failure.
    std::function<gfx::Image(const std::string& path)> LoadPicture;
    // Copies the screen's rectangle (0, 0) - (W, H), as it looks now, onto dest at (0, 0).
    std::function<void(gfx::Canvas& dest)> GrabScreen;
};

// The built-in pictures the saver window carries.
struct ScenePictures {
    gfx::Image Plane;     // 367 x 71, never replaced
    gfx::Image Kumo;      // 163 x 105, replaced by LKumo
    gfx::Image Wood;      // 150 x 75, replaced by LWood
    gfx::Image BigPlane;  // 600 x 142, replaced by LBplane
    gfx::Image Tile;      // 200 x 200, replaced by LBitmap
};

}  // namespace scene
