#pragma once

#include <cstdint>
#include <string>

#include "scene/scene_platform.h"

namespace scene {

// A platform for running the scene off-screen: memory canvases, a fixed screen size and
// clock, pictures read as bitmap files, and in place of a desktop a synthetic one (red growing
// to the right, green downwards), since there is no screen to snapshot.
ScenePlatform MakeMemoryPlatform(int32_t screenWidth, int32_t screenHeight, int64_t clockSeconds);

// The synthetic desktop's colour at (x, y) of a width x height screen.
gfx::Color SyntheticDesktopColor(int32_t x, int32_t y, int32_t width, int32_t height);

// The built-in pictures from the .bmp files of a resources folder (plane.bmp, kumo.bmp,
// wood.bmp, bigplane.bmp, tile.bmp). Raises vz::Exception when one cannot be read.
ScenePictures LoadPictureFolder(const std::string& folder);

}  // namespace scene
