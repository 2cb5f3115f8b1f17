#include "wayland/wayland_display.h"

#include <poll.h>
#include <sys/epoll.h>
#include <sys/timerfd.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>
#include <optional>
#include <vector>

#include "base/exception.h"
#include "base/quoted_text.h"
#include "desktop/program_shell.h"
#include "gfx/pixel_scale.h"
#include "wayland/compositor.h"
#include "wayland/output_snapshot.h"

namespace wayland {
namespace {

using Clock = Compositor::Clock;
using namespace std::chrono_literals;

// How long the compositor may take to size the new surfaces, and to copy an output.
constexpr auto kConfigureTime = 5s;
constexpr auto kSnapshotTime = 5s;
// A scene whose surfaces get no focus within this of showing is under a locker's grab.
constexpr auto kFocusTime = 1s;

// One output as the shell sees it: the surface covering it at the size configured when it was
// given to the shell, its scene at the pixel scale fixed then.
class WaylandOutput final : public desktop::Output {
public:
    WaylandOutput(Compositor& compositor, OutputSurface& surface)
        : compositor_(compositor), surface_(surface) {
        surface_.UseScale(0);
    }

    void UseScale(int32_t stored) override { surface_.UseScale(stored); }

    desktop::OutputFormat Format() const override {
        return {surface_.SceneWidth(), surface_.SceneHeight(), gfx::PixelOrder::Rgb,
                compositor_.OutputNumber(surface_.Name())};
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
        auto picture = snapshot.Take(surface_.PixelWidth(), surface_.PixelHeight());
        if (picture == nullptr) return {nullptr, "the compositor gave no copy of an output"};
        const int32_t scale = surface_.PixelScale();
        if (scale == 1) return {std::move(picture), {}};
        // One pixel a block, as the scene shows it.
        auto scene = std::make_shared<gfx::Image>();
        scene->Width = surface_.SceneWidth();
        scene->Height = surface_.SceneHeight();
        scene->Pixels.resize(size_t(scene->Width) * scene->Height);
        gfx::ShrinkToScene(picture->Pixels.data(), picture->Width, picture->Width, picture->Height,
                           scene->Pixels.data(), scene->Width, scale);
        return {std::move(scene), {}};
    }

    // The surface maps with its first frame, which always fills it.
    void Show(gfx::Color) override {}

    std::unique_ptr<gfx::MemoryCanvas> MakeFrameCanvas() override {
        return surface_.MakeFrameCanvas();
    }

    bool WantsFrame() const override { return surface_.ReadyForFrame(); }

    void StepAndPresent(scene::FrameSequence& sequence) override {
        surface_.StepAndPresent(sequence);
    }

    // The compositor keeps the last buffer and shows it again by itself; only the figures may
    // have changed.
    void RefreshHeldFrame(scene::FrameSequence& sequence) override {
        surface_.RefreshHeldFrame(sequence);
    }

private:
    Compositor& compositor_;
    OutputSurface& surface_;
};

// A descriptor closed with its owner.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {
        if (fd_ < 0) throw vz::Exception("cannot make the program's wake-up for its display");
    }
    ~Descriptor() { close(fd_); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return fd_; }

private:
    int fd_;
};

