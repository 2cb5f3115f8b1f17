// Input for KDE's compositor in tests, through org_kde_kwin_fake_input (after its authenticate,
// without which kwin drops every event), driven by lines on stdin, each answered with "ok" once
// the compositor has taken it (or "error ..." and the end).
//   move DX DY    a relative pointer motion
#include <wayland-client.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>

#include "fake-input-client-protocol.h"

namespace {

void Global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
    if (std::strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0) {
        *static_cast<org_kde_kwin_fake_input**>(data) = static_cast<org_kde_kwin_fake_input*>(
            wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 1));
    }
}

void GlobalRemove(void*, wl_registry*, uint32_t) {}

int Fail(const char* what) {
    std::printf("error %s\n", what);
    std::fflush(stdout);
    return 1;
}

}  // namespace

int main() {
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) return Fail("no compositor");
    org_kde_kwin_fake_input* input = nullptr;
    wl_registry* registry = wl_display_get_registry(display);
    static const wl_registry_listener listener = {.global = Global, .global_remove = GlobalRemove};
    wl_registry_add_listener(registry, &listener, &input);
    wl_display_roundtrip(display);
    if (input == nullptr) return Fail("no fake input");
    org_kde_kwin_fake_input_authenticate(input, "vedadazeraz tests", "input for the idle tests");
    if (wl_display_roundtrip(display) < 0) return Fail("the compositor refused the input");
    std::printf("ok\n");
    std::fflush(stdout);

    for (std::string line; std::getline(std::cin, line);) {
        std::istringstream words(line);
        std::string command;
        words >> command;
        if (command == "move") {
            double dx = 0, dy = 0;
            words >> dx >> dy;
            org_kde_kwin_fake_input_pointer_motion(input, wl_fixed_from_double(dx),
                                                   wl_fixed_from_double(dy));
        } else {
            return Fail("unknown command");
        }
        if (wl_display_roundtrip(display) < 0) return Fail("the connection was lost");
        std::printf("ok\n");
        std::fflush(stdout);
    }
    org_kde_kwin_fake_input_destroy(input);
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return 0;
}
