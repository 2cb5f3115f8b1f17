#include "x11/x11_display.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/exception.h"
#include "base/quoted_text.h"
#include "desktop/bounded_wait.h"
#include "gfx/pixel_scale.h"
#include "x11/desktop_snapshot.h"
#include "x11/presenter.h"
#include "x11/scene_size.h"
#include "x11/visual_format.h"
#include "x11/x_errors.h"

namespace x11 {
namespace {

using namespace std::chrono_literals;

// An X server answers a connection at once; one that has not within this is taken for gone.
constexpr auto kConnectionBound = 10s;

// A window the frames go to, with its visual and its size now.
struct DrawnWindow {
    Window Id = None;
    VisualFormat Format;
    int32_t Width = 0, Height = 0;
};

// The program's own window, made when the first output on it is shown and kept while its scene
// is made again at a new size; and the screen as it was before the window was mapped, for the
// desktop under it wherever the window manager puts it.
struct OwnWindow {
    Window Id = None;
    Pixmap Screen = None;
    bool Mapped = false;
};

DrawnWindow ExistingWindow(Display* display, Window window) {
    XWindowAttributes attributes{};
    TakeError(display);
    if (!XGetWindowAttributes(display, window, &attributes) || TakeError(display) != 0) {
        char text[64];
        std::snprintf(text, sizeof text, "there is no window 0x%lx on the display", window);
        throw vz::Exception(text);
    }
    return {window, CheckVisual(display, attributes.visual, attributes.depth), attributes.width,
            attributes.height};
}

// The corner -geometry measures from, as the window manager reads it.
int GravityOf(const desktop::Placement& place) {
    if (place.FromRight) return place.FromBottom ? SouthEastGravity : NorthEastGravity;
    return place.FromBottom ? SouthWestGravity : NorthWestGravity;
}

// Named as a client of the session: its class, the command that started it and its process.
// Placed where -geometry asked, which the window manager is told was the user's choice, with
// the gravity of the corner it measured from, so that a frame grows away from that corner.
Window CreateOwnWindow(Display* display, const VisualFormat& format, const Box& place,
                       const std::optional<desktop::Placement>& placed,
                       std::span<char* const> command) {
    const int screen = DefaultScreen(display);
    XSetWindowAttributes attributes{};
    attributes.background_pixmap = None;  // the frame covers it; no flash of a background
    attributes.border_pixel = 0;
    attributes.colormap = DefaultColormap(display, screen);
    const Window window =
        XCreateWindow(display, RootWindow(display, screen), place.X, place.Y, place.Width,
                      place.Height, 0, format.Depth, InputOutput, format.XVisual,
                      CWBackPixmap | CWBorderPixel | CWColormap, &attributes);
    XSizeHints size{};
    size.flags = USSize | (placed ? USPosition | PWinGravity : 0);
    size.x = place.X, size.y = place.Y, size.width = place.Width, size.height = place.Height;
    size.win_gravity = placed ? GravityOf(*placed) : NorthWestGravity;
    XStoreName(display, window, "Vedadazeraz");
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    const char title[] = "Vedadazeraz";
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False), utf8, 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(title),
                    sizeof title - 1);
    XClassHint hint{const_cast<char*>("vedadazeraz"), const_cast<char*>("Vedadazeraz")};
    XSetWMProperties(display, window, nullptr, nullptr, const_cast<char**>(command.data()),
                     static_cast<int>(command.size()), &size, nullptr, &hint);
    const long pid = getpid();
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&pid), 1);
    Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display, window, &deleteWindow, 1);
    return window;
}

// The whole screen as it is now, kept on the server.
Pixmap CopyOfScreen(Display* display) {
    const int screen = DefaultScreen(display);
    const Window root = RootWindow(display, screen);
    const Pixmap copy =
        XCreatePixmap(display, root, DisplayWidth(display, screen), DisplayHeight(display, screen),
                      DefaultDepth(display, screen));
    XGCValues values{};
    values.subwindow_mode = IncludeInferiors;  // the windows on it, not the bare root
    const GC gc = XCreateGC(display, copy, GCSubwindowMode, &values);
    XCopyArea(display, root, copy, gc, 0, 0, DisplayWidth(display, screen),
              DisplayHeight(display, screen), 0, 0);
    XFreeGC(display, gc);
    return copy;
}

