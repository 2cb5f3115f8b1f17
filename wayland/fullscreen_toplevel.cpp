/*
 * Covers an output with a full-screen xdg toplevel and turns configure events into sizes for the
 * OutputSurface base. The constructor creates the role, attaches the listeners and asks for full
 * screen, then commits once. After that the toplevel's configure stores a pending size, and the
 * surface's configure acknowledges it and hands that size, or one worked out from the output's
 * mode, to Configured.
 */
#include "wayland/fullscreen_toplevel.h"

#include <wayland-client.h>

#include <algorithm>

#include "xdg-shell-client-protocol.h"

namespace wayland {

// A toplevel's configure brings its size, and the surface's configure that follows makes it
// the one to use.
struct ToplevelListeners {
    static FullscreenToplevel& Of(void* data) { return *static_cast<FullscreenToplevel*>(data); }

    static void SurfaceConfigure(void* data, xdg_surface* surface, uint32_t serial) {
        FullscreenToplevel& self = Of(data);
        xdg_surface_ack_configure(surface, serial);
        if (self.pendingWidth_ > 0 && self.pendingHeight_ > 0) {
            self.Configured(self.pendingWidth_, self.pendingHeight_);
        } else if (self.mode_.Width > 0 && self.mode_.Height > 0) {
            // The mode is in the output's pixels; the surface's size is logical.
            const int32_t scale = std::max(self.mode_.Scale, 1);
            // Integer division: a 3840x2160 mode at scale 2 gives 1920x1080. The mode is read
            // through a reference, so it is the record as it stands at this configure.
            self.Configured(uint32_t(self.mode_.Width / scale),
                            uint32_t(self.mode_.Height / scale));
        }
    }
    static void ToplevelConfigure(void* data, xdg_toplevel*, int32_t width, int32_t height,
                                  wl_array*) {
        FullscreenToplevel& self = Of(data);
        // Zero means the compositor leaves the size to the client; negative values are folded into
        // it, so SurfaceConfigure needs just one test.
        self.pendingWidth_ = width > 0 ? uint32_t(width) : 0;
        self.pendingHeight_ = height > 0 ? uint32_t(height) : 0;
    }
    static void ToplevelClose(void* data, xdg_toplevel*) { Of(data).Close(); }
};

namespace {

const xdg_surface_listener kSurfaceListener = {.configure = ToplevelListeners::SurfaceConfigure};
// libwayland aborts when an event arrives whose listener entry is null, so the two events of no
// interest get empty functions.
const xdg_toplevel_listener kToplevelListener = {
    .configure = ToplevelListeners::ToplevelConfigure,
    .close = ToplevelListeners::ToplevelClose,
    .configure_bounds = [](void*, xdg_toplevel*, int32_t, int32_t) {},
    .wm_capabilities = [](void*, xdg_toplevel*, wl_array*) {},
};

}  // namespace

FullscreenToplevel::FullscreenToplevel(wl_compositor* compositor, wl_shm* shm, xdg_wm_base* wmBase,
                                       wl_output* output, uint32_t name, const OutputMode& mode)
    : OutputSurface(compositor, shm, output, name, mode), mode_(mode) {
    xdgSurface_ = xdg_wm_base_get_xdg_surface(wmBase, Surface());
    xdg_surface_add_listener(xdgSurface_, &kSurfaceListener, this);
    toplevel_ = xdg_surface_get_toplevel(xdgSurface_);
    xdg_toplevel_add_listener(toplevel_, &kToplevelListener, this);
    xdg_toplevel_set_app_id(toplevel_, "vedadazeraz");
    xdg_toplevel_set_title(toplevel_, "Vedadazeraz");
    xdg_toplevel_set_fullscreen(toplevel_, output);
    // Committed without a buffer, the toplevel asks for its size and stays unmapped.
    wl_surface_commit(Surface());
}

FullscreenToplevel::~FullscreenToplevel() {
    // xdg-shell requires the toplevel to be destroyed before its xdg_surface.
    xdg_toplevel_destroy(toplevel_);
    xdg_surface_destroy(xdgSurface_);
}

}  // namespace wayland
