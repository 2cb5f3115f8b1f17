#include "x11/x_errors.h"

#include <cstdio>
#include <cstdlib>

namespace x11 {
namespace {

int firstError = 0;

int RecordError(Display*, XErrorEvent* event) {
    if (firstError == 0) firstError = event->error_code;
    return 0;
}

// Xlib ends the process after this returns; say why first, with the exit code of a clean end.
int ConnectionLost(Display*) {
    std::fputs("vedadazeraz: the connection to the display was lost\n", stderr);
    std::_Exit(0);
}

}  // namespace

void InstallErrorHandlers() {
    XSetErrorHandler(RecordError);
    XSetIOErrorHandler(ConnectionLost);
}

int TakeError(Display* display) {
    XSync(display, False);
    const int code = firstError;
    firstError = 0;
    return code;
}

}  // namespace x11
