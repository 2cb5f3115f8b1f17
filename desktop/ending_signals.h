#pragma once

#include <chrono>

namespace desktop {

// SIGTERM, SIGINT and SIGHUP end the program at once at any moment of its life, whatever it
// waits on, and the program dies of the signal it was sent, as the daemon expects of its display
// programs ("exited normally with SIGTERM"). One the program was started with ignored (nohup)
// stays ignored.
//
// The three are blocked in the thread that makes this object, before any other thread starts,
// so every later thread inherits the block; one watcher thread of its own takes them. While the
// frames run, the frame loop is told through Descriptor() and ends through its clean-up, then
// calls End(); at any other moment, or when the loop's clean-up takes longer than a short while,
// the watcher ends the program itself. Nothing the clean-up does is needed for a clean end (the
// shared segments are marked for removal, the display's windows go with the connection), so an
// end without it leaves nothing behind.
class EndingSignals {
public:
    EndingSignals();
    ~EndingSignals();
    EndingSignals(const EndingSignals&) = delete;
    EndingSignals& operator=(const EndingSignals&) = delete;

    // Readable once a signal has come while the loop handles them.
    int Descriptor() const;
    // From now on a signal is the frame loop's to handle, through Descriptor().
    void HandOverToLoop();
    // The signal that has come, or waits to be taken; 0 when none.
    int Received() const;
    // The program's end with exit code `code`: dies of the signal when one has come, else
    // returns code for main to return.
    int End(int code);
};

// The program's end at once, from a place that cannot return to the shell (Xlib's handler of a
// lost connection): it dies of the ending signal when one has come or waits, as every other end
// does, and otherwise says `line` (when not null) and exits with `code`.
[[noreturn]] void EndAtOnce(int code, const char* line);

// Held over a step that must not be cut short (a file being rewritten, a shared segment not yet
// marked for removal): a signal meanwhile ends the program when the hold is let go, or after a
// short bound. Without an EndingSignals object it does nothing.
class EndingHeldBack {
public:
    EndingHeldBack();
    ~EndingHeldBack();
    EndingHeldBack(const EndingHeldBack&) = delete;
    EndingHeldBack& operator=(const EndingHeldBack&) = delete;
};

// Held over a call into something outside that must answer (a round trip to the display, a
// frame it has to take): when the call has not returned within `bound`, the program says `line`
// and ends with exit code 1. A wait for input is no such call. Without an EndingSignals object
// it does nothing; held inside another, it adds nothing.
class AnswerDeadline {
public:
    AnswerDeadline(std::chrono::milliseconds bound, const char* line);
    ~AnswerDeadline();
    AnswerDeadline(const AnswerDeadline&) = delete;
    AnswerDeadline& operator=(const AnswerDeadline&) = delete;

private:
    bool armed_ = false;
};

}  // namespace desktop
