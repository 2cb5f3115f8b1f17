/*
 * Finds the settings path under the user's configuration directory, reads the settings there and
 * can write one of them back. An empty path stands for no usable directory, and loading then gives
 * the defaults without opening a backend.
 */
#include "x11/settings_file.h"

#include "base/exception.h"
#include "settings/file_backend.h"
#include "settings/settings_store.h"
#include "settings/settings_table.h"

namespace x11 {

// A relative xdgConfigHome is passed over and home is tried: "conf" with home "/home/u" gives
// /home/u/.config/vedadazeraz/settings.ini.
std::filesystem::path SettingsFilePath(const char* xdgConfigHome, const char* home) {
    std::filesystem::path base;
    if (xdgConfigHome != nullptr && std::filesystem::path(xdgConfigHome).is_absolute()) {
        base = xdgConfigHome;
    } else if (home != nullptr && *home != '\0') {
        base = std::filesystem::path(home) / ".config";
    } else {
        return {};
    }
    return base / "vedadazeraz" / "settings.ini";
}

LoadedSettings LoadSettingsFile(const std::filesystem::path& path,
                                const std::function<void(const std::string& message)>& report) {
    if (path.empty()) return {settings::DefaultSettings(), false};
    try {
        settings::FileBackend backend(path);
        settings::SettingsStore store(backend);
        return {settings::ReadAllSettings(store), true};
    } catch (const vz::Exception& e) {
        report(std::string(e.what()) + "; using the default settings");
        return {settings::DefaultSettings(), false};
    }
}

// Unlike LoadSettingsFile, this catches nothing: an exception from the backend or the store goes
// on to the caller.
void SwitchMusicOff(const std::filesystem::path& path) {
    settings::FileBackend backend(path);
    settings::SettingsStore store(backend);
    store.WriteBool(settings::kSection, "Music", false);
}

}  // namespace x11
