#pragma once

#include <cstdint>

namespace scene {

// Anything that moves over the ground: top-left corner of its sprite in scene pixels, the step
// added per frame, and which sprite cell it shows.
struct TMover {
    int32_t X = 0;
    int32_t Y = 0;
    int32_t DX = 0;
    int32_t DY = 0;
    int32_t Cell = 0;
};

}  // namespace scene