// Ctrl+C in the window is what it is in a terminal.
bool EndsTheRun(const XKeyEvent& key) {
    const KeySym sym = XLookupKeysym(const_cast<XKeyEvent*>(&key), 0);
    if (sym == XK_q || sym == XK_Q || sym == XK_Escape) return true;
    return (key.state & ControlMask) != 0 && (sym == XK_c || sym == XK_C);
}

// The desktop at the scene's size: the top-left pixel of each scale x scale block.
gfx::Image OnePixelABlock(const gfx::Image& shot, int32_t scale) {
    gfx::Image scene{gfx::SceneLength(shot.Width, scale), gfx::SceneLength(shot.Height, scale), {}};
    scene.Pixels.resize(static_cast<size_t>(scene.Width) * scene.Height);
    gfx::ShrinkToScene(shot.Pixels.data(), shot.Width, shot.Width, shot.Height, scene.Pixels.data(),
                       scene.Width, scale);
    return scene;
}

// One output of an X11 run: a window, or one monitor's part of the root, and the presenter that
// puts the frames on it.
class WindowOutput final : public desktop::Output {
public:
    // `monitor`: the part of the root it has; own: the program's own window, null for any other.
    WindowOutput(Display* display, const DrawnWindow& window, const desktop::Options& options,
                 std::span<char* const> command, OwnWindow* own,
                 const std::optional<Box>& monitor = std::nullopt);
    ~WindowOutput() override {
        presenter_.reset();
        // With --idle the desktop comes back when the scene goes.
        if (options_.IdleSeconds && monitor_) XClearWindow(display_, window_.Id);
    }

    // A preview (a window smaller than its monitor) shrinks the monitor's scene as it is at
    // scale 1, as the Windows preview does.
    void UseScale(int32_t stored) override {
        const bool preview = !monitor_ && own_ == nullptr &&
                             (window_.Width < size_.Width || window_.Height < size_.Height);
        scale_ = preview ? 1 : gfx::ChooseScale(stored, ResourceDpi(display_));
    }
    desktop::OutputFormat Format() const override {
        return {gfx::SceneLength(size_.Width, scale_), gfx::SceneLength(size_.Height, scale_),
                window_.Format.Order, number_};
    }
    desktop::DesktopGround TakeDesktop() override;
    void Show(gfx::Color fill) override;
    std::unique_ptr<gfx::MemoryCanvas> MakeFrameCanvas() override {
        return presenter_->MakeFrameCanvas();
    }
    void StepAndPresent(scene::FrameSequence& sequence) override {
        presenter_->StepAndPresent(sequence);
        exposed_ = false;
    }
    void RefreshHeldFrame(scene::FrameSequence& sequence) override {
        // A running frame is put whole at the next frame instead.
        if (!exposed_) return;
        presenter_->Present(sequence);
        exposed_ = false;
    }

    // Its place among the monitors, which its scene's seed follows.
    void Number(int32_t number) { number_ = number; }
    void FillDeadZone(const std::vector<Box>& rects);
    void HandleEvent(const XEvent& event);
    // Closed by the user (its own window) or destroyed under the program.
    bool Ending() const { return closed_ || gone_; }
    // After a protocol error: whether the window is gone, which ends the run without a word.
    bool Gone();
    // The own window as it is now, when its scene no longer fits it: another size, or put by the
    // window manager elsewhere than where its desktop was read.
    std::optional<DrawnWindow> Outgrown() const;

private:
    Box OwnWindowPlace() const;
    void Placed();

    Display* display_;
    DrawnWindow window_;
    const desktop::Options& options_;
    std::span<char* const> command_;
    OwnWindow* own_;
    std::optional<Box> monitor_;
    SceneSize size_;  // in screen pixels; the scene is a scale_-th of it
    int32_t scale_ = 1;
    std::optional<int32_t> number_;
    std::vector<XRectangle> deadZone_;
    std::optional<Presenter> presenter_;
    std::optional<Box> groundAt_;  // where the desktop under the own window was read
    bool placing_ = false;         // the own window is not mapped yet: the manager may move it
    bool misplaced_ = false;       // and it did, away from where the desktop was read
    Atom deleteWindow_ = None;
    bool exposed_ = false;
    bool closed_ = false;
    bool gone_ = false;
};

