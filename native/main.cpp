// The flight scene as a native Linux screen-saver program: on X11 into the window XScreenSaver
// passes, on the root window or in a window of its own; with --wayland over every output of the
// Wayland compositor.
#include "desktop/program_shell.h"
#include "wayland/idle_time.h"
#include "wayland/wayland_display.h"
#include "x11/x11_display.h"
#include "x11/x11_idle.h"

int main(int argc, char** argv) {
    return desktop::RunProgram(
        argc, argv,
        [argc, argv](const desktop::Options& options) {
            if (options.Wayland) return wayland::ConnectDisplay(options);
            return x11::ConnectDisplay(options, std::span<char* const>(argv, argc));
        },
        [](const desktop::Options& options) {
            if (options.Wayland) return wayland::WatchIdle(options);
            return x11::WatchIdle(options);
        });
}
