#pragma once

#include <optional>
#include <string>

#include "desktop/options.h"

// The locks the programs on one display share (RuntimeLock, in XDG_RUNTIME_DIR), by name:
//   - one scene per session: a program that would cover every output of a display (--wayland,
//     --root, --idle) holds it, so that an idle daemon that starts the program again while one
//     runs does not pile copies up; a program given a window (the daemon's, one per monitor, or
//     a preview) or asked for an own window covers nothing and takes none;
//   - one tune per display: the first of the daemon's programs (one per monitor) to take it
//     plays the music.
namespace desktop {

// The session's lock for what the options cover, or none.
std::optional<std::string> SessionLockName(const Options& options, const char* waylandDisplay,
                                           const char* xDisplay);

// The music's lock of the display the program shows on.
std::string MusicLockName(const Options& options, const char* waylandDisplay, const char* xDisplay);

}  // namespace desktop
