#include "desktop/ending_signals.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>
#include <thread>

#include "base/exception.h"

namespace desktop {
namespace {

using namespace std::chrono_literals;

// How long the frame loop has to end through its clean-up, and a held-back step to finish,
// before the watcher ends the program itself.
constexpr auto kCleanUpBound = 500ms;
constexpr auto kHoldBound = 2s;
// How often the watcher looks at a deadline for an answer.
constexpr int kDeadlineCheckMilliseconds = 500;

constexpr int kEndingSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The three, less any the program was started with ignored: `nohup` and a shell's background
// job mean the program is to outlive its terminal, as the stock programs do.
sigset_t TheEndingSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : kEndingSignals) {
        struct sigaction action {};
        if (sigaction(signal, nullptr, &action) == 0 && action.sa_handler == SIG_IGN) continue;
        sigaddset(&set, signal);
    }
    return set;
}

// The default action of the signal, from the thread that calls it: the process ends of it.
[[noreturn]] void DieOf(int signal) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    // The default action is restored before the signal is unblocked, since a pending one is
    // delivered during the unblocking, before raise() is reached.
    sigaction(signal, &action, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    raise(signal);
    // Reached only if the raise did not end the process; SIGTERM (15) then gives exit code 143, as
    // a shell reports it.
    _exit(128 + signal);
}

struct Watch {
    sigset_t Taken;  // the ending signals this program takes
    std::mutex Lock;
    std::condition_variable Released;
    int Signals = -1;
    int Wake[2] = {-1, -1};  // to the frame loop
    int Stop[2] = {-1, -1};  // to the watcher
    int Received = 0;
    bool LoopHandles = false;
    int Holds = 0;
    std::optional<std::chrono::steady_clock::time_point> AnswerDue;
    const char* NoAnswer = "";
    std::thread Thread;
};

// The one EndingSignals object's state, for the holds anywhere in the program.
Watch* watch = nullptr;

void CloseBoth(int (&fds)[2]) {
    for (int& fd : fds) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
}

// A signal is taken from the descriptor only under the lock, so that Received() finds it
// either still pending or taken.
void WatchForSignals(Watch& w) {
    pollfd fds[2] = {{w.Signals, POLLIN, 0}, {w.Stop[0], POLLIN, 0}};
    for (;;) {
        while (poll(fds, 2, kDeadlineCheckMilliseconds) < 0 && errno == EINTR) {
        }
        // Stop is looked at before the signals, so the destructor's join() does not wait on one
        // that came at the same time.
        if ((fds[1].revents & POLLIN) != 0) return;
        std::unique_lock lock(w.Lock);
        if ((fds[0].revents & POLLIN) == 0) {
            if (w.AnswerDue && std::chrono::steady_clock::now() > *w.AnswerDue) {
                // The wait lets go of Lock, without which no hold could count itself down.
                w.Released.wait_for(lock, kHoldBound, [&] { return w.Holds == 0; });
                std::fprintf(stderr, "vedadazeraz: %s\n", w.NoAnswer);
                _exit(1);
            }
            continue;
        }
        signalfd_siginfo info{};
        if (read(w.Signals, &info, sizeof info) != sizeof info) continue;
        // The number is stored under the same lock as the read, so there is no moment when the
        // signal is neither pending nor in Received.
        if (w.Received == 0) w.Received = static_cast<int>(info.ssi_signo);
        w.Released.wait_for(lock, kHoldBound, [&] { return w.Holds == 0; });
        if (w.Holds == 0 && w.LoopHandles) {
            while (write(w.Wake[1], "", 1) < 0 && errno == EINTR) {
            }
            // The clean-up time starts only after the holds are gone: a hold let go after 1.9 s
            // leaves the loop until about 2.4 s. Notifications do not shorten this wait, and Lock
            // is free during it, so End() can read the signal and end the process first.
            const auto deadline = std::chrono::steady_clock::now() + kCleanUpBound;
            while (w.Released.wait_until(lock, deadline) != std::cv_status::timeout) {
            }
        }
        DieOf(w.Received);
    }
}

