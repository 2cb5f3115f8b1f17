/*
 * Keeps the connection to the Wayland compositor, the globals it offers, and one surface per
 * output while the outputs are covered. The constructor connects and waits for one round trip,
 * during which Add binds the announced globals; later announcements and removals come through the
 * same listeners. An event loop calls PrepareRead, polls Descriptor and then calls DispatchEvents,
 * which runs the listeners; WaitOnce does all three. Listeners only record state, and
 * TakeOutputEvents turns the changes into events for the caller. A failure sets lost_, which stays
 * set, and LostText words it.
 */
#include "wayland/compositor.h"

#include <poll.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "base/exception.h"
#include "base/quoted_text.h"
#include "fractional-scale-v1-client-protocol.h"
#include "viewporter-client-protocol.h"
#include "wayland/layer_surface.h"
#include "wayland/prepared_read.h"
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#include "wlr-screencopy-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace wayland {

namespace {

// How long the compositor may take to answer the first questions before the program gives up.
constexpr auto kAnswerTime = std::chrono::seconds(10);

// Binds at the lower of the two versions: 6 offered and 4 wanted give 4. Asking for more than is
// offered is a protocol error, which ends the connection.
template <typename T>
T* Bind(wl_registry* registry, uint32_t name, const wl_interface* interface, uint32_t offered,
        uint32_t wanted) {
    return static_cast<T*>(wl_registry_bind(registry, name, interface, std::min(offered, wanted)));
}

// The containers hold pointers; the test receives the object behind each. An empty container gives
// false.
template <typename Container, typename Test>
bool AnyOf(const Container& items, Test test) {
    return std::any_of(items.begin(), items.end(), [&](const auto& item) { return test(*item); });
}

}  // namespace

// Callbacks with the signatures libwayland expects. `data` is what was given with the listener:
// the Compositor for registry events, the output's OutputMode for output events.
struct RegistryListeners {
    static void Global(void* data, wl_registry*, uint32_t name, const char* interface,
                       uint32_t version) {
        static_cast<Compositor*>(data)->Add(name, interface, version);
    }
    static void GlobalRemove(void* data, wl_registry*, uint32_t name) {
        static_cast<Compositor*>(data)->Remove(name);
    }
    // The output's current mode, the size a full-screen toplevel takes when the compositor
    // leaves it to the program.
    static void OutputModeEvent(void* data, wl_output*, uint32_t flags, int32_t width,
                                int32_t height, int32_t) {
        // An output may announce several modes; all but the current one are ignored.
        if ((flags & WL_OUTPUT_MODE_CURRENT) == 0) return;
        auto& mode = *static_cast<OutputMode*>(data);
        mode.Width = width;
        mode.Height = height;
    }
    // The output's whole scale (wl_output 2): its pixels for each logical pixel.
    static void OutputScaleEvent(void* data, wl_output*, int32_t factor) {
        static_cast<OutputMode*>(data)->Scale = factor;
    }
};

namespace {

// Every event has a handler, even an empty one, because libwayland aborts when an event arrives
// for a null entry.
const wl_output_listener kOutputListener = {
    .geometry = [](void*, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*,
                   const char*, int32_t) {},
    .mode = RegistryListeners::OutputModeEvent,
    .done = [](void*, wl_output*) {},
    .scale = RegistryListeners::OutputScaleEvent,
    .name = [](void*, wl_output*, const char*) {},
    .description = [](void*, wl_output*, const char*) {},
};

// A compositor that does not see the pong takes the program for hung.
const xdg_wm_base_listener kWmBaseListener = {
    .ping = [](void*, xdg_wm_base* base, uint32_t serial) { xdg_wm_base_pong(base, serial); }};

}  // namespace

// The surface was created for this output, so it goes while the output object still exists.
Compositor::KnownOutput::~KnownOutput() {
    Surface.reset();
    wl_output_destroy(Output);
}

// Without this check wl_display_connect would fall back to a default socket name; here an unset or
// empty variable is an error instead.
Compositor::Compositor() {
    const char* name = std::getenv("WAYLAND_DISPLAY");
    if (name == nullptr || *name == '\0') {
        throw vz::Exception("WAYLAND_DISPLAY is not set: no Wayland compositor to run on");
    }
    display_ = wl_display_connect(nullptr);
    if (display_ == nullptr) {
        throw vz::Exception("cannot connect to the Wayland compositor " + vz::QuotedText(name));
    }
    // A constructor that throws runs no destructor: what was made so far goes here.
    try {
        LearnGlobals(name);
    } catch (...) {
        // Disconnect copes with a half-built object, since it tests each pointer before releasing
        // it.
        Disconnect();
        throw;
    }
}

