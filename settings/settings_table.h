#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "base/exception.h"
#include "settings/saver_settings.h"
#include "settings/settings_store.h"

namespace settings {

enum class SettingKind { Integer, Boolean, Colour, Path };

// One of the seventeen settings: its value name, its kind, its default and the field of
// SaverSettings that holds it.
struct SettingRow {
    std::string_view Name;
    SettingKind Kind;
    int32_t DefaultNumber;         // integer, boolean (1 on, 0 off) and colour
    std::string_view DefaultText;  // path
    std::variant<int32_t SaverSettings::*, bool SaverSettings::*, uint32_t SaverSettings::*,
                 std::string SaverSettings::*>
        Member;
};

// The seventeen settings in the order every reader reads them and the dialog writes them.
std::span<const SettingRow> SettingsTable();

// The pixel scale's row, stored in the same section with the same conversions. Not one of the
// seventeen: the dialog shows no control for it, so it never writes or resets it.
const SettingRow& ScaleSetting();
// Whether a stored scale names a scale of its own; any other value means the monitor's DPI's.
bool IsChosenScale(int32_t scale);

// The row of a value name (matched without regard to case), the scale's included; throws
// vz::Exception when there is none.
const SettingRow& FindSetting(std::string_view name);

// Reads one setting from the store's section into its field of `settings`, with its default.
void ReadSetting(SettingsStore& store, const SettingRow& row, SaverSettings& settings);
// Writes the setting's field of `settings` to the store's section.
void WriteSetting(SettingsStore& store, const SettingRow& row, const SaverSettings& settings);

// Reads the seventeen in table order into `settings` until one fails, and returns that
// failure; the fields from the failing one on keep what they held. Nothing when every read
// succeeded. The scale is left as it is.
std::optional<vz::Exception> ReadSettingsUntilFailure(SettingsStore& store,
                                                      SaverSettings& settings);
// Every setting in table order, then the scale; the first failing read throws.
SaverSettings ReadAllSettings(SettingsStore& store);
// The seventeen in table order; the first failing write throws, the ones before it stay.
void WriteAllSettings(SettingsStore& store, const SaverSettings& settings);

// The settings a fresh store reads: every default of the table.
SaverSettings DefaultSettings();

}  // namespace settings
