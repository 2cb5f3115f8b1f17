#include "x11/x11_idle.h"

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "base/exception.h"
#include "base/quoted_text.h"
#include "desktop/bounded_wait.h"
#include "x11/x_errors.h"

namespace x11 {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using namespace std::chrono_literals;

constexpr auto kConnectionBound = 10s;
// The server tells the idle time only when asked: often enough during a scene that the first
// input takes it away at once, and in the wait a little after the period should be over.
constexpr milliseconds kInputLook = 100ms;
constexpr milliseconds kShortestWait = 20ms;

class ServerIdle final : public desktop::IdleWatch {
public:
    ServerIdle(Display* display, milliseconds period)
        : display_(display), period_(period), info_(XScreenSaverAllocInfo()) {
        Restart();
        Dispatch(false);
    }
    ~ServerIdle() override {
        XFree(info_);
        XCloseDisplay(display_);
    }
    ServerIdle(const ServerIdle&) = delete;
    ServerIdle& operator=(const ServerIdle&) = delete;

    int Descriptor() const override { return -1; }

    std::optional<milliseconds> PrepareWait() override {
        if (Idle()) return kInputLook;
        const auto since = std::chrono::duration_cast<milliseconds>(Clock::now() - restarted_);
        return std::max(period_ - std::min(serverIdle_, since), kShortestWait);
    }

    void Dispatch(bool) override {
        XScreenSaverQueryInfo(display_, DefaultRootWindow(display_), info_);
        serverIdle_ = milliseconds(info_->idle);
    }

    bool Idle() const override {
        return serverIdle_ >= period_ && Clock::now() - restarted_ >= period_;
    }

    void Restart() override { restarted_ = Clock::now(); }

    // A lost connection ends the program in Xlib's handler.
    std::optional<desktop::DisplayEnding> Ending() override { return std::nullopt; }

private:
    Display* display_;
    milliseconds period_;
    XScreenSaverInfo* info_;
    milliseconds serverIdle_{0};
    Clock::time_point restarted_;
};

}  // namespace

std::unique_ptr<desktop::IdleWatch> WatchIdle(const desktop::Options& options) {
    const char* name = !options.Display.empty() ? options.Display.c_str() : std::getenv("DISPLAY");
    const std::string shown = name != nullptr ? vz::QuotedText(name) : "(DISPLAY is not set)";
    Display* display = desktop::WithinBound(
        kConnectionBound, "the display " + shown + " does not answer", [wanted = options.Display] {
            return XOpenDisplay(wanted.empty() ? nullptr : wanted.c_str());
        });
    if (display == nullptr) throw vz::Exception("cannot open the display " + shown);
    InstallErrorHandlers();
    int event = 0, error = 0;
    if (!XScreenSaverQueryExtension(display, &event, &error)) {
        XCloseDisplay(display);
        throw vz::Exception("the display " + shown +
                            " tells no idle time (no MIT-SCREEN-SAVER extension): --idle "
                            "cannot run there");
    }
    return std::make_unique<ServerIdle>(display, milliseconds(*options.IdleSeconds * 1000LL));
}

}  // namespace x11
