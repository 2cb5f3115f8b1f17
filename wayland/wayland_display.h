#pragma once

#include <memory>

#include "desktop/display_system.h"
#include "desktop/options.h"

namespace wayland {

// The Wayland display system: the compositor WAYLAND_DISPLAY names, with one output for each of
// its outputs, covered by a layer surface (or, where there is no layer shell, a full-screen
// toplevel), as they come and go.
class WaylandDisplay : public desktop::DisplaySystem {
public:
    // Every output is taken back from the shell and its surface goes; the compositor's outputs
    // stay followed, and AddOutputs covers them again.
    virtual void Uncover(desktop::OutputSink& sink) = 0;
    // The surfaces lost the input to another client (a screen locker took the focus) or got
    // none within a second of showing: no scene may stay up. Ending reports it too (exit 0,
    // no line) unless the caller takes the scene away first.
    virtual bool Deafened() const = 0;
};

// Throws vz::Exception when there is no compositor, it does not answer within a few seconds,
// or it offers no way to cover an output. libwayland's own lines go through the program's
// from here on. The display is a WaylandDisplay.
std::unique_ptr<desktop::DisplaySystem> ConnectDisplay(const desktop::Options& options);

}  // namespace wayland
