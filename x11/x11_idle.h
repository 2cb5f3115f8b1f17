#pragma once

#include <memory>

#include "desktop/idle_watch.h"
#include "desktop/options.h"

namespace x11 {

// The X server's idle time (the MIT-SCREEN-SAVER extension) on a connection of its own, for
// --idle on X11. Throws vz::Exception when the display cannot be opened or has no such
// extension.
std::unique_ptr<desktop::IdleWatch> WatchIdle(const desktop::Options& options);

}  // namespace x11