// Asks for the registry and waits until it has been listed. The compositor answers requests in
// order, so once Sync succeeds every global that existed at the start has passed through Add.
// Answers to the binds made there, such as output modes, may still be on their way.
void Compositor::LearnGlobals(const char* name) {
    registry_ = wl_display_get_registry(display_);
    // Static because libwayland keeps the pointer to the listener and does not copy the table.
    static const wl_registry_listener listener = {.global = RegistryListeners::Global,
                                                  .global_remove = RegistryListeners::GlobalRemove};
    wl_registry_add_listener(registry_, &listener, this);
    if (!Sync(Clock::now() + kAnswerTime)) {
        // Sync fails both on a broken connection and on a timeout; lost_ tells them apart.
        if (lost_) throw vz::Exception(LostText());
        throw vz::Exception("the Wayland compositor " + vz::QuotedText(name) + " does not answer");
    }
    // These two are required, and one of the two shells below. The other globals may stay null.
    if (compositor_ == nullptr || shm_ == nullptr) {
        throw vz::Exception("the Wayland compositor offers no surfaces in shared memory");
    }
    if (layerShell_ == nullptr && wmBase_ == nullptr) {
        throw vz::Exception(
            "the Wayland compositor offers neither the layer shell (zwlr_layer_shell_v1) nor "
            "windows (xdg_wm_base), so nothing can cover its outputs; run the X11 program "
            "(vedadazeraz --root) in an X11 session instead");
    }
}

Compositor::~Compositor() { Disconnect(); }

// Releases in reverse dependency: outputs with their surfaces and the seats first, then the
// globals, the registry and at last the display, which all the others need for their destroy
// requests.
void Compositor::Disconnect() {
    outputs_.clear();
    seats_.clear();
    if (screencopy_ != nullptr) zwlr_screencopy_manager_v1_destroy(screencopy_);
    if (fractional_ != nullptr) wp_fractional_scale_manager_v1_destroy(fractional_);
    if (viewporter_ != nullptr) wp_viewporter_destroy(viewporter_);
    if (wmBase_ != nullptr) xdg_wm_base_destroy(wmBase_);
    if (layerShell_ != nullptr) zwlr_layer_shell_v1_destroy(layerShell_);
    if (shm_ != nullptr) wl_shm_destroy(shm_);
    if (compositor_ != nullptr) wl_compositor_destroy(compositor_);
    if (registry_ != nullptr) wl_registry_destroy(registry_);
    if (display_ != nullptr) {
        // A read that was announced but not carried out has to be cancelled before the display
        // goes.
        if (prepared_) wl_display_cancel_read(display_);
        // Sends the destroy requests still in the buffer, as disconnecting does not.
        wl_display_flush(display_);
        wl_display_disconnect(display_);
    }
}

// Called for each global, at the start and whenever one appears later. Interfaces not listed here
// are ignored. The last argument of each Bind is the highest version this code asks for.
void Compositor::Add(uint32_t name, const char* interface, uint32_t version) {
    if (std::strcmp(interface, wl_compositor_interface.name) == 0) {
        compositor_ = Bind<wl_compositor>(registry_, name, &wl_compositor_interface, version, 4);
    } else if (std::strcmp(interface, wl_shm_interface.name) == 0) {
        shm_ = Bind<wl_shm>(registry_, name, &wl_shm_interface, version, 1);
    } else if (std::strcmp(interface, zwlr_layer_shell_v1_interface.name) == 0) {
        layerShell_ =
            Bind<zwlr_layer_shell_v1>(registry_, name, &zwlr_layer_shell_v1_interface, version, 4);
    } else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0) {
        wmBase_ = Bind<xdg_wm_base>(registry_, name, &xdg_wm_base_interface, version, 1);
        // The ping must be answered for as long as the program runs, so the listener is attached
        // right at the bind.
        xdg_wm_base_add_listener(wmBase_, &kWmBaseListener, nullptr);
    } else if (std::strcmp(interface, zwlr_screencopy_manager_v1_interface.name) == 0) {
        screencopy_ = Bind<zwlr_screencopy_manager_v1>(
            registry_, name, &zwlr_screencopy_manager_v1_interface, version, 3);
    } else if (std::strcmp(interface, wp_viewporter_interface.name) == 0) {
        viewporter_ = Bind<wp_viewporter>(registry_, name, &wp_viewporter_interface, version, 1);
    } else if (std::strcmp(interface, wp_fractional_scale_manager_v1_interface.name) == 0) {
        fractional_ = Bind<wp_fractional_scale_manager_v1>(
            registry_, name, &wp_fractional_scale_manager_v1_interface, version, 1);
    } else if (std::strcmp(interface, wl_seat_interface.name) == 0) {
        seats_.push_back(std::make_unique<SeatInput>(
            Bind<wl_seat>(registry_, name, &wl_seat_interface, version, 5), name));
    } else if (std::strcmp(interface, wl_output_interface.name) == 0) {
        auto known = std::make_unique<KnownOutput>();
        known->Name = name;
        known->Output = Bind<wl_output>(registry_, name, &wl_output_interface, version, 2);
        // The listener keeps the address of Mode. It stays valid when outputs_ grows, because each
        // KnownOutput is allocated on its own and only its pointer moves.
        wl_output_add_listener(known->Output, &kOutputListener, &known->Mode);
        // An output plugged in while the others are covered gets its surface at once, without
        // another CoverOutputs.
        if (covering_) Cover(*known);
        outputs_.push_back(std::move(known));
    }
}

