// A pointer device for a headless compositor, which has none: made through the wlr virtual
// pointer protocol and driven by lines on stdin, each answered with "ok" once the compositor
// has taken it (or "error ..." and the end).
//   move DX DY    a relative motion
//   button        the left button pressed and released
//   scroll        one step of the wheel
#include <linux/input-event-codes.h>
#include <wayland-client.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>

#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

namespace {

// Filled by Global during the first roundtrip. Seat may stay null, but main gives up without a
// Manager.
struct Globals {
    wl_seat* Seat = nullptr;
    zwlr_virtual_pointer_manager_v1* Manager = nullptr;
};

// Called once for each global the compositor announces. The first seat wins, and both interfaces
// are bound at version 1, so only requests of that version may be used.
void Global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
    auto& globals = *static_cast<Globals*>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && globals.Seat == nullptr) {
        globals.Seat =
            static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    } else if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0) {
        globals.Manager = static_cast<zwlr_virtual_pointer_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
    }
}

// Removals are ignored, but the handler must exist, since libwayland aborts on an event whose
// listener entry is null.
void GlobalRemove(void*, wl_registry*, uint32_t) {}

// The flush matters because stdout to a pipe is block-buffered and the driver waits for this line.
int Fail(const char* what) {
    std::printf("error %s\n", what);
    std::fflush(stdout);
    return 1;
}

}  // namespace

int main() {
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) return Fail("no compositor");
    Globals globals;
    wl_registry* registry = wl_display_get_registry(display);
    static const wl_registry_listener listener = {.global = Global, .global_remove = GlobalRemove};
    wl_registry_add_listener(registry, &listener, &globals);
    // Waits until the announcements have been dispatched; before this, globals is still empty.
    wl_display_roundtrip(display);
    if (globals.Manager == nullptr) return Fail("no virtual pointer manager");
    // The protocol accepts a null seat and leaves the choice to the compositor.
    zwlr_virtual_pointer_v1* pointer =
        zwlr_virtual_pointer_manager_v1_create_virtual_pointer(globals.Manager, globals.Seat);
    if (wl_display_roundtrip(display) < 0) return Fail("the compositor refused the pointer");
    std::printf("ok\n");
    std::fflush(stdout);

    // A counter rather than a clock: timestamps only have to increase, and a button command uses
    // two.
    uint32_t time = 1;
    for (std::string line; std::getline(std::cin, line);) {
        std::istringstream words(line);
        std::string command;
        words >> command;
        if (command == "move") {
            double dx = 0, dy = 0;
            words >> dx >> dy;
            // Numbers missing from the line stay 0, so "move 5" moves only sideways.
            zwlr_virtual_pointer_v1_motion(pointer, time++, wl_fixed_from_double(dx),
                                           wl_fixed_from_double(dy));
        } else if (command == "button") {
            zwlr_virtual_pointer_v1_button(pointer, time++, BTN_LEFT,
                                           WL_POINTER_BUTTON_STATE_PRESSED);
            // Ends the press in a frame of its own; the release is closed by the shared frame
            // below, so clients see two separate steps.
            zwlr_virtual_pointer_v1_frame(pointer);
            zwlr_virtual_pointer_v1_button(pointer, time++, BTN_LEFT,
                                           WL_POINTER_BUTTON_STATE_RELEASED);
        } else if (command == "scroll") {
            // A positive value scrolls down.
            zwlr_virtual_pointer_v1_axis(pointer, time++, WL_POINTER_AXIS_VERTICAL_SCROLL,
                                         wl_fixed_from_int(10));
        } else {
            // An empty line ends up here too.
            return Fail("unknown command");
        }
        zwlr_virtual_pointer_v1_frame(pointer);
        // The reply waits for this roundtrip, so "ok" means the compositor has processed the
        // event.
        if (wl_display_roundtrip(display) < 0) return Fail("the connection was lost");
        std::printf("ok\n");
        std::fflush(stdout);
    }
    zwlr_virtual_pointer_v1_destroy(pointer);
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return 0;
}
