#pragma once

#include <functional>
#include <string>

#include "scene/flight_scene.h"
#include "settings/saver_settings.h"

namespace scene {

// Every object on at the table maxima: 30 planes, 30 clouds, 100 trees, the big plane.
settings::SaverSettings FullSceneSettings();

// The set-ups in the saver window's order. A failing one is reported with its message and the
// ones after it are left undrawn; the frames go on all the same. True when all succeeded.
bool SetUpScene(FlightScene& flight, const std::function<void(const std::string& message)>& report);

}  // namespace scene
