#pragma once

#include <X11/Xlib.h>

namespace x11 {

// Protocol errors are recorded instead of ending the program (Xlib's default), so that a window
// destroyed under the program is noticed and the run ends cleanly; a lost connection is told in
// one line and ends the program with 0, the shared segment having been marked for removal (or,
// when an ending signal has come, the program dies of it without a line).
void InstallErrorHandlers();

// The code of the first protocol error since the last call (0 when none), after the requests
// made so far have been answered.
int TakeError(Display* display);
// The same for the errors read so far, without a round trip: those of requests the server has
// not answered yet come later.
int TakeReadError();

}  // namespace x11
