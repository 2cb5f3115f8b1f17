#include "desktop/display_locks.h"

#include <string_view>

namespace desktop {
namespace {

// ":0", ":0.0", "unix:0" and "unix:0.1" are one display: the screens of one server share its
// outputs and its sound, and the local host's spelling is left out.
std::string XDisplayKey(std::string_view name) {
    const size_t colon = name.rfind(':');
    if (colon == std::string_view::npos) return std::string(name);
    std::string_view host = name.substr(0, colon), number = name.substr(colon + 1);
    if (host == "unix") host = {};
    number = number.substr(0, number.find('.'));
    return std::string(host) + ":" + std::string(number);
}

// The display the options show on: the Wayland compositor's socket, or the X display.
std::string DisplayKey(const Options& options, const char* waylandDisplay, const char* xDisplay) {
    if (options.Wayland) {
        return "wayland-" + std::string(waylandDisplay != nullptr && *waylandDisplay != '\0'
                                            ? waylandDisplay
                                            : "wayland-0");
    }
    const std::string_view name = !options.Display.empty() ? std::string_view(options.Display)
                                  : xDisplay != nullptr    ? std::string_view(xDisplay)
                                                           : std::string_view();
    return "x11-" + XDisplayKey(name);
}

}  // namespace

std::optional<std::string> SessionLockName(const Options& options, const char* waylandDisplay,
                                           const char* xDisplay) {
    if (options.Where == Target::WindowId) return std::nullopt;
    if (!options.Wayland && options.Where != Target::Root && !options.IdleSeconds) {
        return std::nullopt;
    }
    return "session-" + DisplayKey(options, waylandDisplay, xDisplay);
}

std::string MusicLockName(const Options& options, const char* waylandDisplay,
                          const char* xDisplay) {
    return "music-" + DisplayKey(options, waylandDisplay, xDisplay);
}

}  // namespace desktop
