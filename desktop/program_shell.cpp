// The native program's life, whatever display system shows it. The flow of control:
//
//   1. Options: the command line (the usage and exit 1 for one the program cannot use).
//   2. One scene per session: a program that would cover a display another already covers ends
//      at once with 0 (display_locks.h).
//   3. Ending signals: from here on SIGTERM, SIGINT and SIGHUP end the program at once, whatever
//      it waits on, and it dies of the signal (ending_signals.h).
//   4. Settings: the settings file (none under the daemon), waited for a few seconds at most,
//      under the command line.
//   5. With --idle: the idle watch connects, and the program waits for the session's idle
//      period before each scene (steps 6 to 9), and for the next one after it.
//   6. Target: the display system connects (it gives up on a display that does not answer)
//      and gives its outputs.
//   7. For each output, at the start or whenever one comes: its desktop ground (taken before it
//      is shown), its presenter (it is shown), its scene seeded from the clock + its number, the
//      scene's set-up.
//   8. Music, on a thread of its own, once the first outputs' set-ups are complete, by one
//      program of the display only; it joins when it can, or its failure (or its silence after
//      a bound) is told while the frames run.
//   9. Frames: wait for the display's input, a signal, the music, the idle watch or the next
//      beat; handle the events; a frame on every output that wants one.
//  10. The end, for a signal or a reason of the display's (with --idle: input ends only the
//      scene): the music, the scenes and outputs, the display go, and the program dies of the
//      signal or exits with the display's code.
#include "desktop/program_shell.h"

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

#include "base/exception.h"
#include "base/quoted_text.h"
#include "desktop/bounded_wait.h"
#include "desktop/display_locks.h"
#include "desktop/ending_signals.h"
#include "desktop/fps_meter.h"
#include "desktop/grab_preference.h"
#include "desktop/idle_watch.h"
#include "desktop/music_start.h"
#include "desktop/native_platform.h"
#include "desktop/runtime_lock.h"
#include "desktop/settings_file.h"
#include "scene/flight_scene.h"
#include "scene/scene_setup.h"
#include "settings/settings_table.h"

namespace desktop {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A settings file is a few hundred bytes on a local disk; one that takes longer is not read.
constexpr auto kSettingsFileBound = 5s;
// A display answers a round trip or takes a frame at once; one that has not within this is
// taken for gone.
constexpr auto kDisplayAnswerBound = 10s;
// A sound device opens in well under a second; a start that has not ended within this is given
// up, the line says so and the scene goes on silent.
constexpr auto kMusicStartBound = 5s;

// A call into the display, given up (one line, exit code 1) when it does not return in time.
template <class Call>
auto Answered(Call call) {
    const AnswerDeadline deadline(kDisplayAnswerBound, "the display does not answer any more");
    return call();
}

// Waits on the descriptors (those of -1 are left out) for at most `left` (none: no bound; the
// ending signals' descriptor is among them); true when one has news.
template <size_t N>
bool WaitOn(pollfd (&fds)[N], std::optional<Clock::duration> left) {
    timespec timeout{};
    if (left) {
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                            std::max(*left, Clock::duration::zero()))
                            .count();
        timeout = {static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
    }
    return ppoll(fds, N, left ? &timeout : nullptr, nullptr) > 0;
}

// An output and the scene it shows; the scene goes first, since it draws on the output's canvas.
struct Showing {
    std::unique_ptr<Output> Shown;
    std::unique_ptr<scene::FlightScene> Flight;
    std::unique_ptr<scene::FrameSequence> Sequence;
    std::optional<FpsMeter> Meter;  // with --fps
    bool Drawable = false;
    bool Complete = false;
    int32_t Frames = 0;
    int32_t Number = 0;  // among the outputs: the scene seeds from the clock + this
};

class ProgramShell final : public OutputSink {
public:
    ProgramShell(const Options& options, EndingSignals& signals)
        : options_(options), signals_(signals) {}
    int Run(const DisplayConnector& connect, const IdleConnector& watchIdle);

