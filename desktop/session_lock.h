#pragma once

#include <optional>
#include <string>

#include "desktop/options.h"

namespace desktop {

// One scene per session: a program that would cover every output of a display (--wayland,
// --root, --idle) holds a lock named after that display, so that an idle daemon that starts
// the program again while one runs does not pile copies up. A program given a window (the
// daemon's, one per monitor, or a preview) or asked for an own window covers nothing and takes
// no lock.

// The lock's file name for what the options cover, or none. The display's name is reduced to
// letters, digits and ".-_", so that no name leads the path elsewhere.
std::optional<std::string> SessionLockName(const Options& options, const char* waylandDisplay,
                                           const char* xDisplay);

class SessionLock {
public:
    // Takes the lock `name` in `folder` (XDG_RUNTIME_DIR) without waiting.
    SessionLock(const char* folder, const std::string& name);
    ~SessionLock();
    SessionLock(const SessionLock&) = delete;
    SessionLock& operator=(const SessionLock&) = delete;

    // Another program holds it: this one ends at once.
    bool HeldElsewhere() const { return heldElsewhere_; }
    // Why no lock could be had (a file that is no plain file of the user's, a folder that is
    // not there); the program runs then, unguarded. Empty when the lock is held by either
    // program, and without a runtime folder.
    const std::string& Failure() const { return failure_; }

private:
    int descriptor_ = -1;
    bool heldElsewhere_ = false;
    std::string failure_;
};

}  // namespace desktop
