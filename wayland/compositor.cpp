/*
 * Holds the connection to the Wayland compositor and the globals bound from its registry. The
 * constructor connects and waits for one round trip, during which Add binds what is announced.
 * Outputs announced before CoverOutputs wait in a list; later ones get a surface at once. Reading
 * events takes a pair of calls, PrepareRead and then DispatchEvents, with a poll between them, as
 * in WaitOnce. A broken connection sets lost_, which is not cleared again here. A covered output
 * that goes away keeps its surface until Drop.
 */
#include "wayland/compositor.h"

#include <poll.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "base/exception.h"
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#include "wlr-screencopy-unstable-v1-client-protocol.h"

namespace wayland {

namespace {

// How long the compositor may take to answer the first questions before the program gives up.
constexpr auto kAnswerTime = std::chrono::seconds(10);

// Binds the lower of the two versions, since asking for more than is offered is a protocol error:
// offered 6 and wanted 4 gives 4, offered 3 gives 3.
template <typename T>
T* Bind(wl_registry* registry, uint32_t name, const wl_interface* interface, uint32_t offered,
        uint32_t wanted) {
    return static_cast<T*>(wl_registry_bind(registry, name, interface, std::min(offered, wanted)));
}

}  // namespace

// The registry hands back the pointer given with the listener; these turn it into the Compositor
// again.
struct RegistryListeners {
    static void Global(void* data, wl_registry*, uint32_t name, const char* interface,
                       uint32_t version) {
        static_cast<Compositor*>(data)->Add(name, interface, version);
    }
    static void GlobalRemove(void* data, wl_registry*, uint32_t name) {
        static_cast<Compositor*>(data)->Remove(name);
    }
};

Compositor::Compositor() {
    // Checked first because wl_display_connect would otherwise fall back to a default socket name
    // when the variable is unset.
    const char* name = std::getenv("WAYLAND_DISPLAY");
    if (name == nullptr || *name == '\0') {
        throw vz::Exception("WAYLAND_DISPLAY is not set: no Wayland compositor to run on");
    }
    display_ = wl_display_connect(nullptr);
    if (display_ == nullptr) {
        throw vz::Exception(std::string("cannot connect to the Wayland compositor ") + name);
    }
    // A constructor that throws runs no destructor: what was made so far goes here.
    try {
        LearnGlobals(name);
    } catch (...) {
        Disconnect();
        throw;
    }
}

void Compositor::LearnGlobals(const char* name) {
    registry_ = wl_display_get_registry(display_);
    // Static because libwayland keeps the pointer to the listener and does not copy it.
    static const wl_registry_listener listener = {.global = RegistryListeners::Global,
                                                  .global_remove = RegistryListeners::GlobalRemove};
    wl_registry_add_listener(registry_, &listener, this);
    // The compositor handles requests in order, so its answer to the sync comes after the globals
    // it announced; once this succeeds, a null member means the global was not offered.
    if (!Sync(Clock::now() + kAnswerTime)) {
        throw vz::Exception(std::string("the Wayland compositor ") + name + " does not answer");
    }
    // Screencopy is not among the required globals: screencopy_ may stay null.
    if (compositor_ == nullptr || shm_ == nullptr) {
        throw vz::Exception("the Wayland compositor offers no surfaces in shared memory");
    }
    if (layerShell_ == nullptr) {
        throw vz::Exception(
            "the Wayland compositor offers no layer shell (zwlr_layer_shell_v1), so nothing "
            "can cover its outputs; GNOME has none");
    }
}

Compositor::~Compositor() { Disconnect(); }

// Surfaces and seats go first, then the globals, then the display, as proxies must be destroyed
// while their connection exists. Null checks let it serve a constructor that stopped halfway.
void Compositor::Disconnect() {
    outputs_.clear();
    seats_.clear();
    for (const auto& [name, output] : waitingOutputs_) wl_output_destroy(output);
    waitingOutputs_.clear();
    if (screencopy_ != nullptr) zwlr_screencopy_manager_v1_destroy(screencopy_);
    if (layerShell_ != nullptr) zwlr_layer_shell_v1_destroy(layerShell_);
    if (shm_ != nullptr) wl_shm_destroy(shm_);
    if (compositor_ != nullptr) wl_compositor_destroy(compositor_);
    if (registry_ != nullptr) wl_registry_destroy(registry_);
    if (display_ != nullptr) {
        if (prepared_) wl_display_cancel_read(display_);
        // The destroy requests above are only buffered until this sends them.
        wl_display_flush(display_);
        wl_display_disconnect(display_);
    }
}

void Compositor::Add(uint32_t name, const char* interface, uint32_t version) {
    if (std::strcmp(interface, wl_compositor_interface.name) == 0) {
        compositor_ = Bind<wl_compositor>(registry_, name, &wl_compositor_interface, version, 4);
    } else if (std::strcmp(interface, wl_shm_interface.name) == 0) {
        shm_ = Bind<wl_shm>(registry_, name, &wl_shm_interface, version, 1);
    } else if (std::strcmp(interface, zwlr_layer_shell_v1_interface.name) == 0) {
        layerShell_ =
            Bind<zwlr_layer_shell_v1>(registry_, name, &zwlr_layer_shell_v1_interface, version, 4);
    } else if (std::strcmp(interface, zwlr_screencopy_manager_v1_interface.name) == 0) {
        screencopy_ = Bind<zwlr_screencopy_manager_v1>(
            registry_, name, &zwlr_screencopy_manager_v1_interface, version, 3);
    } else if (std::strcmp(interface, wl_seat_interface.name) == 0) {
        seats_.push_back(std::make_unique<SeatInput>(
            Bind<wl_seat>(registry_, name, &wl_seat_interface, version, 5), name));
    } else if (std::strcmp(interface, wl_output_interface.name) == 0) {
        auto* output = Bind<wl_output>(registry_, name, &wl_output_interface, version, 1);
        if (covering_) {
            CoverOutput(output, name);
        } else {
            waitingOutputs_.emplace_back(name, output);
        }
    }
}

void Compositor::Remove(uint32_t name) {
    std::erase_if(seats_, [name](const auto& seat) { return seat->Name() == name; });
    std::erase_if(waitingOutputs_, [name](const auto& waiting) {
        if (waiting.first != name) return false;
        wl_output_destroy(waiting.second);
        return true;
    });
    // Noted for any kind of global, as only the name is known here; TakeGoneOutputs sorts out the
    // rest.
    goneOutputs_.push_back(name);
}

void Compositor::CoverOutput(wl_output* output, uint32_t name) {
    outputs_.push_back(
        std::make_unique<OutputSurface>(compositor_, shm_, layerShell_, output, name));
}

void Compositor::CoverOutputs() {
    // From here on Add covers a new output itself instead of putting it on the waiting list.
    covering_ = true;
    for (const auto& [name, output] : waitingOutputs_) CoverOutput(output, name);
    waitingOutputs_.clear();
}

// Keeps only names that have a surface: if seat 7 and covered output 9 went, the result is {9}.
// The surfaces stay; the caller passes each name to Drop.
std::vector<uint32_t> Compositor::TakeGoneOutputs() {
    std::vector<uint32_t> gone;
    for (const uint32_t name : goneOutputs_) {
        if (std::any_of(outputs_.begin(), outputs_.end(),
                        [name](const auto& output) { return output->Name() == name; })) {
            gone.push_back(name);
        }
    }
    goneOutputs_.clear();
    return gone;
}

void Compositor::Drop(uint32_t name) {
    std::erase_if(outputs_, [name](const auto& output) { return output->Name() == name; });
}

bool Compositor::Touched() const {
    return std::any_of(seats_.begin(), seats_.end(),
                       [](const auto& seat) { return seat->Touched(); });
}

int Compositor::Descriptor() const { return wl_display_get_fd(display_); }

bool Compositor::Flush() {
    // EAGAIN means the socket is full for now; the unsent rest stays buffered and the connection
    // counts as alive.
    if (!lost_ && wl_display_flush(display_) < 0 && errno != EAGAIN) lost_ = true;
    return !lost_;
}

// True obliges the caller to follow with DispatchEvents. False means there is nothing to wait for:
// the connection is lost, or events are already queued and need dispatching.
bool Compositor::PrepareRead() {
    if (lost_) return false;
    if (wl_display_prepare_read(display_) != 0) return false;
    prepared_ = true;
    // A socket the compositor does not empty is no reason to wait: the rest goes next time.
    Flush();
    return true;
}

bool Compositor::DispatchEvents(bool readable) {
    if (prepared_) {
        // A prepared read must end in one read or one cancel; clearing the flag first keeps
        // Disconnect from cancelling it again.
        prepared_ = false;
        if (readable) {
            if (wl_display_read_events(display_) < 0) lost_ = true;
        } else {
            wl_display_cancel_read(display_);
        }
    }
    // Runs even when nothing was read, since events may have been queued before.
    if (!lost_ && wl_display_dispatch_pending(display_) < 0) lost_ = true;
    if (!lost_ && wl_display_get_error(display_) != 0) lost_ = true;
    return !lost_;
}

bool Compositor::WaitOnce(Clock::time_point deadline) {
    const bool waiting = PrepareRead();
    if (lost_) return false;
    // revents starts at 0, so a skipped or timed-out poll counts as not readable and the prepared
    // read is cancelled.
    pollfd watched{Descriptor(), POLLIN, 0};
    if (waiting) {
        // Rounded up so that 0.4 ms left waits 1 ms instead of spinning at 0; a deadline already
        // past gives 0, a look without waiting.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        poll(&watched, 1, static_cast<int>(std::max<int64_t>(0, left.count())));
    }
    return DispatchEvents((watched.revents & (POLLIN | POLLHUP | POLLERR)) != 0);
}

// Returns true once the compositor has answered a sync request, false if the wait ended before
// that.
bool Compositor::Sync(Clock::time_point deadline) {
    bool done = false;
    wl_callback* callback = wl_display_sync(display_);
    static const wl_callback_listener listener = {
        .done = [](void* data, wl_callback*, uint32_t) { *static_cast<bool*>(data) = true; }};
    wl_callback_add_listener(callback, &listener, &done);
    const bool answered = WaitFor(deadline, [&done] { return done; });
    // Also destroyed when unanswered: the callback points at the local done, which a late answer
    // must not write to.
    wl_callback_destroy(callback);
    return answered;
}

std::string Compositor::LostText() const {
    const int error = wl_display_get_error(display_);
    // libwayland reports EPROTO when the compositor has sent a protocol error; other codes are
    // added as text, and 0 adds nothing.
    if (error == EPROTO) return "the Wayland compositor refused a request";
    return std::string("the connection to the Wayland compositor was lost") +
           (error != 0 ? std::string(" (") + std::strerror(error) + ")" : "");
}

}  // namespace wayland
