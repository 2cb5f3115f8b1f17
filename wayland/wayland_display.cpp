#include "wayland/wayland_display.h"

#include <algorithm>
#include <vector>

#include "wayland/compositor.h"
#include "wayland/output_snapshot.h"

namespace wayland {
namespace {

using Clock = Compositor::Clock;
using namespace std::chrono_literals;

// How long the compositor may take to size the new surfaces, and to copy an output.
constexpr auto kConfigureTime = 5s;
constexpr auto kSnapshotTime = 5s;

// One output as the shell sees it: the layer surface covering it at the size configured when
// it was given to the shell.
class WaylandOutput final : public desktop::Output {
public:
    WaylandOutput(Compositor& compositor, OutputSurface& surface)
        : compositor_(compositor),
          surface_(surface),
          width_(surface.Width()),
          height_(surface.Height()) {}

    OutputSurface& Surface() const { return surface_; }
    bool Resized() const { return surface_.Width() != width_ || surface_.Height() != height_; }

    desktop::OutputFormat Format() const override {
        return {width_, height_, gfx::PixelOrder::Rgb, {}};
    }

    // The surface is not mapped before its first frame, so the copy shows the desktop.
    desktop::DesktopGround TakeDesktop() override {
        if (compositor_.Screencopy() == nullptr) {
            return {nullptr, "the compositor offers no copy of its outputs (wlr screencopy)"};
        }
        if (surface_.Mapped()) return {nullptr, "an output was resized while covered"};
        const OutputSnapshot snapshot(compositor_.Screencopy(), compositor_.Shm(),
                                      surface_.Output());
        compositor_.WaitFor(Clock::now() + kSnapshotTime, [&] { return snapshot.Done(); });
        auto picture = snapshot.Take(width_, height_);
        if (picture == nullptr) return {nullptr, "the compositor gave no copy of an output"};
        return {std::move(picture), {}};
    }

    // The surface maps with its first frame, which always fills it.
    void Show(gfx::Color) override {}

    std::unique_ptr<gfx::MemoryCanvas> MakeFrameCanvas() override {
        return surface_.MakeFrameCanvas();
    }

    bool WantsFrame() const override { return surface_.ReadyForFrame(); }

    void ShowOverlay(std::string_view text) override { surface_.ShowOverlay(text); }

    void StepAndPresent(scene::FrameDamage& damage) override { surface_.StepAndPresent(damage); }

    // The compositor keeps the last buffer and shows it again by itself; the figures, which
    // the whole frame composed again covered, go back on.
    void RefreshHeldFrame() override { surface_.RefreshHeldFrame(); }

private:
    Compositor& compositor_;
    OutputSurface& surface_;
    int32_t width_, height_;
};

class WaylandDisplay final : public desktop::DisplaySystem {
public:
    WaylandDisplay() = default;

    void AddOutputs(desktop::OutputSink& sink) override {
        compositor_.CoverOutputs();
        const auto& outputs = compositor_.Outputs();
        compositor_.WaitFor(Clock::now() + kConfigureTime, [&] {
            return std::all_of(outputs.begin(), outputs.end(), [](const auto& output) {
                return output->Width() > 0 || output->Closed();
            });
        });
        FollowOutputs(sink);
    }

    int Descriptor() const override { return compositor_.Descriptor(); }

    bool PrepareWait() override { return !compositor_.PrepareRead(); }

    void Dispatch(bool readable, desktop::OutputSink& sink) override {
        if (compositor_.DispatchEvents(readable)) FollowOutputs(sink);
    }

    std::optional<desktop::DisplayEnding> Ending() override {
        if (compositor_.Lost()) return desktop::DisplayEnding{0, compositor_.LostText()};
        if (compositor_.Touched() || closed_) return desktop::DisplayEnding{0, {}};
        return std::nullopt;
    }

private:
    WaylandOutput* GivenFor(const OutputSurface& surface) const {
        const auto found = std::find_if(given_.begin(), given_.end(), [&](WaylandOutput* output) {
            return &output->Surface() == &surface;
        });
        return found == given_.end() ? nullptr : *found;
    }

    void TakeBack(WaylandOutput* output, desktop::OutputSink& sink) {
        std::erase(given_, output);
        sink.Remove(*output);
    }

    // Outputs gone are taken back from the shell; configured ones are given (again, at a new
    // size). A closed surface whose output stays ends the run, and so does the last output going:
    // the closed event may come a little before the output's removal, so it is judged once the
    // compositor has answered everything before it.
    void FollowOutputs(desktop::OutputSink& sink) {
        const auto& outputs = compositor_.Outputs();
        const auto anyClosed = [&] {
            return std::any_of(outputs.begin(), outputs.end(),
                               [](const auto& output) { return output->Closed(); });
        };
        if (anyClosed()) compositor_.Sync(Clock::now() + 1s);
        const bool hadOutputs = !outputs.empty();
        for (const uint32_t name : compositor_.TakeGoneOutputs()) {
            for (const auto& output : outputs) {
                if (output->Name() != name) continue;
                if (WaylandOutput* given = GivenFor(*output)) TakeBack(given, sink);
            }
            compositor_.Drop(name);
        }
        if (anyClosed() || (hadOutputs && outputs.empty())) {
            closed_ = true;
            return;
        }
        // Giving an output waits for its snapshot, while which more outputs may come; those are
        // given at the next dispatch.
        std::vector<OutputSurface*> present;
        for (const auto& output : outputs) present.push_back(output.get());
        for (OutputSurface* output : present) {
            WaylandOutput* given = GivenFor(*output);
            if (given != nullptr && given->Resized()) {
                TakeBack(given, sink);
                given = nullptr;
            }
            if (given == nullptr && output->Width() > 0) {
                auto shown = std::make_unique<WaylandOutput>(compositor_, *output);
                given_.push_back(shown.get());
                sink.Add(std::move(shown));
            }
        }
    }

    Compositor compositor_;
    std::vector<WaylandOutput*> given_;  // owned by the shell
    bool closed_ = false;
};

}  // namespace

std::unique_ptr<desktop::DisplaySystem> ConnectDisplay(const desktop::Options&) {
    return std::make_unique<WaylandDisplay>();
}

}  // namespace wayland
