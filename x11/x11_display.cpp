#include "x11/x11_display.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/exception.h"
#include "base/quoted_text.h"
#include "desktop/bounded_wait.h"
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

// The window the frames go to, with its visual and its size now.
struct Target {
    Window Id = None;
    VisualFormat Format;
    int32_t Width = 0, Height = 0;
    bool Own = false;
};

Target ExistingWindow(Display* display, Window window) {
    XWindowAttributes attributes{};
    TakeError(display);
    if (!XGetWindowAttributes(display, window, &attributes) || TakeError(display) != 0) {
        char text[64];
        std::snprintf(text, sizeof text, "there is no window 0x%lx on the display", window);
        throw vz::Exception(text);
    }
    return {window, CheckVisual(display, attributes.visual, attributes.depth), attributes.width,
            attributes.height, false};
}

// Named as a client of the session: its class, the command that started it and its process.
// Placed where -geometry asked, which the window manager is told was the user's choice.
Window CreateOwnWindow(Display* display, const VisualFormat& format, const Box& place, bool placed,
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
    size.flags = USSize | (placed ? USPosition : 0);
    size.x = place.X, size.y = place.Y, size.width = place.Width, size.height = place.Height;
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

// The window drawn into: one of the program's own (made later, in Show), the root, or the one
// given.
Target ChooseTarget(Display* display, const desktop::Options& options) {
    const int screen = DefaultScreen(display);
    if (options.Where == desktop::Target::OwnWindow) {
        return {None,
                CheckVisual(display, DefaultVisual(display, screen), DefaultDepth(display, screen)),
                options.Width, options.Height, true};
    }
    const Window id =
        options.Where == desktop::Target::Root ? RootWindow(display, screen) : options.WindowId;
    return ExistingWindow(display, id);
}

// The one output of an X11 run: its window and the presenter that puts the frames on it.
class WindowOutput final : public desktop::Output {
public:
    WindowOutput(Display* display, const Target& target, const desktop::Options& options,
                 std::span<char* const> command);
    ~WindowOutput() override {
        presenter_.reset();
        if (target_.Own && !gone_) XDestroyWindow(display_, target_.Id);
        // With --idle the desktop comes back when the scene goes.
        if (options_.IdleSeconds && options_.Where == desktop::Target::Root) {
            XClearWindow(display_, target_.Id);
        }
    }

    desktop::OutputFormat Format() const override {
        return {size_.Width, size_.Height, target_.Format.Order, {}};
    }
    desktop::DesktopGround TakeDesktop() override;
    void Show(gfx::Color fill) override;
    std::unique_ptr<gfx::MemoryCanvas> MakeFrameCanvas() override {
        return presenter_->MakeFrameCanvas();
    }
    void ShowOverlay(std::string_view text) override { presenter_->ShowOverlay(text); }
    void StepAndPresent(scene::FrameDamage& damage) override {
        presenter_->StepAndPresent(damage);
        exposed_ = false;
    }
    void RefreshHeldFrame() override {
        // Only a held frame is whole in WorkBitmap; a running one is put whole at the next
        // frame instead.
        if (!exposed_) return;
        presenter_->Present();
        exposed_ = false;
    }

    void HandleEvent(const XEvent& event);
    // Closed by the user (its own window) or destroyed under the program.
    bool Ending() const { return closed_ || gone_; }
    // After a protocol error: whether the window is gone, which ends the run without a word.
    bool Gone();

private:
    Box OwnWindowPlace() const;

    Display* display_;
    Target target_;
    const desktop::Options& options_;
    std::span<char* const> command_;
    SceneSize size_;
    std::optional<Presenter> presenter_;
    Atom deleteWindow_ = None;
    bool exposed_ = false;
    bool closed_ = false;
    bool gone_ = false;
};

WindowOutput::WindowOutput(Display* display, const Target& target, const desktop::Options& options,
                           std::span<char* const> command)
    : display_(display),
      target_(target),
      options_(options),
      command_(command),
      size_(ChooseSceneSize(display, target.Id, target.Width, target.Height)) {
    if (target_.Own && options_.Position) {
        // The desktop under the own window is read where it will be.
        const Box place = OwnWindowPlace();
        size_.OriginX = place.X, size_.OriginY = place.Y;
    }
}

// The own window's place on the screen: where -geometry says, else the top-left corner.
Box WindowOutput::OwnWindowPlace() const {
    const int screen = DefaultScreen(display_);
    const desktop::Placement place = options_.Position.value_or(desktop::Placement{});
    return {PlaceAlong(place.X, place.FromRight, target_.Width, DisplayWidth(display_, screen)),
            PlaceAlong(place.Y, place.FromBottom, target_.Height, DisplayHeight(display_, screen)),
            target_.Width, target_.Height};
}

// The desktop as it was before the program drew anything, at the scene's size: the daemon's
// screenshot of what lay under its window (from the window's corner, whichever monitor it
// covers) where there is one, else the root window itself from the monitor's corner (before
// the program's own window is mapped), else nothing.
desktop::DesktopGround WindowOutput::TakeDesktop() {
    std::optional<gfx::Image> shot;
    if (const auto pixmap = ScreenshotPixmap(display_, target_.Id)) {
        shot = GrabDrawable(display_, *pixmap, target_.Format.XVisual, 0, 0, size_.Width,
                            size_.Height);
    } else if (options_.Where != desktop::Target::WindowId) {
        shot = GrabDrawable(display_, DefaultRootWindow(display_), target_.Format.XVisual,
                            size_.OriginX, size_.OriginY, size_.Width, size_.Height);
    }
    desktop::DesktopGround ground;
    if (shot) ground.Picture = std::make_shared<const gfx::Image>(std::move(*shot));
    return ground;
}

void WindowOutput::Show(gfx::Color fill) {
    if (target_.Own) {
        target_.Id = CreateOwnWindow(display_, target_.Format, OwnWindowPlace(),
                                     options_.Position.has_value(), command_);
        deleteWindow_ = XInternAtom(display_, "WM_DELETE_WINDOW", False);
        XSelectInput(display_, target_.Id, StructureNotifyMask | ExposureMask | KeyPressMask);
        XMapWindow(display_, target_.Id);
    } else {
        XSelectInput(display_, target_.Id, StructureNotifyMask | ExposureMask);
    }
    presenter_.emplace(display_, target_.Id, target_.Format, size_.Width, size_.Height,
                       target_.Width, target_.Height);
    presenter_->SetFill(fill);
}

void WindowOutput::HandleEvent(const XEvent& event) {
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
            if (event.xdestroywindow.window == target_.Id) gone_ = true;
            break;
        case ClientMessage:
            if (target_.Own && static_cast<Atom>(event.xclient.data.l[0]) == deleteWindow_) {
                closed_ = true;
            }
            break;
        case KeyPress: {
            const KeySym key = XLookupKeysym(const_cast<XKeyEvent*>(&event.xkey), 0);
            if (target_.Own && (key == XK_q || key == XK_Q || key == XK_Escape)) closed_ = true;
            break;
        }
        default:
            break;
    }
}

