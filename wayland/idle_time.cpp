/*
 * Watches for a lack of input over a Wayland connection of its own and keeps the answer in one
 * flag. WatchIdle builds a CompositorIdle, whose Connect learns the globals through Roundtrip and
 * asks for a notification; where that is not on offer, GNOME's monitor is tried. Afterwards
 * PrepareWait, a poll on the descriptor and Dispatch make one round, in that order, and the events
 * handled on the way set or clear the flag. A lost connection stays lost, and Ending reports it.
 */
#include "wayland/idle_time.h"

#include <poll.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>

#include "base/exception.h"
#include "desktop/gnome_idle.h"
#include "ext-idle-notify-v1-client-protocol.h"
#include "idle-client-protocol.h"
#include "wayland/prepared_read.h"

namespace wayland {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Bounds Roundtrip, so a compositor that accepts the connection but never answers ends in an
// exception from Connect and not in a hang.
constexpr auto kAnswerTime = 10s;

// An idle notification of either protocol: idle after the timeout without input on the seat,
// resumed at the next input.
class CompositorIdle final : public desktop::IdleWatch {
public:
    explicit CompositorIdle(uint32_t milliseconds) : milliseconds_(milliseconds) {}
    ~CompositorIdle() override;
    CompositorIdle(const CompositorIdle&) = delete;
    CompositorIdle& operator=(const CompositorIdle&) = delete;

    // Connects and learns the globals; false when the compositor offers no idle protocol.
    bool Connect(const char* name);

    int Descriptor() const override { return wl_display_get_fd(display_); }
    std::optional<std::chrono::milliseconds> PrepareWait() override;
    void Dispatch(bool readable) override;
    bool Idle() const override { return idle_; }
    void Restart() override;
    std::optional<desktop::DisplayEnding> Ending() override;

    static void Global(void* data, wl_registry*, uint32_t name, const char* interface,
                       uint32_t version);
    static void GlobalRemove(void*, wl_registry*, uint32_t) {}
    // The second parameter is untyped so that the listeners of both protocols can end in the same
    // two functions.
    static void Idled(void* data, void*) { static_cast<CompositorIdle*>(data)->idle_ = true; }
    static void Resumed(void* data, void*) { static_cast<CompositorIdle*>(data)->idle_ = false; }

private:
    void Notify();
    void Forget();
    bool Roundtrip();