// The signal that has come, or waits to be taken; 0 when none.
int ReceivedSignal() {
    const std::lock_guard lock(watch->Lock);
    if (watch->Received != 0) return watch->Received;
    sigset_t pending;
    sigpending(&pending);
    for (const int signal : kEndingSignals) {
        if (sigismember(&watch->Taken, signal) == 1 && sigismember(&pending, signal) == 1) {
            return signal;
        }
    }
    return 0;
}

}  // namespace

EndingSignals::EndingSignals() {
    const sigset_t set = TheEndingSignals();
    if (pthread_sigmask(SIG_BLOCK, &set, nullptr) != 0) throw vz::Exception("cannot block signals");
    auto w = std::make_unique<Watch>();
    w->Taken = set;
    w->Signals = signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
    if (w->Signals < 0 || pipe2(w->Wake, O_CLOEXEC | O_NONBLOCK) != 0 ||
        pipe2(w->Stop, O_CLOEXEC) != 0) {
        if (w->Signals >= 0) close(w->Signals);
        CloseBoth(w->Wake);
        CloseBoth(w->Stop);
        throw vz::Exception("cannot wait for signals");
    }
    Watch& started = *w;
    started.Thread = std::thread([&started] { WatchForSignals(started); });
    watch = w.release();
}

EndingSignals::~EndingSignals() {
    while (write(watch->Stop[1], "", 1) < 0 && errno == EINTR) {
    }
    // The watcher polls these descriptors and uses the Watch, so it must have ended before either
    // goes.
    watch->Thread.join();
    close(watch->Signals);
    CloseBoth(watch->Wake);
    CloseBoth(watch->Stop);
    delete watch;
    watch = nullptr;
}

int EndingSignals::Descriptor() const { return watch->Wake[0]; }

void EndingSignals::HandOverToLoop() {
    const std::lock_guard lock(watch->Lock);
    watch->LoopHandles = true;
}

int EndingSignals::Received() const { return ReceivedSignal(); }

int EndingSignals::End(int code) {
    if (const int signal = Received(); signal != 0) DieOf(signal);
    return code;
}

void EndAtOnce(int code, const char* line) {
    if (watch != nullptr) {
        if (const int signal = ReceivedSignal(); signal != 0) DieOf(signal);
    }
    if (line != nullptr) std::fprintf(stderr, "vedadazeraz: %s\n", line);
    // _exit() runs no destructors and no atexit handlers; the line above still gets out because
    // stderr is unbuffered.
    _exit(code);
}

EndingHeldBack::EndingHeldBack() {
    if (watch == nullptr) return;
    const std::lock_guard lock(watch->Lock);
    // A count, not a flag, so holds may nest or overlap between threads.
    ++watch->Holds;
}

EndingHeldBack::~EndingHeldBack() {
    if (watch == nullptr) return;
    {
        const std::lock_guard lock(watch->Lock);
        --watch->Holds;
    }
    watch->Released.notify_all();
}

AnswerDeadline::AnswerDeadline(std::chrono::milliseconds bound, const char* line) {
    if (watch == nullptr) return;
    const std::lock_guard lock(watch->Lock);
    // The outermost deadline stays in force: a 3 s one inside a 10 s one changes nothing, and with
    // armed_ still false its destructor does not clear the outer one.
    if (watch->AnswerDue) return;
    watch->AnswerDue = std::chrono::steady_clock::now() + bound;
    // Only the pointer is kept, so the text must live as long as the deadline; a string literal
    // does.
    watch->NoAnswer = line;
    armed_ = true;
}

AnswerDeadline::~AnswerDeadline() {
    if (!armed_ || watch == nullptr) return;
    const std::lock_guard lock(watch->Lock);
    watch->AnswerDue.reset();
}

}  // namespace desktop
