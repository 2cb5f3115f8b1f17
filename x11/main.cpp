// The flight scene as an X11 screen-saver program: into the window XScreenSaver passes, on the
// root window, or in a window of its own.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/exception.h"
#include "scene/flight_scene.h"
#include "scene/frame_damage.h"
#include "scene/scene_setup.h"
#include "x11/desktop_snapshot.h"
#include "x11/music_player.h"
#include "x11/options.h"
#include "x11/presenter.h"
#include "x11/scene_size.h"
#include "x11/settings_file.h"
#include "x11/visual_format.h"
#include "x11/x11_platform.h"
#include "x11/x_errors.h"

namespace {

using Clock = std::chrono::steady_clock;

void Say(const std::string& line) { std::fprintf(stderr, "vedadazeraz: %s\n", line.c_str()); }

// The ending signals wait in a descriptor beside the display's, so that the loop wakes for
// them at once and ends through the normal clean-up. Blocked before any thread starts, so
// the music's threads never take them.
int BlockEndingSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGHUP);
    if (sigprocmask(SIG_BLOCK, &set, nullptr) != 0) throw vz::Exception("cannot block signals");
    const int fd = signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
    if (fd < 0) throw vz::Exception("cannot wait for signals");
    return fd;
}

bool SignalPending(int signals) {
    pollfd watched{signals, POLLIN, 0};
    return poll(&watched, 1, 0) > 0 && (watched.revents & POLLIN) != 0;
}

// A set-up step may wait without end (a picture that is a pipe, a sound server that never
// answers). An ending signal meanwhile ends the program at once: the shared segment is already
// marked for removal and nothing is being written, so the process's end releases all it holds.
class SignalWatch {
public:
    explicit SignalWatch(int signals) : signals_(signals) {
        if (pipe2(wake_, O_CLOEXEC) != 0) throw vz::Exception("cannot watch for signals");
        thread_ = std::thread([this] { Watch(); });
    }
    SignalWatch(const SignalWatch&) = delete;
    SignalWatch& operator=(const SignalWatch&) = delete;
    ~SignalWatch() {
        const char byte = 0;
        while (write(wake_[1], &byte, 1) < 0 && errno == EINTR) {
        }
        thread_.join();
        close(wake_[0]);
        close(wake_[1]);
    }

private:
    // A signal that comes as the step ends is left in the descriptor for the frame loop.
    void Watch() const {
        pollfd fds[2] = {{signals_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        while (poll(fds, 2, -1) < 0 && errno == EINTR) {
        }
        if ((fds[0].revents & POLLIN) != 0 && (fds[1].revents & POLLIN) == 0) _exit(0);
    }

    int signals_;
    int wake_[2] = {-1, -1};
    std::thread thread_;
};

class DisplayConnection {
public:
    DisplayConnection() : display_(XOpenDisplay(nullptr)) {
        if (display_ == nullptr) {
            const char* name = std::getenv("DISPLAY");
            throw vz::Exception(std::string("cannot open the display ") +
                                (name != nullptr ? name : "(DISPLAY is not set)"));
        }
    }
    ~DisplayConnection() { XCloseDisplay(display_); }
    DisplayConnection(const DisplayConnection&) = delete;
    DisplayConnection& operator=(const DisplayConnection&) = delete;
    Display* Get() const { return display_; }

private:
    Display* display_;
};

// The window the frames go to, with its visual and its size now.
struct Target {
    Window Id = None;
    x11::VisualFormat Format;
    int32_t Width = 0, Height = 0;
    bool Own = false;
};

Target ExistingWindow(Display* display, Window window) {
    XWindowAttributes attributes{};
    x11::TakeError(display);
    if (!XGetWindowAttributes(display, window, &attributes) || x11::TakeError(display) != 0) {
        char text[64];
        std::snprintf(text, sizeof text, "there is no window 0x%lx on the display", window);
        throw vz::Exception(text);
    }
    return {window, x11::CheckVisual(display, attributes.visual, attributes.depth),
            attributes.width, attributes.height, false};
}

Window CreateOwnWindow(Display* display, const x11::VisualFormat& format, int32_t width,
                       int32_t height) {
    const int screen = DefaultScreen(display);
    XSetWindowAttributes attributes{};
    attributes.background_pixmap = None;  // the frame covers it; no flash of a background
    attributes.border_pixel = 0;
    attributes.colormap = DefaultColormap(display, screen);
    const Window window = XCreateWindow(display, RootWindow(display, screen), 0, 0, width, height,
                                        0, format.Depth, InputOutput, format.XVisual,
                                        CWBackPixmap | CWBorderPixel | CWColormap, &attributes);
    XStoreName(display, window, "Vedadazeraz");
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    const char title[] = "Vedadazeraz";
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False), utf8, 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(title),
                    sizeof title - 1);
    XClassHint hint{const_cast<char*>("vedadazeraz"), const_cast<char*>("Vedadazeraz")};
    XSetClassHint(display, window, &hint);
    Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display, window, &deleteWindow, 1);
    return window;
}