WindowOutput::WindowOutput(Display* display, const DrawnWindow& window,
                           const desktop::Options& options, std::span<char* const> command,
                           OwnWindow* own, const std::optional<Box>& monitor)
    : display_(display),
      window_(window),
      options_(options),
      command_(command),
      own_(own),
      monitor_(monitor) {
    if (monitor_) {
        size_ = {monitor_->Width, monitor_->Height, monitor_->X, monitor_->Y};
        window_.Width = monitor_->Width, window_.Height = monitor_->Height;
        return;
    }
    if (own_ != nullptr) window_.Id = own_->Id, placing_ = !own_->Mapped;
    size_ = ChooseSceneSize(display, window_.Id, window_.Width, window_.Height, own_ != nullptr);
    if (own_ != nullptr && own_->Id == None && options_.Position) {
        // The desktop under the own window is read where it will be.
        const Box place = OwnWindowPlace();
        size_.OriginX = place.X, size_.OriginY = place.Y;
    }
}

// The own window's place on the screen: where -geometry says, else the top-left corner.
Box WindowOutput::OwnWindowPlace() const {
    const int screen = DefaultScreen(display_);
    const desktop::Placement place = options_.Position.value_or(desktop::Placement{});
    return {PlaceAlong(place.X, place.FromRight, window_.Width, DisplayWidth(display_, screen)),
            PlaceAlong(place.Y, place.FromBottom, window_.Height, DisplayHeight(display_, screen)),
            window_.Width, window_.Height};
}

void WindowOutput::FillDeadZone(const std::vector<Box>& rects) {
    for (const Box& r : rects) {
        deadZone_.push_back({static_cast<short>(r.X), static_cast<short>(r.Y),
                             static_cast<unsigned short>(r.Width),
                             static_cast<unsigned short>(r.Height)});
    }
}

// The desktop as it was before the program drew anything, at the scene's size: the daemon's
// screenshot of what lay under its window (from the window's corner, whichever monitor it
// covers) where there is one; for the own window the screen as it was before the window was
// mapped, where the window is; else the root itself from the monitor's corner; else nothing.
desktop::DesktopGround WindowOutput::TakeDesktop() {
    std::optional<gfx::Image> shot;
    const Visual* visual = window_.Format.XVisual;
    if (const auto pixmap = ScreenshotPixmap(display_, window_.Id)) {
        shot = GrabDrawable(display_, *pixmap, visual, 0, 0, size_.Width, size_.Height);
    } else if (own_ != nullptr) {
        if (own_->Screen == None && own_->Id == None) own_->Screen = CopyOfScreen(display_);
        if (own_->Screen != None) {
            shot = GrabDrawable(display_, own_->Screen, visual, size_.OriginX, size_.OriginY,
                                size_.Width, size_.Height);
            groundAt_ = Box{size_.OriginX, size_.OriginY, size_.Width, size_.Height};
        }
    } else if (options_.Where != desktop::Target::WindowId) {
        shot = GrabDrawable(display_, DefaultRootWindow(display_), visual, size_.OriginX,
                            size_.OriginY, size_.Width, size_.Height);
    }
    desktop::DesktopGround ground;
    if (shot && scale_ > 1) shot = OnePixelABlock(*shot, scale_);
    if (shot) ground.Picture = std::make_shared<const gfx::Image>(std::move(*shot));
    return ground;
}

void WindowOutput::Show(gfx::Color fill) {
    if (own_ != nullptr && own_->Id == None) {
        own_->Id = CreateOwnWindow(display_, window_.Format, OwnWindowPlace(), options_.Position,
                                   command_);
        XSelectInput(display_, own_->Id, StructureNotifyMask | ExposureMask | KeyPressMask);
        XMapWindow(display_, own_->Id);
    } else if (own_ == nullptr) {
        XSelectInput(display_, window_.Id, StructureNotifyMask | ExposureMask);
    }
    if (own_ != nullptr) {
        window_.Id = own_->Id;
        deleteWindow_ = XInternAtom(display_, "WM_DELETE_WINDOW", False);
    }
    const desktop::OutputFormat scene = Format();
    presenter_.emplace(display_, window_.Id, window_.Format, scene.Width, scene.Height,
                       window_.Width, window_.Height);
    if (scale_ > 1) presenter_->Enlarge(scale_, size_.Width, size_.Height);
    if (monitor_) presenter_->SetOrigin(monitor_->X, monitor_->Y);
    presenter_->SetDeadZone(deadZone_);
    presenter_->SetFill(fill);
}