// A seat is erased at once, but an output is only marked: its surface pointer stays valid until
// TakeOutputEvents has reported the loss and the caller calls Drop.
void Compositor::Remove(uint32_t name) {
    std::erase_if(seats_, [name](const auto& seat) { return seat->Name() == name; });
    for (const auto& output : outputs_) {
        if (output->Name == name) output->Gone = true;
    }
}

// The layer shell where it is offered: the toplevel is a window, which other windows and
// panels may still cover.
void Compositor::Cover(KnownOutput& output) {
    if (layerShell_ != nullptr) {
        output.Surface = std::make_unique<LayerSurface>(compositor_, shm_, layerShell_,
                                                        output.Output, output.Name, output.Mode);
    } else {
        output.Surface = std::make_unique<FullscreenToplevel>(
            compositor_, shm_, wmBase_, output.Output, output.Name, output.Mode);
    }
    output.Surface->UseViewport(viewporter_, fractional_);
    // Zero means that no size has been reported, so the new surface's first size comes out as
    // Added and not as Resized.
    output.ToldWidth = output.ToldHeight = 0;
    output.ToldClosed = false;
}

// May be called repeatedly: outputs that already have a surface keep it, and those marked as gone
// are skipped.
void Compositor::CoverOutputs() {
    covering_ = true;
    for (const auto& seat : seats_) seat->ForgetFocus();
    for (const auto& output : outputs_) {
        if (output->Surface == nullptr && !output->Gone) Cover(*output);
    }
}

// Destroys the surfaces but keeps the outputs, so CoverOutputs can start again. Pointers obtained
// from SurfaceOf or Surfaces are invalid afterwards.
void Compositor::Uncover() {
    covering_ = false;
    for (const auto& output : outputs_) output->Surface.reset();
    for (const auto& seat : seats_) seat->ForgetFocus();
}

// Counts the outputs still present, in order of announcement. With 5 (gone), 8 and 9 in the list,
// 9 has number 1 and 5 has none, so numbers shift down when an output goes.
std::optional<int32_t> Compositor::OutputNumber(uint32_t name) const {
    int32_t number = 0;
    for (const auto& output : outputs_) {
        if (output->Gone) continue;
        if (output->Name == name) return number;
        ++number;
    }
    return std::nullopt;
}

// Null both for an unknown name and for an output that is not covered. The pointer is borrowed;
// the output keeps ownership.
OutputSurface* Compositor::SurfaceOf(uint32_t name) const {
    for (const auto& output : outputs_) {
        if (output->Name == name) return output->Surface.get();
    }
    return nullptr;
}

std::vector<OutputSurface*> Compositor::Surfaces() const {
    std::vector<OutputSurface*> surfaces;
    for (const auto& output : outputs_) {
        if (output->Surface != nullptr) surfaces.push_back(output->Surface.get());
    }
    return surfaces;
}

// Width 0 means that the surface has no size yet. A closed surface is not waited for, and with no
// surfaces at all the answer is true.
bool Compositor::AllConfigured() const {
    return !AnyOf(outputs_, [](const KnownOutput& output) {
        const OutputSurface* surface = output.Surface.get();
        return surface != nullptr && surface->Width() == 0 && !surface->Closed();
    });
}

bool Compositor::AnyMapped() const {
    return AnyOf(outputs_, [](const KnownOutput& output) {
        return output.Surface != nullptr && output.Surface->Mapped();
    });
}

// Compares each output with what was last reported, so a change is told once. A first size of
// 1920x1080 gives Added, a later 2560x1440 gives Resized, and an unchanged one at the same scale
// gives nothing.
std::vector<OutputEvent> Compositor::TakeOutputEvents() {
    using Kind = OutputEvent::Kind;
    std::vector<OutputEvent> events;
    for (const auto& output : outputs_) {
        if (output->Gone && !output->ToldGone) {
            output->ToldGone = true;
            events.push_back({Kind::Gone, output->Name});
        }
        const OutputSurface* surface = output->Surface.get();
        // An output that is gone reports nothing further, whatever its surface still says.
        if (surface == nullptr || output->Gone) continue;
        if (surface->Closed() && !output->ToldClosed) {
            output->ToldClosed = true;
            events.push_back({Kind::Closed, output->Name});
        }
        // A new scale makes a new scene, as a new size does.
        if (surface->Width() > 0 &&
            (surface->Width() != output->ToldWidth || surface->Height() != output->ToldHeight ||
             surface->Rescaled())) {
            events.push_back({output->ToldWidth == 0 ? Kind::Added : Kind::Resized, output->Name});
            output->ToldWidth = surface->Width();
            output->ToldHeight = surface->Height();
        }
    }
    return events;
}

