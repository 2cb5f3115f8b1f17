#pragma once

#include <string>
#include <utility>

namespace settings {

// The registry types the store tells apart; every other type is `Other`.
enum class ValueType { Text, ExpandableText, Other };

// The outcome of fetching one value from a section of the store's key.
struct StoredValue {
    enum class Status { Found, NoSection, NoValue, FetchFailed };

    Status State = Status::NoValue;
    ValueType Type = ValueType::Text;
    // The data as stored, in UTF-8 for the text types, terminating NUL included if stored.
    std::string Data;

    static StoredValue Fetched(ValueType type, std::string data) {
        return {Status::Found, type, std::move(data)};
    }
    static StoredValue WithoutData(Status state) { return {state, ValueType::Text, {}}; }
};

enum class WriteStatus { Written, SectionNotCreated, ValueNotSet };

// Where the settings live: a key holding sections (subkeys) of named values, names matched
// without regard to case. The store does the conversions and error texts; a backend only
// moves stored data.
class StoreBackend {
public:
    virtual ~StoreBackend() = default;

    // Opens `key` with read and write access, creating it when missing; false when it can be
    // neither opened nor created.
    virtual bool OpenKey(const std::string& key) = 0;
    // Releases the key opened by OpenKey; nothing when none is open.
    virtual void CloseKey() = 0;

    // Fetches the value `name` of the section `section` of the open key.
    virtual StoredValue ReadValue(const std::string& section, const std::string& name) = 0;
    // Creates the section when missing and stores `text` in `name` as a text value.
    virtual WriteStatus WriteText(const std::string& section, const std::string& name,
                                  const std::string& text) = 0;
};

}  // namespace settings