    uint32_t milliseconds_;
    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
    wl_seat* seat_ = nullptr;
    ext_idle_notifier_v1* notifier_ = nullptr;
    org_kde_kwin_idle* kdeIdle_ = nullptr;
    ext_idle_notification_v1* notification_ = nullptr;
    org_kde_kwin_idle_timeout* timeout_ = nullptr;
    bool prepared_ = false;
    bool lost_ = false;
    bool idle_ = false;
};

template <typename T>
T* Bind(wl_registry* registry, uint32_t name, const wl_interface* interface) {
    // Version 1 is bound throughout, so events added by later versions are not sent to listeners
    // that have no entry for them.
    return static_cast<T*>(wl_registry_bind(registry, name, interface, 1));
}

void CompositorIdle::Global(void* data, wl_registry* registry, uint32_t name, const char* interface,
                            uint32_t) {
    auto& self = *static_cast<CompositorIdle*>(data);
    const std::string_view offered = interface;
    // The first global of each kind is kept; the null tests stop a later one from overwriting a
    // proxy already bound.
    if (offered == wl_seat_interface.name && self.seat_ == nullptr) {
        self.seat_ = Bind<wl_seat>(registry, name, &wl_seat_interface);
    } else if (offered == ext_idle_notifier_v1_interface.name && self.notifier_ == nullptr) {
        self.notifier_ =
            Bind<ext_idle_notifier_v1>(registry, name, &ext_idle_notifier_v1_interface);
    } else if (offered == org_kde_kwin_idle_interface.name && self.kdeIdle_ == nullptr) {
        self.kdeIdle_ = Bind<org_kde_kwin_idle>(registry, name, &org_kde_kwin_idle_interface);
    }
}

// Handles events until the compositor has answered what was sent, within a bound.
bool CompositorIdle::Roundtrip() {
    bool done = false;
    wl_callback* callback = wl_display_sync(display_);
    static const wl_callback_listener listener = {
        .done = [](void* data, wl_callback*, uint32_t) { *static_cast<bool*>(data) = true; }};
    wl_callback_add_listener(callback, &listener, &done);
    const auto deadline = Clock::now() + kAnswerTime;
    while (!done && !lost_ && Clock::now() < deadline) {
        PrepareWait();
        pollfd fd = {Descriptor(), POLLIN, 0};
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        // The cast rounds down: with 0.4 ms left it gives 0, and poll would return at once and
        // spin until the deadline, so 1 is added. An interrupted poll counts as not readable and
        // the loop goes round again.
        const bool readable = poll(&fd, 1, static_cast<int>(std::max(left.count(), 0L) + 1)) > 0;
        Dispatch(readable);
    }
    if (!done) {
        // Its listener's data is this frame's: no event may reach it any more.
        wl_callback_destroy(callback);
        return false;
    }
    wl_callback_destroy(callback);
    return true;
}

bool CompositorIdle::Connect(const char* name) {
    display_ = wl_display_connect(nullptr);
    if (display_ == nullptr) {
        throw vz::Exception(std::string("cannot connect to the Wayland compositor ") + name);
    }
    registry_ = wl_display_get_registry(display_);
    static const wl_registry_listener listener = {.global = Global, .global_remove = GlobalRemove};
    wl_registry_add_listener(registry_, &listener, this);
    // Globals that exist already are announced before the sync is answered, so after a true result
    // the null tests below are conclusive. Silence throws, and so does not lead on to GNOME's
    // monitor.
    if (!Roundtrip()) {
        throw vz::Exception(std::string("the Wayland compositor ") + name + " does not answer");
    }
    if (seat_ == nullptr || (notifier_ == nullptr && kdeIdle_ == nullptr)) return false;
    Notify();
    return true;
}

// ext_idle_notifier_v1 first: the newer protocol, and KDE's own answer to the old one.
void CompositorIdle::Notify() {
    // Without this, an idle state told by a forgotten notification would stand, since its
    // destroyed proxy can no longer deliver the resumed event that clears it.
    idle_ = false;
    if (notifier_ != nullptr) {
        notification_ = ext_idle_notifier_v1_get_idle_notification(notifier_, milliseconds_, seat_);
        static const ext_idle_notification_v1_listener listener = {
            .idled = [](void* data, ext_idle_notification_v1*) { Idled(data, nullptr); },
            .resumed = [](void* data, ext_idle_notification_v1*) { Resumed(data, nullptr); }};
        ext_idle_notification_v1_add_listener(notification_, &listener, this);
    } else {
        timeout_ = org_kde_kwin_idle_get_idle_timeout(kdeIdle_, seat_, milliseconds_);
        static const org_kde_kwin_idle_timeout_listener listener = {
            .idle = [](void* data, org_kde_kwin_idle_timeout*) { Idled(data, nullptr); },
            .resumed = [](void* data, org_kde_kwin_idle_timeout*) { Resumed(data, nullptr); }};
        org_kde_kwin_idle_timeout_add_listener(timeout_, &listener, this);
    }
}

void CompositorIdle::Forget() {
    if (notification_ != nullptr) ext_idle_notification_v1_destroy(notification_);
    if (timeout_ != nullptr) org_kde_kwin_idle_timeout_release(timeout_);
    // Cleared so that a later Forget, from Restart or the destructor, does not destroy the same
    // proxy twice.
    notification_ = nullptr;
    timeout_ = nullptr;
}

CompositorIdle::~CompositorIdle() {
    if (display_ == nullptr) return;
    // libwayland wants each prepared read matched by a read or a cancel, and the round may have
    // stopped between PrepareWait and Dispatch.
    if (prepared_) wl_display_cancel_read(display_);
    Forget();
    if (notifier_ != nullptr) ext_idle_notifier_v1_destroy(notifier_);
    if (kdeIdle_ != nullptr) org_kde_kwin_idle_destroy(kdeIdle_);
    if (seat_ != nullptr) wl_seat_destroy(seat_);
    if (registry_ != nullptr) wl_registry_destroy(registry_);
    // The destroy requests are only queued so far, and disconnecting does not send them.
    wl_display_flush(display_);
    wl_display_disconnect(display_);
}

// A new notification counts its timeout from now.
void CompositorIdle::Restart() {
    // Forget has to come first: Notify overwrites the pointers, and the old notification would go
    // on sending events.
    Forget();
    Notify();
}

// A read stays prepared when the shell ended a scene before its Dispatch; the requests made
// since (a Restart) are sent all the same.
std::optional<std::chrono::milliseconds> CompositorIdle::PrepareWait() {
    if (lost_) return std::nullopt;
    // Preparing fails while events are queued, so they are handled until none is left. A read
    // already prepared skips the loop, as a second one would lack its matching read or cancel.
    while (!prepared_ && wl_display_prepare_read(display_) != 0) {
        if (wl_display_dispatch_pending(display_) < 0) {
            lost_ = true;
            return std::nullopt;
        }
    }
    prepared_ = true;
    // EAGAIN means the socket is full: the rest stays queued for a later flush, and the connection
    // still stands.
    if (wl_display_flush(display_) < 0 && errno != EAGAIN) lost_ = true;
    return std::nullopt;
}

void CompositorIdle::Dispatch(bool readable) {
    // The prepared read is ended first, as reading is what fills the queue that the next line
    // empties.
    if (!EndPreparedRead(display_, prepared_, readable)) lost_ = true;
    if (!lost_ && wl_display_dispatch_pending(display_) < 0) lost_ = true;
}

std::optional<desktop::DisplayEnding> CompositorIdle::Ending() {
    if (!lost_ && wl_display_get_error(display_) == 0) return std::nullopt;
    return desktop::DisplayEnding{0, "the Wayland compositor went away"};
}

}  // namespace

std::unique_ptr<desktop::IdleWatch> WatchIdle(const desktop::Options& options) {
    const char* name = std::getenv("WAYLAND_DISPLAY");
    if (name == nullptr || *name == '\0') {
        throw vz::Exception("WAYLAND_DISPLAY is not set: no Wayland compositor to run on");
    }
    // The caller must have set IdleSeconds. Both protocols count in milliseconds: 300 seconds
    // become 300000.
    const auto period = static_cast<uint32_t>(*options.IdleSeconds) * 1000u;
    auto compositor = std::make_unique<CompositorIdle>(period);
    if (compositor->Connect(name)) return compositor;
    compositor.reset();
    if (auto gnome = desktop::WatchGnomeIdle(std::chrono::milliseconds(period))) return gnome;
    throw vz::Exception(
        std::string("the Wayland compositor ") + name +
        " tells no idle time (neither ext_idle_notifier_v1 nor org_kde_kwin_idle), and no "
        "org.gnome.Mutter.IdleMonitor answers on the session bus: --idle cannot run here");
}

}  // namespace wayland
