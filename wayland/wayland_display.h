#pragma once

#include <memory>

#include "desktop/display_system.h"
#include "desktop/options.h"

namespace wayland {

// The Wayland display system: the compositor WAYLAND_DISPLAY names, with one output for each of
// its outputs, covered by a layer surface, as they come and go. Throws vz::Exception when there
// is no compositor, it does not answer within a few seconds, or it offers no layer shell.
std::unique_ptr<desktop::DisplaySystem> ConnectDisplay(const desktop::Options& options);

}  // namespace wayland
