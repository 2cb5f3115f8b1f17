/*
 * Drives the reading and writing of settings from one constant table: each row pairs a stored name
 * and default with a pointer to a SaverSettings field, and the type of that pointer selects the
 * store's boolean, text or integer conversion. The bulk functions walk the table from top to
 * bottom, so row order is the order of store access. The scale has a row of its own outside the
 * table, which is why ReadAllSettings reads it separately and WriteAllSettings leaves it alone.
 */
#include "settings/settings_table.h"

#include <array>
#include <type_traits>

#include "base/exception.h"
#include "settings/memory_backend.h"
#include "settings/value_name.h"

namespace settings {

namespace {

constexpr SettingRow IntegerRow(std::string_view name, int32_t SaverSettings::*member,
                                int32_t defaultValue) {
    return {name, SettingKind::Integer, defaultValue, {}, member};
}
constexpr SettingRow BooleanRow(std::string_view name, bool SaverSettings::*member,
                                bool defaultValue) {
    return {name, SettingKind::Boolean, defaultValue ? 1 : 0, {}, member};
}
constexpr SettingRow ColourRow(std::string_view name, uint32_t SaverSettings::*member,
                               uint32_t defaultValue) {
    // The default travels as a signed number and ReadSetting casts it back, so all 32 bits
    // survive; 0x00FFFF00 is held as 16776960.
    return {name, SettingKind::Colour, static_cast<int32_t>(defaultValue), {}, member};
}
constexpr SettingRow PathRow(std::string_view name, std::string SaverSettings::*member) {
    return {name, SettingKind::Path, 0, "", member};
}

// The size is fixed at 17: an extra row does not compile, but a missing one does and leaves an
// empty row with a null member pointer at the end.
const std::array<SettingRow, 17> kSettings = {
    IntegerRow("BSpeed", &SaverSettings::BSpeed, 3),
    IntegerRow("PNum", &SaverSettings::PNum, 10),
    IntegerRow("KNum", &SaverSettings::KNum, 10),
    IntegerRow("WNum", &SaverSettings::WNum, 30),
    BooleanRow("Desktop", &SaverSettings::Desktop, true),
    BooleanRow("Fills", &SaverSettings::Fills, false),
    BooleanRow("Bitmap", &SaverSettings::Bitmap, false),
    BooleanRow("Wood", &SaverSettings::Wood, true),
    BooleanRow("Kumo", &SaverSettings::Kumo, true),
    BooleanRow("Bigplane", &SaverSettings::Bigplane, true),
    BooleanRow("Music", &SaverSettings::Music, false),
    PathRow("LMusic", &SaverSettings::LMusic),
    ColourRow("LBack", &SaverSettings::LBack, 0x00FFFF00),
    PathRow("LBitmap", &SaverSettings::LBitmap),
    PathRow("LKumo", &SaverSettings::LKumo),
    PathRow("LWood", &SaverSettings::LWood),
    PathRow("LBplane", &SaverSettings::LBplane),
};

// The largest whole-pixel scale a monitor can have.
constexpr int32_t kLargestScale = 8;

const SettingRow kScale = IntegerRow("Scale", &SaverSettings::Scale, 0);

}  // namespace

std::span<const SettingRow> SettingsTable() { return kSettings; }

const SettingRow& ScaleSetting() { return kScale; }

// The default of 0 falls outside 1 to 8, so a missing value counts as not chosen.
bool IsChosenScale(int32_t scale) { return scale >= 1 && scale <= kLargestScale; }

const SettingRow& FindSetting(std::string_view name) {
    for (const SettingRow& row : kSettings) {
        if (SameName(row.Name, name)) return row;
    }
    if (SameName(kScale.Name, name)) return kScale;
    throw vz::Exception("unknown setting '" + std::string(name) + "'");
}

void ReadSetting(SettingsStore& store, const SettingRow& row, SaverSettings& settings) {
    const std::string name(row.Name);
    // The variant's alternative decides the conversion and Kind is not consulted, so a row's
    // Member must have the type its Kind implies.
    std::visit(
        [&](auto member) {
            using Field = std::remove_cvref_t<decltype(settings.*member)>;
            if constexpr (std::is_same_v<Field, bool>) {
                settings.*member = store.ReadBool(kSection, name, row.DefaultNumber != 0);
            } else if constexpr (std::is_same_v<Field, std::string>) {
                settings.*member = store.ReadString(kSection, name, std::string(row.DefaultText));
            } else {
                // Both int32_t and uint32_t fields land here; a stored "-1" becomes 0xFFFFFFFF in
                // a colour field.
                settings.*member =
                    static_cast<Field>(store.ReadInteger(kSection, name, row.DefaultNumber));
            }
        },
        row.Member);
}

void WriteSetting(SettingsStore& store, const SettingRow& row, const SaverSettings& settings) {
    const std::string name(row.Name);
    std::visit(
        [&](auto member) {
            using Field = std::remove_cvref_t<decltype(settings.*member)>;
            if constexpr (std::is_same_v<Field, bool>) {
                store.WriteBool(kSection, name, settings.*member);
            } else if constexpr (std::is_same_v<Field, std::string>) {
                store.WriteString(kSection, name, settings.*member);
            } else {
                store.WriteInteger(kSection, name, static_cast<int32_t>(settings.*member));
            }
        },
        row.Member);
}

std::optional<vz::Exception> ReadSettingsUntilFailure(SettingsStore& store,
                                                      SaverSettings& settings) {
    try {
        for (const SettingRow& row : kSettings) ReadSetting(store, row, settings);
    } catch (const vz::Exception& error) {
        // Returned as a copy, since the caught object ends with the handler; other exception types
        // pass through to the caller.
        return error;
    }
    return std::nullopt;
}

SaverSettings ReadAllSettings(SettingsStore& store) {
    SaverSettings settings;
    if (std::optional<vz::Exception> failure = ReadSettingsUntilFailure(store, settings)) {
        throw *failure;
    }
    // Reached only when all seventeen were read; a failure here throws straight from the store.
    ReadSetting(store, kScale, settings);
    return settings;
}

void WriteAllSettings(SettingsStore& store, const SaverSettings& settings) {
    for (const SettingRow& row : kSettings) WriteSetting(store, row, settings);
}

SaverSettings DefaultSettings() {
    // With nothing stored, each read falls back to its row's default. The backend is declared
    // first so that it outlives the store, whose destructor still uses it.
    MemoryBackend empty;
    SettingsStore store(empty);
    return ReadAllSettings(store);
}

}  // namespace settings
