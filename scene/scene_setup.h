#pragma once

#include <functional>
#include <string>

#include "scene/flight_scene.h"
#include "settings/saver_settings.h"

namespace scene {

// Every object on at the size of the tables: 30 planes, 30 clouds, 100 trees and the big plane
// over the built-in tile, scrolling 10 pixels a frame, no music. Callers change what they need
// (the background, the speed).
settings::SaverSettings FullSceneSettings();

// What every front-end does when its window is made: CreateBitmaps and the five set-ups in
// order. A failing one is reported with its message and the ones after it are left out (their
// objects are not drawn); the frame steps run all the same. Returns whether all succeeded.
bool SetUpScene(FlightScene& scene, const std::function<void(const std::string& message)>& report);

}  // namespace scene