// Destroys the output together with its surface; meant for after its Gone event, when nothing uses
// the surface pointer any more.
void Compositor::Drop(uint32_t name) {
    std::erase_if(outputs_, [name](const auto& output) { return output->Name == name; });
}

// This and the next three combine all seats: one seat is enough for true, and without seats the
// answer is false.
bool Compositor::Touched() const {
    return AnyOf(seats_, [](const SeatInput& seat) { return seat.Touched(); });
}

bool Compositor::InputPossible() const {
    return AnyOf(seats_, [](const SeatInput& seat) { return seat.HasDevices(); });
}

bool Compositor::InputEverHeld() const {
    return AnyOf(seats_, [](const SeatInput& seat) { return seat.FocusEverHeld(); });
}

bool Compositor::InputTakenAway() const {
    return AnyOf(seats_, [](const SeatInput& seat) { return seat.FocusTakenAway(); });
}

void Compositor::ForgetTakenInput() {
    for (const auto& seat : seats_) seat->ForgetTakenFocus();
}

int Compositor::Descriptor() const { return wl_display_get_fd(display_); }

// EAGAIN only means that the socket is full; the rest stays buffered for a later flush. Any other
// error marks the connection as lost.
bool Compositor::Flush() {
    if (!lost_ && wl_display_flush(display_) < 0 && errno != EAGAIN) lost_ = true;
    return !lost_;
}

bool Compositor::PrepareRead() {
    if (lost_) return false;
    // Refused while events already wait in the queue: the caller must dispatch those first instead
    // of polling, or it could sleep on events it already has.
    if (wl_display_prepare_read(display_) != 0) return false;
    // Set before the flush, so that the pending read is on record even if the flush finds the
    // connection lost.
    prepared_ = true;
    // A socket the compositor does not empty is no reason to wait: the rest goes next time.
    Flush();
    return true;
}

// Must follow each PrepareRead, also when nothing arrived, to end the announced read. `readable`
// says whether the socket has data. Listeners run inside this call, so outputs and seats may
// change during it.
bool Compositor::DispatchEvents(bool readable) {
    if (!EndPreparedRead(display_, prepared_, readable)) lost_ = true;
    if (!lost_ && wl_display_dispatch_pending(display_) < 0) lost_ = true;
    if (!lost_ && wl_display_get_error(display_) != 0) lost_ = true;
    return !lost_;
}

// One turn of waiting: returns after events, at the deadline or on an interruption, so callers
// loop until their own condition holds. False means that the connection is lost.
bool Compositor::WaitOnce(Clock::time_point deadline) {
    const bool waiting = PrepareRead();
    if (lost_) return false;
    pollfd watched{Descriptor(), POLLIN, 0};
    if (waiting) {
        // Rounded up, so 0.4 ms left waits 1 ms instead of spinning at 0. A deadline already past
        // gives 0, as a negative timeout would make poll wait without end.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        poll(&watched, 1, static_cast<int>(std::max<int64_t>(0, left.count())));
    }
    // Hang-up and error count as readable, so that the read meets the failure and reports it.
    return DispatchEvents((watched.revents & (POLLIN | POLLHUP | POLLERR)) != 0);
}

// A round trip: the callback fires once the compositor has handled all requests sent before it.
// False means timeout or a lost connection.
bool Compositor::Sync(Clock::time_point deadline) {
    bool done = false;
    wl_callback* callback = wl_display_sync(display_);
    static const wl_callback_listener listener = {
        .done = [](void* data, wl_callback*, uint32_t) { *static_cast<bool*>(data) = true; }};
    wl_callback_add_listener(callback, &listener, &done);
    const bool answered = WaitFor(deadline, [&done] { return done; });
    // Destroyed on failure too: a late answer would otherwise write to `done` after this function
    // has returned.
    wl_callback_destroy(callback);
    return answered;
}

// EPROTO is what libwayland reports after a protocol error sent by the compositor. Other codes are
// added as system text, and nothing is added when no code was recorded.
std::string Compositor::LostText() const {
    const int error = wl_display_get_error(display_);
    if (error == EPROTO) return "the Wayland compositor refused a request";
    return std::string("the connection to the Wayland compositor was lost") +
           (error != 0 ? std::string(" (") + std::strerror(error) + ")" : "");
}

}  // namespace wayland
