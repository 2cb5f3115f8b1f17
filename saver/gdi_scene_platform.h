#pragma once

#include <windows.h>

#include "scene/scene_platform.h"

namespace saver {

// The scene's platform on Windows: the primary screen's size asked at every use, the clock in
// whole seconds, GDI surfaces, picture files, and the desktop snapshot of the whole screen.
scene::ScenePlatform GdiScenePlatform();

// The same for one monitor: its size, and the desktop snapshot of its part of the screen.
scene::ScenePlatform GdiScenePlatform(const RECT& monitor);

}  // namespace saver
