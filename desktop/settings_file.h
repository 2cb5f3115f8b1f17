#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "settings/saver_settings.h"

namespace desktop {

// ${XDG_CONFIG_HOME:-~/.config}/vedadazeraz/settings.ini; a relative XDG_CONFIG_HOME is ignored,
// as the base-directory convention asks. Empty when neither variable gives a place.
std::filesystem::path SettingsFilePath(const char* xdgConfigHome, const char* home);

struct LoadedSettings {
    settings::SaverSettings Settings;
    bool FromFile = false;  // the file was read without fault (a missing file counts as read)
};

// The seventeen settings from the file in the store's text form. A file that cannot be read or
// is malformed is reported once (naming the file and the line) and gives the defaults; the file
// is left as it is.
LoadedSettings LoadSettingsFile(const std::filesystem::path& path,
                                const std::function<void(const std::string& message)>& report);

// Stores Music off in the file, changing that one line and keeping every other byte. Throws
// vz::Exception, whose message is English, when the file cannot be read or written.
void SwitchMusicOff(const std::filesystem::path& path);

}  // namespace desktop
