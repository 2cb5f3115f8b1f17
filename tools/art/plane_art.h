#pragma once

#include <cstdint>

#include "tools/art/palette.h"
#include "tools/art/sprite.h"

namespace vz::art {

// Which propeller is shown across (turning blade flat) and which edge-on.
enum class Propellers { A, B };  // A: left across, right edge-on; B: the reverse.

struct PlaneLook {
    Ink Body;    // fuselage, wings and tail
    Ink Shade;   // outline and panel lines
    Ink Canopy;  // the cockpit glass
    Ink Stripe;  // the bands on the nose
};

// The propeller plane seen from above, nose up, drawn on a 61 x 71 design grid that is
// scaled by (scaleX, scaleY) and centred in a frame of width x height.
Sprite DrawPlane(const PlaneLook& look, Propellers propellers, int32_t width, int32_t height,
                 double scaleX, double scaleY);

}  // namespace vz::art
