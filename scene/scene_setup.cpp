/*
 * Gives front-ends a ready set of settings and a set-up call that turns an exception into a
 * message and a false result.
 */
#include "scene/scene_setup.h"

#include <exception>

namespace scene {

settings::SaverSettings FullSceneSettings() {
    settings::SaverSettings settings;
    // Fields not assigned here keep the values SaverSettings starts with.
    settings.BSpeed = 10;
    settings.PNum = FlightScene::kMaxPlanes;
    settings.KNum = FlightScene::kMaxClouds;
    settings.WNum = FlightScene::kMaxTrees;
    settings.Bitmap = true;
    settings.Wood = true;
    settings.Kumo = true;
    settings.Bigplane = true;
    return settings;
}

bool SetUpScene(FlightScene& scene, const std::function<void(const std::string& message)>& report) {
    try {
        scene.SetUp();
        return true;
    } catch (const std::exception& error) {
        // Anything thrown that does not derive from std::exception passes on to the caller
        // unreported.
        report(error.what());
        return false;
    }
}

}  // namespace scene
