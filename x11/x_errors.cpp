#include "x11/x_errors.h"

#include "desktop/ending_signals.h"

namespace x11 {
namespace {

int firstError = 0;

int RecordError(Display*, XErrorEvent* event) {
    if (firstError == 0) firstError = event->error_code;
    return 0;
}

// Xlib ends the process after this returns, so it ends here: of the ending signal when one has
// come (the display often goes with it, which is no fault to tell), else with a line and the exit
// code of a clean end.
int ConnectionLost(Display*) { desktop::EndAtOnce(0, "the connection to the display was lost"); }

}  // namespace

void InstallErrorHandlers() {
    XSetErrorHandler(RecordError);
    XSetIOErrorHandler(ConnectionLost);
}

int TakeError(Display* display) {
    XSync(display, False);
    return TakeReadError();
}

int TakeReadError() {
    const int code = firstError;
    firstError = 0;
    return code;
}

}  // namespace x11
