#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "wayland/output_surface.h"
#include "wayland/seat_input.h"

struct wl_compositor;
struct wl_display;
struct wl_registry;
struct wl_shm;
struct zwlr_layer_shell_v1;
struct zwlr_screencopy_manager_v1;

namespace wayland {

// The connection to the compositor named by WAYLAND_DISPLAY, what it offers, its seats' input,
// and a layer surface on each of its outputs as they come and go. Its own waits are bounded.
class Compositor {
public:
    using Clock = std::chrono::steady_clock;

    // Connects and learns the globals; raises vz::Exception when there is no compositor or it
    // offers no layer shell (GNOME).
    Compositor();
    ~Compositor();
    Compositor(const Compositor&) = delete;
    Compositor& operator=(const Compositor&) = delete;

    wl_shm* Shm() const { return shm_; }
    zwlr_screencopy_manager_v1* Screencopy() const { return screencopy_; }

    // Layer surfaces on every output announced so far; from then on, on every new one.
    void CoverOutputs();
    const std::vector<std::unique_ptr<OutputSurface>>& Outputs() const { return outputs_; }
    // The outputs removed since the last call, by their registry names; their surfaces stay
    // until Drop.
    std::vector<uint32_t> TakeGoneOutputs();
    void Drop(uint32_t name);
    // The first input on the program's surfaces.
    bool Touched() const;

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
    friend struct RegistryListeners;
    void LearnGlobals(const char* name);
    void Disconnect();
    void Add(uint32_t name, const char* interface, uint32_t version);
    void Remove(uint32_t name);
    void CoverOutput(wl_output* output, uint32_t name);
    bool WaitOnce(Clock::time_point deadline);

    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
    wl_compositor* compositor_ = nullptr;
    wl_shm* shm_ = nullptr;
    zwlr_layer_shell_v1* layerShell_ = nullptr;
    zwlr_screencopy_manager_v1* screencopy_ = nullptr;
    bool covering_ = false;
    bool prepared_ = false;  // a read is prepared
    bool lost_ = false;
    std::vector<std::pair<uint32_t, wl_output*>> waitingOutputs_;  // before CoverOutputs
    std::vector<uint32_t> goneOutputs_;
    std::vector<std::unique_ptr<OutputSurface>> outputs_;
    std::vector<std::unique_ptr<SeatInput>> seats_;
};

}  // namespace wayland
