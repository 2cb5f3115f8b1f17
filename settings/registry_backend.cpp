#include "settings/registry_backend.h"

#include <optional>
#include <vector>

namespace settings {

namespace {

std::wstring Widen(const std::string& text, UINT codePage, DWORD flags) {
    if (text.empty()) return {};
    const int size = static_cast<int>(text.size());
    const int length = MultiByteToWideChar(codePage, flags, text.data(), size, nullptr, 0);
    if (length <= 0) return {};
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(codePage, flags, text.data(), size, wide.data(), length);
    return wide;
}

// Converts UTF-16 to a code page; nothing when a character has no exact counterpart there.
std::optional<std::string> Narrow(const std::wstring& wide, UINT codePage) {
    if (wide.empty()) return std::string();
    const int size = static_cast<int>(wide.size());
    BOOL lossy = FALSE;
    const DWORD flags = codePage == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
    BOOL* lossyFlag = codePage == CP_UTF8 ? nullptr : &lossy;
    const int length =
        WideCharToMultiByte(codePage, flags, wide.data(), size, nullptr, 0, nullptr, lossyFlag);
    if (length <= 0 || lossy) return std::nullopt;
    std::string narrow(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(codePage, flags, wide.data(), size, narrow.data(), length, nullptr,
                        nullptr);
    return narrow;
}

// The program's UTF-8 in the ANSI code page, as the ANSI registry functions take it.
std::optional<std::string> ToAnsi(const std::string& utf8) {
    if (utf8.empty()) return std::string();
    const std::wstring wide = Widen(utf8, CP_UTF8, MB_ERR_INVALID_CHARS);
    if (wide.empty()) return std::nullopt;
    return Narrow(wide, CP_ACP);
}

std::string FromAnsi(const std::string& ansi) {
    return Narrow(Widen(ansi, CP_ACP, 0), CP_UTF8).value_or(std::string());
}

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
        std::vector<BYTE> buffer(size + 1);
        DWORD got = size;
        result = RegQueryValueExA(key, name.c_str(), nullptr, &type, buffer.data(), &got);
        if (result == ERROR_SUCCESS) {
            data.assign(reinterpret_cast<const char*>(buffer.data()), got);
            return result;
        }
        if (result == ERROR_MORE_DATA) {
            size = got;
            result = ERROR_SUCCESS;
        }
    }
    return result == ERROR_SUCCESS ? ERROR_MORE_DATA : result;
}

// Closes a registry key when it goes out of scope.
struct KeyCloser {
    HKEY key;
    ~KeyCloser() { RegCloseKey(key); }
};

}  // namespace

RegistryBackend::~RegistryBackend() { CloseKey(); }

bool RegistryBackend::OpenKey(const std::string& key) {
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
    if (valueType != ValueType::Other) data = FromAnsi(data);
    return StoredValue::Fetched(valueType, std::move(data));
}

WriteStatus RegistryBackend::WriteText(const std::string& section, const std::string& name,
                                       const std::string& text) {
    const std::optional<std::string> ansiSection = ToAnsi(section);
    HKEY created = nullptr;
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
    const auto size = static_cast<DWORD>(ansiText->size() + 1);
    if (RegSetValueExA(created, ansiName->c_str(), 0, REG_SZ, data, size) != ERROR_SUCCESS) {
        return WriteStatus::ValueNotSet;
    }
    return WriteStatus::Written;
}

}  // namespace settings