// The shell waits on one descriptor: the compositor's connection and a timer for the focus
// watch, together.
class Wakeups {
public:
    explicit Wakeups(int display)
        : epoll_(epoll_create1(EPOLL_CLOEXEC)),
          timer_(timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC)),
          display_(display) {
        for (const int fd : {display, timer_.Get()}) {
            epoll_event event{.events = EPOLLIN, .data = {.fd = fd}};
            if (epoll_ctl(epoll_.Get(), EPOLL_CTL_ADD, fd, &event) != 0) {
                throw vz::Exception("cannot watch the Wayland connection");
            }
        }
    }
    int Get() const { return epoll_.Get(); }

    // After a wake-up: whether the connection has input; the timer is emptied.
    bool DisplayReadable() {
        uint64_t expirations = 0;
        [[maybe_unused]] const auto read = ::read(timer_.Get(), &expirations, sizeof expirations);
        pollfd watched{display_, POLLIN, 0};
        return poll(&watched, 1, 0) > 0 && (watched.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
    }

    // A wake-up after `after` (none: the timer is off).
    void Arm(std::optional<Clock::duration> after) {
        itimerspec when{};
        if (after) {
            const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(*after).count();
            when.it_value = {static_cast<time_t>(ns / 1'000'000'000),
                             static_cast<long>(ns % 1'000'000'000)};
        }
        timerfd_settime(timer_.Get(), 0, &when, nullptr);
    }

private:
    Descriptor epoll_;
    Descriptor timer_;
    int display_;
};

class Display final : public WaylandDisplay {
public:
    Display() : wakeups_(compositor_.Descriptor()) {}

    void AddOutputs(desktop::OutputSink& sink) override {
        compositor_.CoverOutputs();
        watchSince_.reset();
        deaf_ = false;
        compositor_.WaitFor(Clock::now() + kConfigureTime,
                            [&] { return compositor_.AllConfigured(); });
        FollowOutputs(sink);
    }

    void Uncover(desktop::OutputSink& sink) override {
        for (const auto& [name, output] : given_) sink.Remove(*output);
        given_.clear();
        compositor_.Uncover();
        watchSince_.reset();
        wakeups_.Arm(std::nullopt);
        deaf_ = false;
        compositor_.Flush();
    }

    bool Deafened() const override { return deaf_; }

    int Descriptor() const override { return wakeups_.Get(); }

    bool PrepareWait() override { return !compositor_.PrepareRead(); }

    void Dispatch(bool readable, desktop::OutputSink& sink) override {
        if (!compositor_.DispatchEvents(readable && wakeups_.DisplayReadable())) return;
        // A surface whose output went took its focus along: no other client took it.
        if (FollowOutputs(sink)) compositor_.ForgetTakenInput();
        if (WatchFocus()) FollowOutputs(sink);
    }

    std::optional<desktop::DisplayEnding> Ending() override {
        if (compositor_.Lost()) return desktop::DisplayEnding{0, compositor_.LostText()};
        if (compositor_.Touched() || closed_ || deaf_) return desktop::DisplayEnding{0, {}};
        return std::nullopt;
    }

private:
    WaylandOutput* GivenFor(uint32_t name) const {
        const auto found = std::find_if(given_.begin(), given_.end(),
                                        [&](const auto& given) { return given.first == name; });
        return found == given_.end() ? nullptr : found->second;
    }

    void TakeBack(uint32_t name, desktop::OutputSink& sink) {
        if (WaylandOutput* given = GivenFor(name)) {
            std::erase_if(given_, [&](const auto& entry) { return entry.first == name; });
            sink.Remove(*given);
        }
    }

    void Give(uint32_t name, desktop::OutputSink& sink) {
        OutputSurface* surface = compositor_.SurfaceOf(name);
        if (surface == nullptr) return;
        auto shown = std::make_unique<WaylandOutput>(compositor_, *surface);
        given_.emplace_back(name, shown.get());
        sink.Add(std::move(shown));
    }

    // A locker takes the focus from the surfaces, or (through an input inhibitor) never lets
    // them have it. Focus moving between two of the program's surfaces leaves one and enters
    // the other, so a loss is judged once the compositor has answered everything before it.
    // True when it waited for that answer (which may have brought output events).
    bool WatchFocus() {
        if (deaf_) return false;
        if (compositor_.InputTakenAway()) {
            compositor_.Sync(Clock::now() + 1s);
            deaf_ = compositor_.InputTakenAway();
            compositor_.ForgetTakenInput();
            return true;
        }
        if (compositor_.InputEverHeld()) {
            if (watchSince_) wakeups_.Arm(std::nullopt);
            watchSince_ = Clock::time_point::max();
            return false;
        }
        const auto now = Clock::now();
        if (!watchSince_ && compositor_.AnyMapped() && compositor_.InputPossible()) {
            watchSince_ = now;
            wakeups_.Arm(kFocusTime);
        }
        if (!watchSince_ || *watchSince_ == Clock::time_point::max() ||
            now - *watchSince_ < kFocusTime) {
            return false;
        }
        compositor_.Sync(now + 1s);
        deaf_ = !compositor_.InputEverHeld();
        return true;
    }

    // Outputs gone are taken back from the shell; configured ones are given (again, at a new
    // size). A closed surface whose output stays ends the run, and so does the last output going
    // while covered: the closed event may come a little before the output's removal, so it is
    // judged once the compositor has answered everything before it. True when an output went
    // or was closed.
    bool FollowOutputs(desktop::OutputSink& sink) {
        using Kind = OutputEvent::Kind;
        std::vector<OutputEvent> events = compositor_.TakeOutputEvents();
        const auto has = [&](Kind kind) {
            return std::any_of(events.begin(), events.end(),
                               [kind](const OutputEvent& event) { return event.What == kind; });
        };
        if (has(Kind::Closed)) {
            compositor_.Sync(Clock::now() + 1s);
            for (const OutputEvent& later : compositor_.TakeOutputEvents()) events.push_back(later);
        }
        const bool hadOutputs = compositor_.OutputCount() > 0;
        for (const OutputEvent& event : events) {
            if (event.What != Kind::Gone) continue;
            TakeBack(event.Name, sink);
            compositor_.Drop(event.Name);
        }
        for (const OutputEvent& event : events) {
            if (event.What == Kind::Closed && compositor_.SurfaceOf(event.Name) != nullptr) {
                closed_ = true;
            }
        }
        if (compositor_.Covering() && has(Kind::Gone) && hadOutputs &&
            compositor_.OutputCount() == 0) {
            closed_ = true;
        }
        const bool lost = has(Kind::Gone) || has(Kind::Closed);
        if (closed_) return lost;
        // Giving an output waits for its snapshot, while which more outputs may come; those are
        // told at the next dispatch.
        // In the order the compositor announced the outputs, whatever order their sizes came
        // in: the shell numbers the outputs as they are given, and each scene seeds after its
        // number.
        std::vector<uint32_t> sized;
        for (const OutputEvent& event : events) {
            if (event.What == Kind::Added || event.What == Kind::Resized)
                sized.push_back(event.Name);
        }
        std::ranges::sort(sized, {}, [&](uint32_t name) { return compositor_.OutputNumber(name); });
        for (const uint32_t name : sized) {
            TakeBack(name, sink);
            Give(name, sink);
        }
        return lost;
    }

    Compositor compositor_;
    Wakeups wakeups_;
    std::vector<std::pair<uint32_t, WaylandOutput*>> given_;  // owned by the shell
    // Since when the focus is watched for; max() once it came.
    std::optional<Clock::time_point> watchSince_;
    bool closed_ = false;
    bool deaf_ = false;
};

// libwayland's own lines (a protocol error, a lost connection) said as the program's, each one
// line, escaped and bounded.
void SayLibraryLine(const char* format, va_list arguments) {
    std::array<char, 512> line{};
    std::vsnprintf(line.data(), line.size(), format, arguments);
    std::string_view text(line.data());
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
    desktop::Say("the Wayland library says " + vz::QuotedText(text, 160));
}

}  // namespace

std::unique_ptr<desktop::DisplaySystem> ConnectDisplay(const desktop::Options&) {
    wl_log_set_handler_client(SayLibraryLine);
    return std::make_unique<Display>();
}

}  // namespace wayland