void WindowOutput::HandleEvent(const XEvent& event) {
    switch (event.type) {
        case ConfigureNotify:
            // A monitor keeps its part of the root whatever the screen does.
            if (event.xconfigure.window == window_.Id && !monitor_) {
                window_.Width = event.xconfigure.width, window_.Height = event.xconfigure.height;
                presenter_->Resize(window_.Width, window_.Height);
                exposed_ = true;
            }
            break;
        case MapNotify:
            if (own_ != nullptr && event.xmap.window == window_.Id) Placed();
            break;
        case Expose:
        case GraphicsExpose:  // a scroll of the window read a part of it that was hidden
            presenter_->Invalidate();
            exposed_ = true;
            break;
        case DestroyNotify:
            if (event.xdestroywindow.window == window_.Id) gone_ = true;
            break;
        case ClientMessage:
            if (own_ != nullptr && static_cast<Atom>(event.xclient.data.l[0]) == deleteWindow_) {
                closed_ = true;
            }
            break;
        case KeyPress:
            if (own_ != nullptr && EndsTheRun(event.xkey)) closed_ = true;
            break;
        default:
            break;
    }
}

std::optional<DrawnWindow> WindowOutput::Outgrown() const {
    if (own_ == nullptr || Ending() || window_.Id == None) return std::nullopt;
    const int screen = DefaultScreen(display_);
    const bool resized = std::min(window_.Width, DisplayWidth(display_, screen)) != size_.Width ||
                         std::min(window_.Height, DisplayHeight(display_, screen)) != size_.Height;
    if (!resized && !misplaced_) return std::nullopt;
    return window_;
}

// Mapped: the window manager has put the window where it stays (within its frame).
void WindowOutput::Placed() {
    own_->Mapped = true;
    if (!placing_) return;
    placing_ = false;
    if (!groundAt_) return;
    int x = 0, y = 0;
    Window child = None;
    XTranslateCoordinates(display_, window_.Id, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
    misplaced_ = x != groundAt_->X || y != groundAt_->Y;
}

bool WindowOutput::Gone() {
    XEvent event;
    if (XCheckTypedWindowEvent(display_, window_.Id, DestroyNotify, &event)) gone_ = true;
    if (!gone_) {
        XWindowAttributes attributes{};
        gone_ = !XGetWindowAttributes(display_, window_.Id, &attributes) || TakeError(display_);
    }
    return gone_;
}

class X11Display final : public desktop::DisplaySystem {
public:
    X11Display(const desktop::Options& options, std::span<char* const> command);
    ~X11Display() override;
    X11Display(const X11Display&) = delete;
    X11Display& operator=(const X11Display&) = delete;

    void AddOutputs(desktop::OutputSink& sink) override;
    int Descriptor() const override { return ConnectionNumber(display_); }
    bool PrepareWait() override { return XPending(display_) > 0; }
    void Dispatch(bool, desktop::OutputSink& sink) override;
    std::optional<desktop::DisplayEnding> Ending() override;

private:
    void AddMonitors(desktop::OutputSink& sink);
    std::optional<int32_t> MonitorOfWindow(const DrawnWindow& window) const;
    void Give(std::unique_ptr<WindowOutput> output, desktop::OutputSink& sink);
    void FollowOwnWindow(desktop::OutputSink& sink);

    const desktop::Options& options_;
    std::span<char* const> command_;
    Display* display_ = nullptr;
    OwnWindow own_;
    std::vector<WindowOutput*> outputs_;  // the shell's, alive until taken back
};

// The display --display names, else $DISPLAY's, as a message shows it.
std::string DisplayName(const std::string& option) {
    const char* name = !option.empty() ? option.c_str() : std::getenv("DISPLAY");
    return name != nullptr ? vz::QuotedText(name) : "(DISPLAY is not set)";
}

X11Display::X11Display(const desktop::Options& options, std::span<char* const> command)
    : options_(options), command_(command) {
    const std::string name = DisplayName(options.Display);
    display_ = desktop::WithinBound(
        // The name copied: a connection that never answers is left to its thread.
        kConnectionBound, "the display " + name + " does not answer", [wanted = options.Display] {
            return XOpenDisplay(wanted.empty() ? nullptr : wanted.c_str());
        });
    if (display_ == nullptr) throw vz::Exception("cannot open the display " + name);
    InstallErrorHandlers();
}

X11Display::~X11Display() {
    if (own_.Screen != None) XFreePixmap(display_, own_.Screen);
    if (own_.Id != None) XDestroyWindow(display_, own_.Id);
    XCloseDisplay(display_);
}

void X11Display::Give(std::unique_ptr<WindowOutput> output, desktop::OutputSink& sink) {
    outputs_.push_back(output.get());
    sink.Add(std::move(output));
}

// The monitor that holds the window's middle.
std::optional<int32_t> X11Display::MonitorOfWindow(const DrawnWindow& window) const {
    const Window root = RootWindow(display_, DefaultScreen(display_));
    int x = 0, y = 0;
    Window child = None;
    if (!XTranslateCoordinates(display_, window.Id, root, window.Width / 2, window.Height / 2, &x,
                               &y, &child)) {
        return std::nullopt;
    }
    return MonitorNumberAt(RootMonitors(display_), x, y);
}

void X11Display::AddOutputs(desktop::OutputSink& sink) {
    const int screen = DefaultScreen(display_);
    switch (options_.Where) {
        case desktop::Target::Root:
            AddMonitors(sink);
            break;
        case desktop::Target::WindowId: {
            const DrawnWindow window = ExistingWindow(display_, options_.WindowId);
            auto output =
                std::make_unique<WindowOutput>(display_, window, options_, command_, nullptr);
            // The daemon runs a program on each monitor's window: each seeds after its monitor,
            // as the monitors' scenes on the root do.
            if (options_.DaemonWindow) {
                if (const auto number = MonitorOfWindow(window)) output->Number(*number);
            }
            Give(std::move(output), sink);
            break;
        }
        case desktop::Target::OwnWindow: {
            const DrawnWindow window{None,
                                     CheckVisual(display_, DefaultVisual(display_, screen),
                                                 DefaultDepth(display_, screen)),
                                     options_.Width, options_.Height};
            Give(std::make_unique<WindowOutput>(display_, window, options_, command_, &own_), sink);
            break;
        }
    }
}

// A scene on each monitor of the root, as the daemon would have it; the root no monitor shows
// is filled with the first one's colour. Each monitor's scene is seeded after its place among
// them, so that twin monitors differ.
void X11Display::AddMonitors(desktop::OutputSink& sink) {
    const int screen = DefaultScreen(display_);
    const DrawnWindow root = ExistingWindow(display_, RootWindow(display_, screen));
    const std::vector<Box> monitors = RootMonitors(display_);
    for (size_t n = 0; n < monitors.size(); ++n) {
        auto output = std::make_unique<WindowOutput>(display_, root, options_, command_, nullptr,
                                                     monitors[n]);
        output->Number(static_cast<int32_t>(n));
        if (n == 0) output->FillDeadZone(DeadZone(monitors, root.Width, root.Height));
        Give(std::move(output), sink);
    }
}

void X11Display::Dispatch(bool, desktop::OutputSink& sink) {
    while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        for (WindowOutput* output : outputs_) output->HandleEvent(event);
    }
    FollowOwnWindow(sink);
}

