/*
 * Stores settings as values in subkeys of one open key under HKEY_CURRENT_USER. OpenKey must
 * succeed before a read or write can reach the registry, and the handle it keeps is the only state
 * between calls; section handles live for a single call. Names and texts pass through the ANSI
 * code page in both directions, and what does not convert exactly is treated as absent when
 * reading and refused when writing.
 */
#include "settings/registry_backend.h"

#include <optional>
#include <vector>

#include "base/text_conversion.h"

namespace settings {

namespace {

// The program's UTF-8 in the ANSI code page, as the ANSI registry functions take it; nothing
// when the code page cannot hold it exactly.
std::optional<std::string> ToAnsi(const std::string& utf8) {
    if (utf8.empty()) return std::string();
    const std::optional<std::wstring> wide = vz::WidenExactly(utf8, CP_UTF8);
    if (!wide) return std::nullopt;
    return vz::NarrowExactly(*wide, CP_ACP);
}

std::string FromAnsi(const std::string& ansi) { return vz::Narrow(vz::Widen(ansi, CP_ACP)); }

// Whatever is not one of the two text types becomes Other, for example REG_DWORD, REG_BINARY and
// REG_MULTI_SZ.
ValueType TypeOf(DWORD type) {
    if (type == REG_SZ) return ValueType::Text;
    if (type == REG_EXPAND_SZ) return ValueType::ExpandableText;
    return ValueType::Other;
}

// Fetches a value's type and data; the value may change size between the two queries.
LONG QueryValue(HKEY key, const std::string& name, DWORD& type, std::string& data) {
    DWORD size = 0;
    LONG result = RegQueryValueExA(key, name.c_str(), nullptr, &type, nullptr, &size);
    for (int attempt = 0; result == ERROR_SUCCESS && attempt < 8; ++attempt) {
        // The extra byte keeps the buffer pointer non-null for a value without data; with a null
        // pointer the call would only ask for the size again.
        std::vector<BYTE> buffer(size + 1);
        DWORD got = size;
        result = RegQueryValueExA(key, name.c_str(), nullptr, &type, buffer.data(), &got);
        if (result == ERROR_SUCCESS) {
            data.assign(reinterpret_cast<const char*>(buffer.data()), got);
            return result;
        }
        // The value grew after its size was taken, and the call has put the size now needed into
        // got. With 10 bytes expected and 20 present, the next round allocates for 20; resetting
        // the result keeps the loop running.
        if (result == ERROR_MORE_DATA) {
            size = got;
            result = ERROR_SUCCESS;
        }
    }
    // Success here means that the last of the eight attempts still found the buffer too small, so
    // it is turned back into an error; otherwise the caller would take the empty data for the
    // value.
    return result == ERROR_SUCCESS ? ERROR_MORE_DATA : result;
}

// Closes a registry key when it goes out of scope.
struct KeyCloser {
    HKEY key;
    ~KeyCloser() { RegCloseKey(key); }
};

}  // namespace

RegistryBackend::~RegistryBackend() { CloseKey(); }

bool RegistryBackend::CanHold(const std::string& text) { return ToAnsi(text).has_value(); }

bool RegistryBackend::OpenKey(const std::string& key) {
    // The old key is released first, so a failed open leaves no key open.
    CloseKey();
    const std::optional<std::string> ansiKey = ToAnsi(key);
    if (!ansiKey) return false;
    HKEY opened = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, ansiKey->c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_READ | KEY_WRITE, nullptr, &opened, nullptr) != ERROR_SUCCESS) {
        return false;
    }
    key_ = opened;
    return true;
}

void RegistryBackend::CloseKey() {
    if (key_ != nullptr) RegCloseKey(key_);
    // Clearing the handle makes a repeated call harmless, as when the destructor follows an
    // explicit close.
    key_ = nullptr;
}

StoredValue RegistryBackend::ReadValue(const std::string& section, const std::string& name) {
    const std::optional<std::string> ansiSection = ToAnsi(section);
    const std::optional<std::string> ansiName = ToAnsi(name);
    HKEY opened = nullptr;
    if (key_ == nullptr || !ansiSection ||
        RegOpenKeyExA(key_, ansiSection->c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) {
        return StoredValue::WithoutData(StoredValue::Status::NoSection);
    }
    KeyCloser closer{opened};
    if (!ansiName) return StoredValue::WithoutData(StoredValue::Status::NoValue);
    DWORD type = REG_NONE;
    std::string data;
    const LONG result = QueryValue(opened, *ansiName, type, data);
    if (result == ERROR_FILE_NOT_FOUND)
        return StoredValue::WithoutData(StoredValue::Status::NoValue);
    if (result != ERROR_SUCCESS) return StoredValue::WithoutData(StoredValue::Status::FetchFailed);
    const ValueType valueType = TypeOf(type);
    // Data of other types keeps its raw bytes, since a code page conversion would alter them. Text
    // keeps any terminating NUL that was stored with it.
    if (valueType != ValueType::Other) data = FromAnsi(data);
    return StoredValue::Fetched(valueType, std::move(data));
}

WriteStatus RegistryBackend::WriteText(const std::string& section, const std::string& name,
                                       const std::string& text) {
    const std::optional<std::string> ansiSection = ToAnsi(section);
    HKEY created = nullptr;
    // The section is created before name and text are examined, so a write refused below can leave
    // an empty section behind.
    if (key_ == nullptr || !ansiSection ||
        RegCreateKeyExA(key_, ansiSection->c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                        nullptr, &created, nullptr) != ERROR_SUCCESS) {
        return WriteStatus::SectionNotCreated;
    }
    KeyCloser closer{created};
    // A text the ANSI code page cannot hold exactly would be stored altered: refuse it.
    const std::optional<std::string> ansiName = ToAnsi(name);
    const std::optional<std::string> ansiText = ToAnsi(text);
    if (!ansiName || !ansiText) return WriteStatus::ValueNotSet;
    const auto* data = reinterpret_cast<const BYTE*>(ansiText->c_str());
    // The size counts the terminating NUL, as REG_SZ requires: "20" is stored as three bytes.
    const auto size = static_cast<DWORD>(ansiText->size() + 1);
    if (RegSetValueExA(created, ansiName->c_str(), 0, REG_SZ, data, size) != ERROR_SUCCESS) {
        return WriteStatus::ValueNotSet;
    }
    return WriteStatus::Written;
}

}  // namespace settings
