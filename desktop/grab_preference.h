#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace desktop {

// Whether the user lets display programs show the desktop's contents: XScreenSaver's resource
// grabDesktopImages, from the user's ~/.xscreensaver over the app-defaults file. No display is
// needed; the files are X resource text ("name: value", "!" or "#" comments, "\" continuing a
// line onto the next).

// The value the resource text gives the preference (its last readable line), if any.
std::optional<bool> GrabDesktopImagesIn(std::string_view resources);

// The user's file over the app-defaults, each nothing when missing. Where neither says, the
// daemon's own default: allowed.
bool GrabDesktopImages(const std::optional<std::string>& userFile,
                       const std::optional<std::string>& appDefaults);

// The same read from $HOME/.xscreensaver (home: the value of HOME, or nullptr) and the
// app-defaults file at appDefaultsPath. Only regular files of a sensible size are read; any
// other file counts as missing.
bool ReadGrabDesktopImages(const char* home,
                           const char* appDefaultsPath = "/etc/X11/app-defaults/XScreenSaver");

// The DPI the desktop set for its fonts, Xft.dpi, in resource text such as the RESOURCE_MANAGER
// property of an X display (the last entry for it; nothing when that one is not a DPI from 1 to
// kHighestDpi).
inline constexpr int32_t kHighestDpi = 10000;
std::optional<int32_t> XftDpiIn(std::string_view resources);

}  // namespace desktop
