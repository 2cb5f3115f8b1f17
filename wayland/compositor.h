#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "wayland/fullscreen_toplevel.h"
#include "wayland/output_surface.h"
#include "wayland/seat_input.h"

struct wl_compositor;
struct wl_display;
struct wl_registry;
struct wl_shm;
struct wp_fractional_scale_manager_v1;
struct wp_viewporter;
struct xdg_wm_base;
struct zwlr_layer_shell_v1;
struct zwlr_screencopy_manager_v1;

namespace wayland {

// What happened to an output since the last look: its surface was configured for the first
// time (Added) or at a new size (Resized), the compositor closed it, or the output went.
struct OutputEvent {
    enum class Kind { Added, Resized, Closed, Gone };
    Kind What;
    uint32_t Name;
};

// The connection to the compositor named by WAYLAND_DISPLAY, what it offers, its seats' input,
// and the one list of its outputs as they come and go, each covered by a surface (a layer
// surface where the layer shell is offered, else a full-screen toplevel) while covering. Its
// own waits are bounded.
class Compositor {
public:
    using Clock = std::chrono::steady_clock;

    // Connects and learns the globals; raises vz::Exception when there is no compositor or it
    // offers no way to cover an output.
    Compositor();
    ~Compositor();
    Compositor(const Compositor&) = delete;
    Compositor& operator=(const Compositor&) = delete;

    wl_shm* Shm() const { return shm_; }
    zwlr_screencopy_manager_v1* Screencopy() const { return screencopy_; }

    // Surfaces on every output announced so far; from then on, on every new one.
    void CoverOutputs();
    // Every surface goes (the outputs stay listed); CoverOutputs covers them again.
    void Uncover();
    // The surface covering the output of that registry name, or none.
    OutputSurface* SurfaceOf(uint32_t name) const;
    // Every surface has its size or was closed.
    bool AllConfigured() const;
    // The surfaces there are now, in the order of their outputs.
    std::vector<OutputSurface*> Surfaces() const;
    bool AnyMapped() const;
    // What happened to the outputs since the last call, in order. A gone output's surface stays
    // until Drop.
    std::vector<OutputEvent> TakeOutputEvents();
    void Drop(uint32_t name);
    size_t OutputCount() const { return outputs_.size(); }
    // The output's place among the outputs there are, in the order the compositor announced
    // them (the first 0); none for a name that is no output, or one gone.
    std::optional<int32_t> OutputNumber(uint32_t name) const;
    bool Covering() const { return covering_; }

    // The first input on the program's surfaces.
    bool Touched() const;
    // A seat could give the surfaces input (it has a keyboard or a pointer).
    bool InputPossible() const;
    // A seat's keyboard or pointer entered one of the surfaces since they were last made.
    bool InputEverHeld() const;
    // The focus went from the surfaces to another client and has not come back.
    bool InputTakenAway() const;
    void ForgetTakenInput();

    // Before the descriptor is waited on: sends what is queued; false when events are queued
    // already (then nothing is to be read, and DispatchEvents only handles those).
    bool PrepareRead();
    // After the wait: reads what came (when the descriptor was readable) and handles every
    // event; false when the connection is lost (LostText says why).
    bool DispatchEvents(bool readable);
    int Descriptor() const;
    // Sends what is queued without waiting; false when the connection is lost.
    bool Flush();

    // Handles events until done() or the deadline; false when the deadline passed first or the
    // connection was lost.
    template <typename Done>
    bool WaitFor(Clock::time_point deadline, Done done) {
        while (!done()) {
            if (lost_ || Clock::now() >= deadline || !WaitOnce(deadline)) return false;
        }
        return true;
    }
    // Handles events until the compositor has answered everything sent so far, at most until
    // the deadline.
    bool Sync(Clock::time_point deadline);
    bool Lost() const { return lost_; }
    std::string LostText() const;

private:
    // One output of the compositor's, from its announcement to its removal.
    struct KnownOutput {
        uint32_t Name = 0;
        wl_output* Output = nullptr;
        OutputMode Mode;
        std::unique_ptr<OutputSurface> Surface;
        int32_t ToldWidth = 0, ToldHeight = 0;  // the size last told as Added or Resized
        bool ToldClosed = false;
        bool Gone = false, ToldGone = false;
        ~KnownOutput();
    };

    friend struct RegistryListeners;
    void LearnGlobals(const char* name);
    void Disconnect();
    void Add(uint32_t name, const char* interface, uint32_t version);
    void Remove(uint32_t name);
    void Cover(KnownOutput& output);
    bool WaitOnce(Clock::time_point deadline);

    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
    wl_compositor* compositor_ = nullptr;
    wl_shm* shm_ = nullptr;
    zwlr_layer_shell_v1* layerShell_ = nullptr;
    xdg_wm_base* wmBase_ = nullptr;
    zwlr_screencopy_manager_v1* screencopy_ = nullptr;
    wp_viewporter* viewporter_ = nullptr;
    wp_fractional_scale_manager_v1* fractional_ = nullptr;
    bool covering_ = false;
    bool prepared_ = false;  // a read is prepared
    bool lost_ = false;
    std::vector<std::unique_ptr<KnownOutput>> outputs_;
    std::vector<std::unique_ptr<SeatInput>> seats_;
};

}  // namespace wayland