// The desktop as it was before the program drew anything, at the scene's size from the
// monitor's corner: the daemon's screenshot of it where there is one, else the root window
// itself (before the program's own window is mapped), else nothing.
std::shared_ptr<const gfx::Image> DesktopSnapshot(Display* display, const Target& target,
                                                  const x11::SceneSize& size, bool passedWindow) {
    std::optional<gfx::Image> shot;
    if (const auto pixmap = x11::ScreenshotPixmap(display, target.Id)) {
        shot = x11::GrabDrawable(display, *pixmap, target.Format.XVisual, size.OriginX,
                                 size.OriginY, size.Width, size.Height);
    } else if (!passedWindow) {
        shot = x11::GrabDrawable(display, DefaultRootWindow(display), target.Format.XVisual,
                                 size.OriginX, size.OriginY, size.Width, size.Height);
    }
    if (!shot) return nullptr;
    return std::make_shared<const gfx::Image>(std::move(*shot));
}

// Music after a complete set-up. A failure is told once and the scene goes on silent; when
// Music came from the settings file, it is switched off there so that later runs start silent.
std::unique_ptr<x11::MusicPlayer> StartMusic(const settings::SaverSettings& settings,
                                             bool musicFromFile,
                                             const std::filesystem::path& settingsFile,
                                             int signals) {
    if (!settings.Music) return nullptr;
    try {
        const SignalWatch watch(signals);
        return std::make_unique<x11::MusicPlayer>(settings.LMusic);
    } catch (const vz::Exception& e) {
        Say(std::string("no music: ") + e.what());
    }
    if (musicFromFile) {
        try {
            x11::SwitchMusicOff(settingsFile);
        } catch (const vz::Exception& e) {
            Say(std::string("cannot switch the music off in the settings: ") + e.what());
        }
    }
    return nullptr;
}

// The frame step leaves the parts of WorkBitmap that did not change as they were; a held last
// frame, put again whole after an expose or a new size, is first composed whole, from the
// ground as it lay for that frame.
void ComposeWholeFrame(scene::FlightScene& flight, int32_t scrollBefore) {
    const int32_t scrollAfter = flight.ScrollPos;
    flight.ScrollPos = scrollBefore;
    flight.CopyBackground();
    flight.DrawObjects();
    flight.ScrollPos = scrollAfter;
}

class Program {
public:
    Program(const x11::Options& options, int signals) : options_(options), signals_(signals) {}
    int Run();

private:
    void ChooseTarget();
    std::shared_ptr<const gfx::Image> TakeDesktop(settings::SaverSettings& settings,
                                                  const x11::SceneSize& size);
    void MapTarget();
    void RunFrames(scene::FlightScene& flight, x11::Presenter& presenter, bool drawable);
    void HandleEvent(const XEvent& event);
    bool WaitForWork(Clock::time_point nextFrame, bool frameDue);