// The own window's scene follows its size, once the events of a resize are all in; it is given
// again, the desktop under it read from the screen as it was.
void X11Display::FollowOwnWindow(desktop::OutputSink& sink) {
    if (options_.Where != desktop::Target::OwnWindow || outputs_.empty()) return;
    const std::optional<DrawnWindow> now = outputs_.front()->Outgrown();
    if (!now) return;
    sink.Remove(*outputs_.front());
    outputs_.clear();
    Give(std::make_unique<WindowOutput>(display_, *now, options_, command_, &own_), sink);
}

// The settings program destroys its preview window at every switch, and the daemon its window
// as it ends the program: a window gone is a normal end, without a word. Asked several times a
// frame, so without a round trip of its own: every frame ends with one, after which the errors
// of its requests have been read.
std::optional<desktop::DisplayEnding> X11Display::Ending() {
    if (std::ranges::any_of(outputs_, [](const WindowOutput* o) { return o->Ending(); })) {
        return desktop::DisplayEnding{};
    }
    const int error = TakeReadError();
    if (error == 0) return std::nullopt;
    if (std::ranges::any_of(outputs_, [](WindowOutput* o) { return o->Gone(); })) {
        return desktop::DisplayEnding{};
    }
    char text[80] = "";
    XGetErrorText(display_, error, text, sizeof text);
    return desktop::DisplayEnding{
        0, std::string("the window cannot be drawn on any more (") + text + "); ending"};
}

}  // namespace

std::unique_ptr<desktop::DisplaySystem> ConnectDisplay(const desktop::Options& options,
                                                       std::span<char* const> command) {
    return std::make_unique<X11Display>(options, command);
}

}  // namespace x11
