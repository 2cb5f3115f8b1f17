/*
 * Asks the X server how long the user has been idle and hands that reading to desktop::PollIdle as
 * a callback. Setup runs in a fixed order: open the display within a time bound, install the error
 * handlers, check for the extension, and only then allocate the reply buffer. A failure to open or
 * a missing extension throws before any watch exists.
 */
#include "x11/x11_idle.h"

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

#include <chrono>
#include <string>

#include "base/exception.h"
#include "base/quoted_text.h"
#include "desktop/bounded_wait.h"
#include "desktop/idle_poll.h"
#include "x11/x_errors.h"

namespace x11 {
namespace {

using namespace std::chrono_literals;

constexpr auto kConnectionBound = 10s;

// The connection and the answer's buffer, for as long as the watch asks.
struct Connection {
    explicit Connection(Display* display) : Open(display), Info(XScreenSaverAllocInfo()) {}
    ~Connection() {
        XFree(Info);
        XCloseDisplay(Open);
    }
    // A copy would free the buffer and close the display a second time.
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    Display* Open;
    XScreenSaverInfo* Info;
};

}  // namespace

std::unique_ptr<desktop::IdleWatch> WatchIdle(const desktop::Options& options) {
    const char* name = !options.Display.empty() ? options.Display.c_str() : std::getenv("DISPLAY");
    const std::string shown = name != nullptr ? vz::QuotedText(name) : "(DISPLAY is not set)";
    Display* display = desktop::WithinBound(
        kConnectionBound, "the display " + shown + " does not answer", [wanted = options.Display] {
            // Null makes Xlib read DISPLAY itself, the same fallback the messages name.
            return XOpenDisplay(wanted.empty() ? nullptr : wanted.c_str());
        });
    if (display == nullptr) throw vz::Exception("cannot open the display " + shown);
    // Xlib keeps these handlers for the whole process, not for one display.
    InstallErrorHandlers();
    int event = 0, error = 0;
    if (!XScreenSaverQueryExtension(display, &event, &error)) {
        // No Connection owns the display yet, so it is closed by hand before the throw.
        XCloseDisplay(display);
        throw vz::Exception("the display " + shown +
                            " tells no idle time (no MIT-SCREEN-SAVER extension): --idle "
                            "cannot run there");
    }
    // Shared with the callback below, so the display closes when the last copy of that callback
    // goes.
    auto connection = std::make_shared<Connection>(display);
    // A lost connection ends the program in Xlib's handler: the server always answers here.
    return desktop::PollIdle(std::chrono::seconds(*options.IdleSeconds),
                             {[connection]() -> std::optional<std::chrono::milliseconds> {
                                  XScreenSaverQueryInfo(connection->Open,
                                                        DefaultRootWindow(connection->Open),
                                                        connection->Info);
                                  // The server counts in milliseconds and the option in seconds;
                                  // the chrono types reconcile them, so 300 s equals a reading of
                                  // 300000.
                                  return std::chrono::milliseconds(connection->Info->idle);
                              },
                              [] { return false; },
                              {}});
}

}  // namespace x11