    const x11::Options& options_;
    int signals_;
    DisplayConnection connection_;
    Display* display_ = connection_.Get();
    Target target_;
    Atom deleteWindow_ = None;
    x11::Presenter* presenter_ = nullptr;
    bool ending_ = false;
    bool windowGone_ = false;
    bool exposed_ = false;
};

void Program::HandleEvent(const XEvent& event) {
    switch (event.type) {
        case ConfigureNotify:
            if (event.xconfigure.window == target_.Id) {
                presenter_->Resize(event.xconfigure.width, event.xconfigure.height);
                exposed_ = true;
            }
            break;
        case Expose:
        case GraphicsExpose:  // a scroll of the window read a part of it that was hidden
            presenter_->Invalidate();
            exposed_ = true;
            break;
        case DestroyNotify:
            if (event.xdestroywindow.window == target_.Id) windowGone_ = true;
            break;
        case ClientMessage:
            if (target_.Own && static_cast<Atom>(event.xclient.data.l[0]) == deleteWindow_) {
                ending_ = true;
            }
            break;
        case KeyPress: {
            const KeySym key = XLookupKeysym(const_cast<XKeyEvent*>(&event.xkey), 0);
            if (target_.Own && (key == XK_q || key == XK_Q || key == XK_Escape)) ending_ = true;
            break;
        }
        default:
            break;
    }
}

