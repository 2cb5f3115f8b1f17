#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "gfx/image.h"
#include "gfx/memory_canvas.h"
#include "scene/scene_platform.h"

namespace desktop {

// The scene's platform on a Linux display: memory canvases in the display's pixel order, a fixed
// scene size (the monitor's, or the window's), the clock (or the fixed seed), pictures read as
// bitmap files, and as the screen the desktop snapshot taken before anything was drawn. The
// output's number among the display's is added to the clock, so that each output's scene is its
// own while the first stays as a single monitor's.
scene::ScenePlatform MakeNativePlatform(int32_t sceneWidth, int32_t sceneHeight,
                                        std::optional<int64_t> seed, gfx::PixelOrder order,
                                        std::shared_ptr<const gfx::Image> desktop,
                                        int32_t outputNumber = 0);

// The built-in pictures, carried inside the program.
scene::ScenePictures BuiltinPictures();

}  // namespace desktop
