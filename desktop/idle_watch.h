#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "desktop/display_system.h"
#include "desktop/options.h"

namespace desktop {

// The session's idle time, as the display tells it (X11's MIT-SCREEN-SAVER, a Wayland
// compositor's idle protocol) or the desktop's service on the session bus (GNOME's). With
// --idle the shell waits on it for the idle period, shows the scenes and takes them away again
// at the first input. It has a connection of its own, which outlives every scene.
class IdleWatch {
public:
    virtual ~IdleWatch() = default;

    // The descriptor to wait on for its news; -1 for a watch that only asks at times.
    virtual int Descriptor() const = 0;
    // Before each wait: sends what is buffered; how long the wait may last before Dispatch has
    // to look again (none: until the descriptor is readable).
    virtual std::optional<std::chrono::milliseconds> PrepareWait() = 0;
    // After the wait: reads and handles what came (readable: the descriptor has input).
    virtual void Dispatch(bool readable) = 0;
    // No input for the idle time, counted from the last input or the last Restart, whichever
    // came later, and no application holds the session awake.
    virtual bool Idle() const = 0;
    // After a scene: the next idle period counts from now.
    virtual void Restart() = 0;
    // A reason of its own to end (the connection lost): nothing while the program goes on.
    virtual std::optional<DisplayEnding> Ending() = 0;
};

// Connects to what tells the idle time for the options' display. Throws vz::Exception (the line
// to say, exit 1) where there is nothing to tell it.
using IdleConnector = std::function<std::unique_ptr<IdleWatch>(const Options& options)>;

}  // namespace desktop
