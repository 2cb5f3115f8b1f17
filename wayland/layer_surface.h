#pragma once

#include "wayland/output_surface.h"

struct zwlr_layer_shell_v1;
struct zwlr_layer_surface_v1;

namespace wayland {

// An output covered by a layer surface: on the overlay layer above every window and panel,
// anchored to all four edges, taking no room from others and the keyboard from all.
class LayerSurface final : public OutputSurface {
public:
    LayerSurface(wl_compositor* compositor, wl_shm* shm, zwlr_layer_shell_v1* layerShell,
                 wl_output* output, uint32_t name, const OutputMode& mode);
    ~LayerSurface() override;

private:
    static void Configure(void* data, zwlr_layer_surface_v1* layer, uint32_t serial, uint32_t width,
                          uint32_t height);
    static void Closed(void* data, zwlr_layer_surface_v1* layer);

    zwlr_layer_surface_v1* layer_;
};

}  // namespace wayland
