#pragma once

#include <windows.h>

#include <memory>

#include "gfx/gdi_canvas.h"
#include "scene/scene_platform.h"

namespace saver {

// The scene's platform on Windows: the primary screen's size asked at every use, the clock in
// whole seconds, GDI surfaces, picture files, and the desktop snapshot of the whole screen.
scene::ScenePlatform GdiScenePlatform();

// The same for one monitor: its size, and the desktop snapshot of its part of the screen.
scene::ScenePlatform GdiScenePlatform(const RECT& monitor);

// The same for one monitor whose ground was made beforehand (after a display change, from what
// the screen showed there): the scene takes that ground in place of a snapshot.
scene::ScenePlatform GdiScenePlatform(const RECT& monitor, std::shared_ptr<gfx::GdiCanvas> ground);

// The screen's rectangle `area` as it looks now, onto dest at (0, 0).
void GrabScreenArea(gfx::Canvas& dest, const RECT& area);

}  // namespace saver