bool WindowOutput::Gone() {
    XEvent event;
    if (XCheckTypedWindowEvent(display_, target_.Id, DestroyNotify, &event)) gone_ = true;
    if (!gone_) {
        XWindowAttributes attributes{};
        gone_ = !XGetWindowAttributes(display_, target_.Id, &attributes) || TakeError(display_);
    }
    return gone_;
}

class X11Display final : public desktop::DisplaySystem {
public:
    X11Display(const desktop::Options& options, std::span<char* const> command);
    ~X11Display() override { XCloseDisplay(display_); }
    X11Display(const X11Display&) = delete;
    X11Display& operator=(const X11Display&) = delete;

    void AddOutputs(desktop::OutputSink& sink) override;
    int Descriptor() const override { return ConnectionNumber(display_); }
    bool PrepareWait() override { return XPending(display_) > 0; }
    void Dispatch(bool, desktop::OutputSink&) override;
    std::optional<desktop::DisplayEnding> Ending() override;

private:
    const desktop::Options& options_;
    std::span<char* const> command_;
    Display* display_ = nullptr;
    WindowOutput* output_ = nullptr;  // the shell's, alive as long as the run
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

void X11Display::AddOutputs(desktop::OutputSink& sink) {
    auto output = std::make_unique<WindowOutput>(display_, ChooseTarget(display_, options_),
                                                 options_, command_);
    output_ = output.get();
    sink.Add(std::move(output));
}

void X11Display::Dispatch(bool, desktop::OutputSink&) {
    while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        output_->HandleEvent(event);
    }
}

// The settings program destroys its preview window at every switch, and the daemon its window
// as it ends the program: a window gone is a normal end, without a word.
std::optional<desktop::DisplayEnding> X11Display::Ending() {
    if (output_->Ending()) return desktop::DisplayEnding{};
    const int error = TakeError(display_);
    if (error == 0) return std::nullopt;
    if (output_->Gone()) return desktop::DisplayEnding{};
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