    void Add(std::unique_ptr<Output> output) override;
    void Remove(const Output& output) override;

private:
    void ShowArrived();
    void Show(std::unique_ptr<Output> output);
    void ReadSettings();
    bool MusicTurn();
    void StartMusic();
    void TakeMusicOutcome();
    void GiveUpMusicStart();
    int RunScene(const DisplayConnector& connect);
    int RunFrames();
    void EndScene();
    int RunIdle(const DisplayConnector& connect, const IdleConnector& watchIdle);
    std::optional<int> WaitForIdle();
    std::optional<int> IdleEnded();
    bool FrameDue(const Showing& showing) const;
    bool FrameHeld(const Showing& showing) const;
    void Frame(Showing& showing);
    std::optional<int> Ended();
    void SayOnce(const std::string& line);
    int32_t FreeNumber() const;

    const Options& options_;
    EndingSignals& signals_;
    std::filesystem::path settingsFile_;
    settings::SaverSettings settings_;
    bool musicFromFile_ = false;
    std::vector<std::string> said_;
    // In this order, so that they go in the reverse: the music, the scenes, the display.
    std::unique_ptr<DisplaySystem> display_;
    std::vector<std::unique_ptr<Output>> arrived_;  // given, not shown yet
    std::vector<std::unique_ptr<Showing>> showings_;
    std::optional<RuntimeLock> musicLock_;  // held until the music has gone
    std::optional<MusicStart> music_;
    int musicDescriptor_ = -1;
    Clock::time_point musicDeadline_;
    std::unique_ptr<IdleWatch> idle_;  // with --idle; outlives every scene
};

void ProgramShell::SayOnce(const std::string& line) {
    if (std::ranges::find(said_, line) != said_.end()) return;
    said_.push_back(line);
    Say(line);
}

// Read on a thread of its own, so that a file that never gives its bytes is given up; what the
// reader has to say is said here, not by a reader that may finish late.
void ProgramShell::ReadSettings() {
    settingsFile_ = RunSettingsFile(std::getenv("XSCREENSAVER_WINDOW"),
                                    std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
    struct Read {
        LoadedSettings Loaded;
        std::vector<std::string> Lines;
    };
    Read read;
    try {
        read = WithinBound(
            kSettingsFileBound, vz::QuotedPath(settingsFile_.string()) + ": no answer within 5 s",
            [path = settingsFile_] {
                Read r;
                r.Loaded =
                    LoadSettingsFile(path, [&r](const std::string& m) { r.Lines.push_back(m); });
                return r;
            });
    } catch (const vz::Exception& e) {
        read = {{settings::DefaultSettings(), false},
                {std::string(e.what()) + "; using the default settings"}};
    }
    for (const std::string& line : read.Lines) Say(line);
    settings_ = ApplyOverrides(read.Loaded.Settings, options_.Overrides);
    musicFromFile_ = read.Loaded.FromFile && !Overrides(options_, "Music");
}

// Shown once the display's call that gave it has returned, so that the scene's set-up is no
// part of a call into the display.
void ProgramShell::Add(std::unique_ptr<Output> output) { arrived_.push_back(std::move(output)); }

void ProgramShell::ShowArrived() {
    std::vector<std::unique_ptr<Output>> arrived;
    arrived.swap(arrived_);
    for (auto& output : arrived) Show(std::move(output));
}

// The lowest number no output shows now: outputs are numbered in the order given, and one that
// comes back after a resize takes its number again.
int32_t ProgramShell::FreeNumber() const {
    int32_t number = 0;
    while (std::ranges::any_of(showings_, [&](const auto& s) { return s->Number == number; })) {
        ++number;
    }
    return number;
}

void ProgramShell::Show(std::unique_ptr<Output> output) {
    auto showing = std::make_unique<Showing>();
    showing->Shown = std::move(output);
    Output& shown = *showing->Shown;
    const OutputFormat format = Answered([&] {
        shown.UseScale(settings_.Scale);
        return shown.Format();
    });
    // A number another output shows already (a display's outputs renumbered after one went)
    // gives way to the lowest free one, so that no two scenes are twins.
    const bool taken = format.Number && std::ranges::any_of(showings_, [&](const auto& s) {
                           return s->Number == *format.Number;
                       });
    showing->Number = format.Number && !taken ? *format.Number : FreeNumber();
    settings::SaverSettings settings = settings_;
    std::shared_ptr<const gfx::Image> desktop;
    if (settings.Desktop) {
        DesktopGround ground;
        if (ReadGrabDesktopImages(std::getenv("HOME"))) {
            ground = Answered([&] { return shown.TakeDesktop(); });
        } else if (options_.DaemonWindow) {
            // Under the daemon a private desktop is the user's own choice (Debian's default),
            // not a fault: the fill colour goes without a word.
            ground.WhyNone.clear();
        } else {
            ground.WhyNone =
                "XScreenSaver's grabDesktopImages preference keeps the desktop private";
        }
        desktop = std::move(ground.Picture);
        if (!desktop) {
            if (!ground.WhyNone.empty())
                SayOnce(ground.WhyNone + "; the ground is filled with its colour");
            settings.Desktop = false;
            settings.Fills = true;
        }
    }
    Answered([&] { shown.Show(settings.LBack); });
    scene::ScenePlatform platform = MakeNativePlatform(format.Width, format.Height, options_.Seed,
                                                       format.Order, desktop, showing->Number);
    // The scene composes straight into the memory the output shows.
    platform.MakeFrameSurface = [&shown](int32_t width,
                                         int32_t height) -> std::unique_ptr<gfx::Canvas> {
        std::unique_ptr<gfx::MemoryCanvas> frame =
            Answered([&] { return shown.MakeFrameCanvas(); });
        if (frame->Width() != width || frame->Height() != height) {
            throw vz::Exception("the output's frame is not the scene's size");
        }
        return frame;
    };
    // A picture that cannot be loaded is told once, with the option (or setting) that named it,
    // and the scene runs whole with the built-in picture: a scene's sheet keeps what it has when
    // it is given a picture without pixels.
    platform.LoadPicture = [load = platform.LoadPicture, settings, this](const std::string& path) {
        try {
            return load(path);
        } catch (const vz::Exception& e) {
            SayOnce(PictureSource(options_, settings, path) + ": " + e.Message() +
                    ": the built-in picture is used");
            return gfx::Image{};
        }
    };
    showing->Flight =
        std::make_unique<scene::FlightScene>(settings, std::move(platform), BuiltinPictures());
    scene::FlightScene& flight = *showing->Flight;
    showing->Complete = scene::SetUpScene(
        flight, [](const std::string& message) { Say("set-up stopped: " + message); });
    showing->Drawable = flight.BackBitmap != nullptr && flight.WorkBitmap != nullptr;
    showing->Sequence = std::make_unique<scene::FrameSequence>(flight);
    if (options_.Fps) {
        showing->Meter.emplace(Clock::now(), ProcessCpuTime());
        showing->Sequence->ShowFigures(showing->Meter->Text());
    }
    showings_.push_back(std::move(showing));
}

void ProgramShell::Remove(const Output& output) {
    std::erase_if(arrived_, [&](const auto& arrived) { return arrived.get() == &output; });
    std::erase_if(showings_, [&](const auto& showing) { return showing->Shown.get() == &output; });
}

// The daemon runs one program on each monitor: the first of the display to take the lock plays
// the music, the others stay silent. Where there is no runtime folder to hold a lock, every
// program plays, as without the lock.
bool ProgramShell::MusicTurn() {
    musicLock_.emplace(
        std::getenv("XDG_RUNTIME_DIR"),
        MusicLockName(options_, std::getenv("WAYLAND_DISPLAY"), std::getenv("DISPLAY")));
    return musicLock_->Result() != RuntimeLock::Outcome::HeldElsewhere;
}

void ProgramShell::StartMusic() {
    if (settings_.LMusic.empty()) {
        Say("no music: no MIDI file named, neither by --music nor by LMusic in " +
            vz::QuotedPath(settingsFile_.string()));
        return;
    }
    try {
        music_.emplace(settings_.LMusic);
        musicDescriptor_ = music_->Descriptor();
        musicDeadline_ = Clock::now() + kMusicStartBound;
    } catch (const vz::Exception& e) {
        Say(std::string("no music: ") + e.what());
    }
}

// A failure is told once and the scene goes on silent; when Music came from the settings file,
// it is switched off there so that later runs start silent.
void ProgramShell::TakeMusicOutcome() {
    musicDescriptor_ = -1;
    const std::optional<std::string> failure = music_->TakeOutcome();
    if (!failure) return;
    Say("no music: " + *failure);
    if (!musicFromFile_) return;
    try {
        const EndingHeldBack held;
        SwitchMusicOff(settingsFile_);
    } catch (const vz::Exception& e) {
        Say(std::string("cannot switch the music off in the settings: ") + e.what());
    }
}

// The start is left to itself (music it may make later stops at once). The settings file keeps
// Music: a sound server that does not answer now may well answer the next run.
void ProgramShell::GiveUpMusicStart() {
    pollfd done{musicDescriptor_, POLLIN, 0};
    if (poll(&done, 1, 0) > 0) return TakeMusicOutcome();
    musicDescriptor_ = -1;
    music_.reset();
    Say("no music: the sound device gave no answer within 5 s");
}

bool ProgramShell::FrameDue(const Showing& showing) const {
    return showing.Drawable && (options_.Frames == 0 || showing.Frames < options_.Frames);
}

bool ProgramShell::FrameHeld(const Showing& showing) const {
    return showing.Drawable && !FrameDue(showing);
}

void ProgramShell::Frame(Showing& showing) {
    Answered([&] { showing.Shown->StepAndPresent(*showing.Sequence); });
    if (showing.Meter && showing.Meter->Frame(Clock::now(), ProcessCpuTime())) {
        showing.Sequence->ShowFigures(showing.Meter->Text());
    }
    ++showing.Frames;
}

// A signal first: the daemon destroys its window right after its signal, which is no fault.
std::optional<int> ProgramShell::Ended() {
    if (signals_.Received() != 0) return 0;
    std::optional<DisplayEnding> ending = Answered([&] { return display_->Ending(); });
    if (!ending) return std::nullopt;
    if (signals_.Received() != 0) return 0;
    if (!ending->Line.empty()) Say(ending->Line);
    return ending->ExitCode;
}

// Frames at the beat of --delay on every output that wants one, until an ending.
int ProgramShell::RunFrames() {
    signals_.HandOverToLoop();
    const auto delay = std::chrono::microseconds(options_.DelayMicroseconds);
    auto nextFrame = Clock::now();
    for (;;) {
        if (signals_.Received() != 0) return 0;
        const bool queued = Answered([&] { return display_->PrepareWait(); });
        const bool due =
            std::ranges::any_of(showings_, [&](const auto& s) { return FrameDue(*s); });
        std::optional<Clock::duration> left;
        if (queued) left = Clock::duration::zero();
        if (!queued && due) left = std::max(nextFrame - Clock::now(), Clock::duration::zero());
        if (!queued && musicDescriptor_ >= 0) {
            const auto untilBound =
                std::max(musicDeadline_ - Clock::now(), Clock::duration::zero());
            left = std::min<Clock::duration>(left.value_or(untilBound), untilBound);
        }
        if (idle_) {
            if (const auto asked = Answered([&] { return idle_->PrepareWait(); })) {
                left = std::min<Clock::duration>(left.value_or(*asked), *asked);
            }
        }
        pollfd fds[4] = {{display_->Descriptor(), POLLIN, 0},
                         {signals_.Descriptor(), POLLIN, 0},
                         {musicDescriptor_, POLLIN, 0},
                         {idle_ ? idle_->Descriptor() : -1, POLLIN, 0}};
        const bool woken = WaitOn(fds, left);
        const bool readable = woken && (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
        Answered([&] { display_->Dispatch(readable, *this); });
        ShowArrived();
        if (woken && (fds[2].revents & POLLIN) != 0) {
            TakeMusicOutcome();
        } else if (musicDescriptor_ >= 0 && Clock::now() >= musicDeadline_) {
            GiveUpMusicStart();
        }
        if (const auto code = Ended()) return *code;
        if (idle_) {
            const bool news = woken && (fds[3].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
            Answered([&] { idle_->Dispatch(news); });
            if (const auto code = IdleEnded()) return *code;
            // The first input anywhere in the session ends the scene.
            if (!idle_->Idle()) return 0;
        }

        const auto now = Clock::now();
        if (due && now >= nextFrame) {
            for (const auto& showing : showings_) {
                if (FrameDue(*showing) && showing->Shown->WantsFrame()) Frame(*showing);
            }
            // A late frame moves the beat instead of being caught up with a burst.
            nextFrame = std::max(nextFrame + delay, now);
        }
        for (const auto& showing : showings_) {
            if (FrameHeld(*showing))
                Answered([&] { showing->Shown->RefreshHeldFrame(*showing->Sequence); });
        }
        if (const auto code = Ended()) return *code;
    }
}

int ProgramShell::RunScene(const DisplayConnector& connect) {
    display_ = connect(options_);
    Answered([&] { display_->AddOutputs(*this); });
    ShowArrived();
    const bool complete = std::ranges::all_of(showings_, [](const auto& s) { return s->Complete; });
    if (complete && settings_.Music && MusicTurn()) StartMusic();
    return RunFrames();
}

// In the order of the members' ends: the music, the scenes and their outputs, the display.
void ProgramShell::EndScene() {
    music_.reset();
    musicDescriptor_ = -1;
    showings_.clear();
    arrived_.clear();
    display_.reset();
}

std::optional<int> ProgramShell::IdleEnded() {
    if (signals_.Received() != 0) return 0;
    std::optional<DisplayEnding> ending = Answered([&] { return idle_->Ending(); });
    if (!ending) return std::nullopt;
    if (!ending->Line.empty()) Say(ending->Line);
    return ending->ExitCode;
}

// Until the session is idle (nothing) or the program is to end (its exit code).
std::optional<int> ProgramShell::WaitForIdle() {
    for (;;) {
        if (const auto code = IdleEnded()) return code;
        if (idle_->Idle()) return std::nullopt;
        const auto left = Answered([&] { return idle_->PrepareWait(); });
        pollfd fds[2] = {{idle_->Descriptor(), POLLIN, 0}, {signals_.Descriptor(), POLLIN, 0}};
        const bool woken = WaitOn(fds, left);
        Answered(
            [&] { idle_->Dispatch(woken && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))); });
    }
}

// Scene after scene, each for one idle period; input ends the scene, not the program.
int ProgramShell::RunIdle(const DisplayConnector& connect, const IdleConnector& watchIdle) {
    idle_ = watchIdle(options_);
    signals_.HandOverToLoop();
    for (;;) {
        if (const auto code = WaitForIdle()) return *code;
        const int code = RunScene(connect);
        if (signals_.Received() != 0) return 0;
        if (code != 0) return code;
        if (const auto ended = IdleEnded()) return *ended;
        EndScene();
        idle_->Restart();
    }
}

int ProgramShell::Run(const DisplayConnector& connect, const IdleConnector& watchIdle) {
    ReadSettings();
    if (!options_.IdleSeconds) return RunScene(connect);
    if (!watchIdle) throw vz::Exception("--idle: this display system tells no idle time");
    return RunIdle(connect, watchIdle);
}

std::optional<Options> ReadCommandLine(int argc, char** argv, int& code) {
    try {
        Options options =
            ChooseWindow(ParseOptions(std::vector<std::string>(argv + 1, argv + argc)),
                         std::getenv("XSCREENSAVER_WINDOW"));
        for (const std::string& warning : options.Warnings) Say(warning);
        if (!options.Help) return options;
        std::fputs(kUsage, stdout);
        code = 0;
    } catch (const OptionError& e) {
        std::fprintf(stderr, "vedadazeraz: %s\n%s", e.what(), kUsage);
        code = 1;
    }
    return std::nullopt;
}

}  // namespace

void Say(const std::string& line) { std::fprintf(stderr, "vedadazeraz: %s\n", line.c_str()); }

int RunProgram(int argc, char** argv, const DisplayConnector& connect,
               const IdleConnector& watchIdle) {
    int code = 1;
    const std::optional<Options> options = ReadCommandLine(argc, argv, code);
    if (!options) return code;
    const std::optional<std::string> lockName =
        SessionLockName(*options, std::getenv("WAYLAND_DISPLAY"), std::getenv("DISPLAY"));
    std::optional<RuntimeLock> lock;
    if (lockName) {
        lock.emplace(std::getenv("XDG_RUNTIME_DIR"), *lockName);
        if (lock->Result() == RuntimeLock::Outcome::HeldElsewhere) return 0;
        if (!lock->Failure().empty()) Say(lock->Failure() + "; more than one scene may run");
    }
    std::optional<EndingSignals> signals;
    try {
        signals.emplace();
    } catch (const vz::Exception& e) {
        Say(e.what());
        return 1;
    }
    try {
        ProgramShell shell(*options, *signals);
        code = shell.Run(connect, watchIdle);
    } catch (const std::exception& e) {
        if (signals->Received() == 0) Say(e.what());
        code = 1;
    }
    return signals->End(code);
}

}  // namespace desktop
