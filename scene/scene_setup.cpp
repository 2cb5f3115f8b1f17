#include "scene/scene_setup.h"

#include "base/exception.h"
#include "settings/settings_table.h"

namespace scene {

settings::SaverSettings FullSceneSettings() {
    settings::SaverSettings full = settings::DefaultSettings();
    full.PNum = FlightScene::kMaxPlanes;
    full.KNum = FlightScene::kMaxClouds;
    full.WNum = FlightScene::kMaxTrees;
    full.Wood = true;
    full.Kumo = true;
    full.Bigplane = true;
    return full;
}

bool SetUpScene(FlightScene& flight,
                const std::function<void(const std::string& message)>& report) {
    try {
        flight.SetUp();
        return true;
    } catch (const vz::Exception& e) {
        report(e.what());
        return false;
    }
}

}  // namespace scene
