#pragma once

#include <memory>

#include "desktop/idle_watch.h"
#include "desktop/options.h"

namespace wayland {

// The compositor's idle time on a connection of its own, for --idle with --wayland:
// ext_idle_notifier_v1 where offered, else org_kde_kwin_idle (sway 1.7), else GNOME's idle
// monitor on the session bus. These compositors leave out by themselves the time while an
// application holds the session awake. Throws vz::Exception where nothing tells the idle time.
std::unique_ptr<desktop::IdleWatch> WatchIdle(const desktop::Options& options);

}  // namespace wayland
