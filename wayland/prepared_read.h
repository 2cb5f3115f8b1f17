#pragma once

#include <wayland-client.h>

namespace wayland {

// Ends a read prepared with wl_display_prepare_read before a wait: reads what came when the
// descriptor was readable, else cancels the read, so that the connection's other readers go
// on. False when reading failed (the connection is lost).
inline bool EndPreparedRead(wl_display* display, bool& prepared, bool readable) {
    if (!prepared) return true;
    prepared = false;
    if (readable) return wl_display_read_events(display) >= 0;
    wl_display_cancel_read(display);
    return true;
}

}  // namespace wayland
