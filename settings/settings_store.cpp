/*
 * Turns typed settings into stored text and back over a backend that knows only sections, names
 * and data. Every typed read goes through ReadText, which separates a missing value (the caller's
 * default) from a failed or wrongly typed one (an exception); every write ends in WriteString,
 * which turns the backend's status into an exception. Whether the key opened is decided once, in
 * the constructor, and each access depends on it.
 */
#include "settings/settings_store.h"

#include <cstdint>

#include "base/exception.h"

namespace settings {

namespace {

// The store's error texts; the error box adds the full stop.
std::string WrongTypeText(const std::string& name) { return "'" + name + "' のﾃﾞｰﾀ型が不正です"; }
std::string FetchFailedText(const std::string& name) {
    return "'" + name + "' の取得に失敗しました";
}
std::string SectionNotCreatedText(const std::string& section) {
    return "ｷｰ " + section + " の作成に失敗しました";
}
std::string ValueNotSetText(const std::string& name) {
    return "'" + name + "' の設定に失敗しました";
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Hexadecimal digits to the end of the text, at most eight significant ones.
std::optional<int32_t> HexToInteger(std::string_view digits) {
    if (digits.empty()) return std::nullopt;
    uint32_t value = 0;
    for (char c : digits) {
        const int digit = HexDigit(c);
        // The test comes before the shift because a ninth significant digit would push the top
        // bits out. After seven F digits the value is 0x0FFFFFFF and an eighth is accepted, giving
        // 0xFFFFFFFF, which returns as -1; one more is refused. Leading zeros leave the value at 0
        // and do not count.
        if (digit < 0 || value > 0x0FFFFFFFu) return std::nullopt;
        value = value << 4 | static_cast<uint32_t>(digit);
    }
    return static_cast<int32_t>(value);
}

// An optional sign and decimal digits to the end of the text, within the signed 32-bit range.
std::optional<int32_t> DecimalToInteger(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    // The negative range reaches one further, so "-2147483648" converts while "2147483648" does
    // not. Checking after each digit also keeps the 64-bit sum from overflowing on long input.
    const int64_t limit = negative ? int64_t{INT32_MAX} + 1 : INT32_MAX;
    int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
        if (value > limit) return std::nullopt;
    }
    return static_cast<int32_t>(negative ? -value : value);
}

bool StartsWithZeroX(std::string_view text) {
    return text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
}

}  // namespace

std::optional<int32_t> TextToInteger(std::string_view text) {
    if (text.size() > 2 && StartsWithZeroX(text)) return HexToInteger(text.substr(2));
    // Leading spaces are skipped, but trailing ones make the conversion fail. Both " $1F" and
    // "0x1F" give 31, while "12 ", "-$1F" and a lone "0x" give nothing.
    const size_t start = text.find_first_not_of(' ');
    if (start == std::string_view::npos) return std::nullopt;
    text.remove_prefix(start);
    if (text[0] == '$' || text[0] == 'x' || text[0] == 'X') return HexToInteger(text.substr(1));
    if (StartsWithZeroX(text)) return HexToInteger(text.substr(2));
    return DecimalToInteger(text);
}

std::string IntegerToText(int32_t value) { return std::to_string(value); }

SettingsStore::SettingsStore(StoreBackend& backend) : backend_(backend) {
    // A failed open is remembered, not thrown, so the object can still be built and answer reads
    // with defaults.
    open_ = backend_.OpenKey(kStoreKey);
}

SettingsStore::~SettingsStore() {
    // The backend is closed only if this object opened it, and it must outlive the store because
    // only a reference is held.
    if (open_) backend_.CloseKey();
}

std::optional<std::string> SettingsStore::ReadText(const std::string& section,
                                                   const std::string& name) {
    if (!open_) return std::nullopt;
    const StoredValue value = backend_.ReadValue(section, name);
    switch (value.State) {
        case StoredValue::Status::NoSection:
        case StoredValue::Status::NoValue:
            return std::nullopt;
        case StoredValue::Status::FetchFailed:
            throw vz::Exception(FetchFailedText(name));
        case StoredValue::Status::Found:
            break;
    }
    // This comes before the type check, so a value without data reads as empty text whatever its
    // type. ReadInteger then finds no number in it and gives the default.
    if (value.Data.empty()) return std::string();
    if (value.Type == ValueType::Other) throw vz::Exception(WrongTypeText(name));
    // Cuts at the first NUL, dropping the stored terminator and anything after it; without a NUL,
    // find gives npos and the whole text is kept.
    return value.Data.substr(0, value.Data.find('\0'));
}

std::string SettingsStore::ReadString(const std::string& section, const std::string& name,
                                      const std::string& defaultValue) {
    // Only a missing value takes the default; a stored empty text is returned as empty.
    return ReadText(section, name).value_or(defaultValue);
}

int32_t SettingsStore::ReadInteger(const std::string& section, const std::string& name,
                                   int32_t defaultValue) {
    const std::optional<std::string> text = ReadText(section, name);
    if (!text) return defaultValue;
    return TextToInteger(*text).value_or(defaultValue);
}

bool SettingsStore::ReadBool(const std::string& section, const std::string& name,
                             bool defaultValue) {
    // Any non-zero number counts as true, "-1" included. The default travels as 1 or 0, so text
    // that is not a number also ends up as the default.
    return ReadInteger(section, name, defaultValue ? 1 : 0) != 0;
}

void SettingsStore::WriteString(const std::string& section, const std::string& name,
                                const std::string& value) {
    // Without an open key the backend is not called at all.
    const WriteStatus status =
        open_ ? backend_.WriteText(section, name, value) : WriteStatus::SectionNotCreated;
    switch (status) {
        case WriteStatus::Written:
            return;
        case WriteStatus::SectionNotCreated:
            throw vz::Exception(SectionNotCreatedText(section));
        case WriteStatus::ValueNotSet:
            throw vz::Exception(ValueNotSetText(name));
    }
}

void SettingsStore::WriteInteger(const std::string& section, const std::string& name,
                                 int32_t value) {
    WriteString(section, name, IntegerToText(value));
}

void SettingsStore::WriteBool(const std::string& section, const std::string& name, bool value) {
    WriteString(section, name, value ? "1" : "0");
}

}  // namespace settings
