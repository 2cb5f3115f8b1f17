#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>

#include "gfx/gdi_canvas.h"
#include "scene/scene_platform.h"

namespace saver {

// The scene's platform on Windows: the primary screen's size asked at every use, the clock in
// whole seconds, GDI surfaces, picture files, and the desktop snapshot of the whole screen.
scene::ScenePlatform GdiScenePlatform();

// The same for one monitor at a pixel scale: its size divided by the scale (rounded up), and
// the desktop snapshot of its part of the screen, one pixel a block.
scene::ScenePlatform GdiScenePlatform(const RECT& monitor, int32_t scale = 1);

// The same for one monitor whose ground was made beforehand (after a display change, from what
// the screen showed there, at the scene's size): the scene takes that ground in place of a
// snapshot.
scene::ScenePlatform GdiScenePlatform(const RECT& monitor, std::shared_ptr<gfx::GdiCanvas> ground,
                                      int32_t scale = 1);

// The screen's rectangle `area` as it looks now, onto dest at (0, 0); at a scale above 1 one
// pixel a scale x scale block.
void GrabScreenArea(gfx::Canvas& dest, const RECT& area, int32_t scale = 1);

}  // namespace saver
