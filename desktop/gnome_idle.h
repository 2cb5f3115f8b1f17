#pragma once

#include <chrono>
#include <memory>

#include "desktop/idle_watch.h"

namespace desktop {

// GNOME's idle time on the session bus (org.gnome.Mutter.IdleMonitor), where the compositor
// tells none through a Wayland protocol; while the session manager says an application holds
// the session awake (org.gnome.SessionManager's IsInhibited, the idle flag), no scene starts.
// Nothing when there is no session bus or no idle monitor on it.
std::unique_ptr<IdleWatch> WatchGnomeIdle(std::chrono::milliseconds period);

}  // namespace desktop
