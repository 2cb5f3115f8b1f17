#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/exception.h"
#include "settings/saver_settings.h"

namespace desktop {

// Where the program draws.
enum class Target { OwnWindow, WindowId, Root };

// One setting the command line sets, by its value name, over what the settings file holds.
struct SettingOverride {
    std::string_view Name;
    std::variant<int32_t, bool, uint32_t, std::string> Value;
};

// Where -geometry puts the own window: X and Y from the left and top edges of the screen, or
// (after a minus sign) from its right and bottom edges to the window's far side, as X reads them.
struct Placement {
    int32_t X = 0;
    int32_t Y = 0;
    bool FromRight = false;
    bool FromBottom = false;
};

struct Options {
    Target Where = Target::OwnWindow;
    bool OwnWindowAsked = false;  // -window: an own window even when XSCREENSAVER_WINDOW is set
    bool Wayland = false;         // every output of the Wayland compositor, not X11
    unsigned long WindowId = 0;   // with Target::WindowId
    bool DaemonWindow = false;    // the window is the one XSCREENSAVER_WINDOW names
    std::string Display;          // -display: the X display's name; empty for $DISPLAY
    int32_t Width = 1024;         // the own window's size
    int32_t Height = 768;
    std::optional<Placement> Position;  // the own window's place; none: the window manager's
    bool Fps = false;                   // frames per second and the share of a core, drawn
    int64_t DelayMicroseconds = 100000;
    std::optional<int64_t> Seed;  // the clock the random generator seeds from, fixed
    int32_t Frames = 0;           // draw this many frames, then hold the last; 0: no end
    // --idle: the scene after this long without input, again and again
    std::optional<int32_t> IdleSeconds;
    bool Help = false;
    std::vector<SettingOverride> Overrides;  // in command-line order; a later one wins
    std::vector<std::string> Warnings;       // one line for each value replaced by its default
};

// A command line the program cannot use: the option (or argument) at fault and what is wrong.
class OptionError : public vz::Exception {
public:
    OptionError(std::string option, const std::string& message)
        : vz::Exception(message), option_(std::move(option)) {}
    const std::string& Option() const { return option_; }

private:
    std::string option_;
};

// Parses the arguments after the program name. Every option may be spelt with one dash or two.
// A value out of its range or unreadable gives one line in Warnings and the default in its
// place, so that a slip in the settings program leaves the scene running. Throws OptionError
// for an unknown option, a missing value or a window id that names no window.
Options ParseOptions(const std::vector<std::string>& args);

// The window the program draws into, after XSCREENSAVER_WINDOW (its value, when set): the
// daemon passes that variable with --root, and the window it names wins over the root;
// --window-id on the command line wins over both. Throws OptionError naming
// XSCREENSAVER_WINDOW when its value is no window id.
Options ChooseWindow(Options options, const char* screensaverWindow);

// A window id as XScreenSaver writes it: decimal or 0x hexadecimal, not 0, within 32 bits.
std::optional<unsigned long> ParseWindowId(std::string_view text);

// The settings after the command line's overrides, one by one, in order.
settings::SaverSettings ApplyOverrides(settings::SaverSettings settings,
                                       const std::vector<SettingOverride>& overrides);

// Whether the command line sets the value name (matched without regard to case).
bool Overrides(const Options& options, std::string_view name);

// Where a picture's path came from, for a message about it: the option and the path ("--picture
// \"/a.bmp\""), or the setting of the settings file ("LBitmap \"/a.bmp\" of the settings file").
std::string PictureSource(const Options& options, const settings::SaverSettings& settings,
                          const std::string& path);

// The usage text, written from the table of options.
extern const char* const kUsage;

}  // namespace desktop