// Waits for an event, a signal or the next frame's time; false when a signal says to end.
bool Program::WaitForWork(Clock::time_point nextFrame, bool frameDue) {
    if (SignalPending(signals_)) return false;
    if (XPending(display_) > 0) return true;
    pollfd fds[2] = {{ConnectionNumber(display_), POLLIN, 0}, {signals_, POLLIN, 0}};
    timespec timeout{};
    timespec* wait = nullptr;
    if (frameDue) {
        const auto left = std::max(nextFrame - Clock::now(), Clock::duration::zero());
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
        timeout = {static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
        wait = &timeout;
    }
    ppoll(fds, 2, wait, nullptr);
    return (fds[1].revents & POLLIN) == 0;
}

// The window drawn into: one of the program's own (made later, in MapTarget), the root, or the
// one given.
void Program::ChooseTarget() {
    const int screen = DefaultScreen(display_);
    if (options_.Where == x11::Target::OwnWindow) {
        target_ = {None,
                   x11::CheckVisual(display_, DefaultVisual(display_, screen),
                                    DefaultDepth(display_, screen)),
                   options_.Width, options_.Height, true};
    } else {
        const Window id =
            options_.Where == x11::Target::Root ? RootWindow(display_, screen) : options_.WindowId;
        target_ = ExistingWindow(display_, id);
    }
}

// The desktop as it was, taken before the program's own window is mapped; without one to be had
// the ground is a fill.
std::shared_ptr<const gfx::Image> Program::TakeDesktop(settings::SaverSettings& settings,
                                                       const x11::SceneSize& size) {
    if (!settings.Desktop) return nullptr;
    auto desktop =
        DesktopSnapshot(display_, target_, size, options_.Where == x11::Target::WindowId);
    if (!desktop) {
        Say("no snapshot of the desktop to be had; the ground is filled with its colour");
        settings.Desktop = false;
        settings.Fills = true;
    }
    return desktop;
}

void Program::MapTarget() {
    if (target_.Own) {
        target_.Id = CreateOwnWindow(display_, target_.Format, target_.Width, target_.Height);
        deleteWindow_ = XInternAtom(display_, "WM_DELETE_WINDOW", False);
        XSelectInput(display_, target_.Id, StructureNotifyMask | ExposureMask | KeyPressMask);
        XMapWindow(display_, target_.Id);
    } else {
        XSelectInput(display_, target_.Id, StructureNotifyMask | ExposureMask);
    }
}

int Program::Run() {
    x11::InstallErrorHandlers();
    const auto settingsFile =
        x11::SettingsFilePath(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
    const x11::LoadedSettings loaded = x11::LoadSettingsFile(settingsFile, Say);
    settings::SaverSettings settings = x11::ApplyOverrides(loaded.Settings, options_.Overrides);

    ChooseTarget();
    const x11::SceneSize size =
        x11::ChooseSceneSize(display_, target_.Id, target_.Width, target_.Height);
    const std::shared_ptr<const gfx::Image> desktop = TakeDesktop(settings, size);
    MapTarget();

    x11::Presenter presenter(display_, target_.Id, target_.Format, size.Width, size.Height,
                             target_.Width, target_.Height);
    presenter_ = &presenter;
    scene::FlightScene flight(
        settings,
        x11::MakeX11Platform(size.Width, size.Height, options_.Seed, target_.Format.Order, desktop),
        x11::BuiltinPictures());
    bool complete = false;
    {
        const SignalWatch watch(signals_);
        complete = scene::SetUpScene(
            flight, [](const std::string& message) { Say("set-up stopped: " + message); });
    }
    const bool drawable = flight.BackBitmap != nullptr && flight.WorkBitmap != nullptr;
    if (drawable) flight.WorkBitmap = presenter.MakeFrameCanvas();
    const bool musicFromFile = loaded.FromFile && !x11::Overrides(options_, "Music");
    const auto music =
        complete ? StartMusic(settings, musicFromFile, settingsFile, signals_) : nullptr;

    RunFrames(flight, presenter, drawable);
    return 0;
}

// Frames at the beat of --delay until a signal, the window's end or (own window) a close.
void Program::RunFrames(scene::FlightScene& flight, x11::Presenter& presenter, bool drawable) {
    const auto delay = std::chrono::microseconds(options_.DelayMicroseconds);
    auto nextFrame = Clock::now();
    int32_t frames = 0;
    scene::FrameDamage damage(flight);
    while (!ending_ && !windowGone_) {
        const bool frameDue = drawable && (options_.Frames == 0 || frames < options_.Frames);
        if (!WaitForWork(nextFrame, frameDue)) break;
        while (XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
            HandleEvent(event);
        }
        if (ending_ || windowGone_) break;
        const auto now = Clock::now();
        if (frameDue && now >= nextFrame) {
            const int32_t scrollBefore = flight.ScrollPos;
            presenter.StepAndPresent(damage);
            ++frames;
            exposed_ = false;
            if (frames == options_.Frames) ComposeWholeFrame(flight, scrollBefore);
            // A late frame moves the beat instead of being caught up with a burst.
            nextFrame = std::max(nextFrame + delay, now);
        } else if (exposed_ && options_.Frames > 0 && frames >= options_.Frames) {
            // Only a held frame is whole in WorkBitmap; a running one is put whole at the next
            // frame instead.
            presenter.Present();
            exposed_ = false;
        }
        if (const int error = x11::TakeError(display_); error != 0) {
            // The daemon destroys its window right after its signal: that is no fault to tell.
            if (SignalPending(signals_)) return;
            char text[80] = "";
            XGetErrorText(display_, error, text, sizeof text);
            Say(std::string("the window cannot be drawn on any more (") + text + "); ending");
            return;
        }
    }
    if (windowGone_) {
        if (!SignalPending(signals_)) Say("the window was destroyed; ending");
    } else if (target_.Own) {
        XDestroyWindow(display_, target_.Id);
    }
}

}  // namespace

int main(int argc, char** argv) {
    x11::Options options;
    try {
        options =
            x11::ChooseWindow(x11::ParseOptions(std::vector<std::string>(argv + 1, argv + argc)),
                              std::getenv("XSCREENSAVER_WINDOW"));
    } catch (const x11::OptionError& e) {
        std::fprintf(stderr, "vedadazeraz: %s\n%s", e.what(), x11::kUsage);
        return 1;
    }
    if (options.Help) {
        std::fputs(x11::kUsage, stdout);
        return 0;
    }
    try {
        const int signals = BlockEndingSignals();
        Program program(options, signals);
        return program.Run();
    } catch (const std::exception& e) {
        Say(e.what());
        return 1;
    }
}
