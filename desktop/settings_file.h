#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "settings/saver_settings.h"

namespace desktop {

// ${XDG_CONFIG_HOME:-~/.config}/vedadazeraz/settings.ini; a relative XDG_CONFIG_HOME is ignored,
// as the base-directory convention asks. Empty when neither variable gives a place.
std::filesystem::path SettingsFilePath(const char* xdgConfigHome, const char* home);

// The settings file a run reads and may rewrite: none when XSCREENSAVER_WINDOW names a window,
// since the daemon and its settings program's preview set it, and there the command line is the
// whole of the settings, as for the stock display programs, so that a control left at its
// default (which passes no option) shows and runs the default. Else SettingsFilePath's.
std::filesystem::path RunSettingsFile(const char* screensaverWindow, const char* xdgConfigHome,
                                      const char* home);

struct LoadedSettings {
    settings::SaverSettings Settings;
    bool FromFile = false;  // the file was read without fault (a missing file counts as read)
};

// The seventeen settings from the file in the store's text form; no path gives the defaults. A
// file that cannot be read or is malformed is reported once (naming the file and the line) and
// gives the defaults; the file is left as it is.
LoadedSettings LoadSettingsFile(const std::filesystem::path& path,
                                const std::function<void(const std::string& message)>& report);

// Stores Music off in the file, changing that one line and keeping every other byte. Throws
// vz::Exception, whose message is English, when the file cannot be read or written.
void SwitchMusicOff(const std::filesystem::path& path);

}  // namespace desktop
