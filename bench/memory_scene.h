#pragma once

#include <cstdint>
#include <string>

#include "scene/flight_scene.h"
#include "scene/memory_platform.h"
#include "scene/scene_setup.h"

namespace bench {

// The benchmarks' scene on the memory canvas, not yet set up: every object shown, the pictures
// of the source tree, the clock at a fixed second.
inline scene::FlightScene MemoryScene(int32_t width, int32_t height) {
    return scene::FlightScene(scene::FullSceneSettings(),
                              scene::MakeMemoryPlatform(width, height, 1700000000),
                              scene::LoadPictureFolder(std::string(VZ_SOURCE_DIR) + "/resources"));
}

}  // namespace bench
