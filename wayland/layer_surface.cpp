/*
 * Covers an output with a layer surface and passes the compositor's events on to the OutputSurface
 * base. The constructor sets the layer, anchors, size and keyboard claim, then commits them
 * together. Each configure is acknowledged and its size given to Configured, while closed leads to
 * Close.
 */
#include "wayland/layer_surface.h"

#include <wayland-client.h>

#include "wlr-layer-shell-unstable-v1-client-protocol.h"

namespace wayland {

LayerSurface::LayerSurface(wl_compositor* compositor, wl_shm* shm, zwlr_layer_shell_v1* layerShell,
                           wl_output* output, uint32_t name, const OutputMode& mode)
    : OutputSurface(compositor, shm, output, name, mode) {
    layer_ = zwlr_layer_shell_v1_get_layer_surface(
        layerShell, Surface(), output, ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, "vedadazeraz");
    static const zwlr_layer_surface_v1_listener listener = {.configure = Configure,
                                                            .closed = Closed};
    zwlr_layer_surface_v1_add_listener(layer_, &listener, this);
    zwlr_layer_surface_v1_set_anchor(
        layer_, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                    ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
    // Zero in both directions leaves the size to the compositor, which the protocol allows only
    // with opposite edges anchored, as above.
    zwlr_layer_surface_v1_set_size(layer_, 0, 0);
    // With -1 the surface is not moved aside for panels that reserve room, so it reaches the
    // output's edges.
    zwlr_layer_surface_v1_set_exclusive_zone(layer_, -1);
    zwlr_layer_surface_v1_set_keyboard_interactivity(
        layer_, ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_EXCLUSIVE);
    // Committed without a buffer, the surface asks for its size and stays unmapped.
    wl_surface_commit(Surface());
}

LayerSurface::~LayerSurface() { zwlr_layer_surface_v1_destroy(layer_); }

void LayerSurface::Configure(void* data, zwlr_layer_surface_v1* layer, uint32_t serial,
                             uint32_t width, uint32_t height) {
    zwlr_layer_surface_v1_ack_configure(layer, serial);
    static_cast<LayerSurface*>(data)->Configured(width, height);
}

void LayerSurface::Closed(void* data, zwlr_layer_surface_v1*) {
    static_cast<LayerSurface*>(data)->Close();
}

}  // namespace wayland
