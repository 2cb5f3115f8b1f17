#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "settings/store_backend.h"

namespace settings {

// Where the settings lie: the key under the current user's branch and its one section.
inline constexpr const char* kStoreKey = "Software\\NimbraScreenSaver";
inline constexpr const char* kSection = "VedadaZeraz";

// The INI-style settings store over a backend: open on construction (creating the key when
// missing), released on destruction. Reads give their default for a missing section or
// value and for text that does not convert; they throw vz::Exception for a value of a wrong
// type or one that cannot be fetched. Writes throw vz::Exception when the section cannot be
// created or the value cannot be set. When the key could be neither opened nor created,
// reads give their defaults and writes fail as if the section could not be created.
class SettingsStore {
public:
    explicit SettingsStore(StoreBackend& backend);
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    int32_t ReadInteger(const std::string& section, const std::string& name, int32_t defaultValue);
    bool ReadBool(const std::string& section, const std::string& name, bool defaultValue);
    std::string ReadString(const std::string& section, const std::string& name,
                           const std::string& defaultValue);

    void WriteInteger(const std::string& section, const std::string& name, int32_t value);
    void WriteBool(const std::string& section, const std::string& name, bool value);
    void WriteString(const std::string& section, const std::string& name, const std::string& value);

private:
    // The stored text, or nothing when the section or the value is missing.
    std::optional<std::string> ReadText(const std::string& section, const std::string& name);

    StoreBackend& backend_;
    bool open_ = false;
};

// The store's conversion of stored text to a number: decimal within the signed 32-bit range,
// or hexadecimal introduced by "$", "x", "X", "0x" or "0X" (at most eight significant digits,
// giving the bit pattern); nothing when the text does not convert as a whole.
std::optional<int32_t> TextToInteger(std::string_view text);

// The stored text of a number: decimal digits, "-" in front when negative.
std::string IntegerToText(int32_t value);

}  // namespace settings
