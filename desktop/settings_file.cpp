/*
 * Finds the settings file from the environment values it is handed, loads it into a settings
 * structure and switches its music entry off. Loading reads the file through a backend and a
 * store, then goes over the raw values once more to report those that do not convert to a number.
 * Faults of loading go to the caller's report function and end in defaults, while a failed music
 * switch throws.
 */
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
        // An empty value is not absolute either, so it falls through to home: with home "/home/u"
        // the result is "/home/u/.config/vedadazeraz/settings.ini".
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
    // A value that does not parse as a window id counts as unset, and the ordinary file is used.
    if (screensaverWindow != nullptr && ParseWindowId(screensaverWindow)) return {};
    return SettingsFilePath(xdgConfigHome, home);
}

namespace {

// The store reads a number that does not convert as its default without a word; here the user
// who wrote it is told. A file name is taken as it stands.
void TellRefused(settings::StoreBackend& backend, const settings::SettingRow& row,
                 const std::function<void(const std::string& message)>& report) {
    if (row.Kind == settings::SettingKind::Path) return;
    const settings::StoredValue value =
        backend.ReadValue(settings::kSection, std::string(row.Name));
    // A setting the file does not hold takes its default without a message.
    if (value.State != settings::StoredValue::Status::Found) return;
    // The store reads a text up to its first NUL, as the registry holds it.
    if (settings::TextToInteger(std::string_view(value.Data).substr(0, value.Data.find('\0')))) {
        return;
    }
    report("bad value " + vz::QuotedText(value.Data) + " for " + std::string(row.Name) +
           " of the settings file (expected " + std::string(SettingForm(row)) + "): the default " +
           StoredDefault(row) + " is used");
}

}  // namespace

std::string_view SettingForm(const settings::SettingRow& row) {
    switch (row.Kind) {
        case settings::SettingKind::Integer:
            return "a number, decimal or 0x hexadecimal";
        case settings::SettingKind::Boolean:
            return "1 for on or 0 for off";
        case settings::SettingKind::Colour:
            return "a colour 0x00BBGGRR, or the same number in decimal";
        case settings::SettingKind::Path:
            // Path leaves the switch for the return below it, which also gives every other value
            // of Kind a result.
            break;
    }
    return "a file name, empty for none";
}

std::string StoredDefault(const settings::SettingRow& row) {
    if (row.Kind == settings::SettingKind::Path) return std::string(row.DefaultText);
    return settings::IntegerToText(row.DefaultNumber);
}

LoadedSettings LoadSettingsFile(const std::filesystem::path& path,
                                const std::function<void(const std::string& message)>& report) {
    if (path.empty()) return {settings::DefaultSettings(), false};
    try {
        settings::FileBackend backend(path);
        settings::SettingsStore store(backend);
        // The values are complete before the checks start; TellRefused only reports and changes
        // nothing in loaded.
        LoadedSettings loaded{settings::ReadAllSettings(store), true};
        for (const settings::SettingRow& row : settings::SettingsTable()) {
            TellRefused(backend, row, report);
        }
        TellRefused(backend, settings::ScaleSetting(), report);
        return loaded;
    } catch (const vz::Exception& e) {
        report(std::string(e.what()) + "; using the default settings");
        return {settings::DefaultSettings(), false};
    }
}

void SwitchMusicOff(const std::filesystem::path& path) {
    // Built outside the try, so an exception from opening the file keeps its own message, and the
    // handler can still ask the backend for WriteError.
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
