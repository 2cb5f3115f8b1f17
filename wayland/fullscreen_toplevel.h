#pragma once

#include <cstdint>

#include "wayland/output_surface.h"

struct xdg_surface;
struct xdg_toplevel;
struct xdg_wm_base;

namespace wayland {

// An output covered by a window of its own, where there is no layer shell (GNOME, weston): an
// xdg toplevel full-screen on that output. A compositor that leaves the size to the program
// gets the output's mode; one that closes the toplevel closes the surface.
class FullscreenToplevel final : public OutputSurface {
public:
    // The mode is the output's record, which outlives the surface.
    FullscreenToplevel(wl_compositor* compositor, wl_shm* shm, xdg_wm_base* wmBase,
                       wl_output* output, uint32_t name, const OutputMode& mode);
    ~FullscreenToplevel() override;

private:
    friend struct ToplevelListeners;

    xdg_surface* xdgSurface_;
    xdg_toplevel* toplevel_;
    const OutputMode& mode_;
    uint32_t pendingWidth_ = 0, pendingHeight_ = 0;  // from the toplevel's last configure
};

}  // namespace wayland
