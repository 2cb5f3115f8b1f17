#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "settings/saver_settings.h"
#include "settings/settings_table.h"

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
// gives the defaults; the file is left as it is. A value the store's conversion refuses
// (LBack=red) gives its default, as on Windows, and is told in one line naming the setting,
// the value and the default.
LoadedSettings LoadSettingsFile(const std::filesystem::path& path,
                                const std::function<void(const std::string& message)>& report);

// How a setting's value is written in the file ("a number, decimal or 0x hexadecimal"), and its
// default as the file holds it ("16776960"; "" for a file name).
std::string_view SettingForm(const settings::SettingRow& row);
std::string StoredDefault(const settings::SettingRow& row);

// Stores Music off in the file, changing that one line and keeping every other byte. Throws
// vz::Exception, whose message is English, when the file cannot be read or written.
void SwitchMusicOff(const std::filesystem::path& path);

}  // namespace desktop
