#include "desktop/settings_file.h"

#include "base/exception.h"
#include "base/quoted_text.h"
#include "desktop/options.h"
#include "settings/file_backend.h"
#include "settings/music_switch.h"
#include "settings/settings_store.h"
#include "settings/settings_table.h"

namespace desktop {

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

std::filesystem::path RunSettingsFile(const char* screensaverWindow, const char* xdgConfigHome,
                                      const char* home) {
    if (screensaverWindow != nullptr && ParseWindowId(screensaverWindow)) return {};
    return SettingsFilePath(xdgConfigHome, home);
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

void SwitchMusicOff(const std::filesystem::path& path) {
    settings::FileBackend backend(path);
    try {
        settings::SwitchMusicOff(backend);
    } catch (const vz::Exception&) {
        // The store's own texts for a failed write are the Windows dialog's; here the line is
        // English.
        throw vz::Exception(backend.WriteError().empty()
                                ? "the settings file " + vz::QuotedPath(path.string()) +
                                      " cannot hold the value"
                                : backend.WriteError());
    }
}

}  // namespace desktop
