#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "settings/store_backend.h"

namespace settings {

// A store backend held in memory, for tests: keys by full path, each with its named values,
// paths and names matched without regard to case. Failures can be injected.
class MemoryBackend : public StoreBackend {
public:
    struct Value {
        ValueType Type = ValueType::Text;
        std::string Data;
    };

    bool OpenKey(const std::string& key) override;
    void CloseKey() override;
    StoredValue ReadValue(const std::string& section, const std::string& name) override;
    WriteStatus WriteText(const std::string& section, const std::string& name,
                          const std::string& text) override;

    // Stores a value as another program would, creating the key `path` when missing.
    void Put(const std::string& path, const std::string& name, ValueType type,
             const std::string& data);
    void CreateKey(const std::string& path);
    bool KeyExists(const std::string& path) const;
    // The value as stored, or nothing when the key or the value is missing.
    std::optional<Value> Stored(const std::string& path, const std::string& name) const;
    // The names of the key's values in the case they were first written.
    std::vector<std::string> ValueNames(const std::string& path) const;
    bool IsOpen() const { return !openKey_.empty(); }

    // Injected failures: keys that cannot be opened or created, values that cannot be
    // fetched or set (all matched without regard to case).
    void FailKey(const std::string& path) { failingKeys_.insert(Fold(path)); }
    void FailFetch(const std::string& name) { failingFetches_.insert(Fold(name)); }
    void FailSet(const std::string& name) { failingSets_.insert(Fold(name)); }

private:
    struct NamedValue {
        std::string Name;
        Value Stored;
    };
    using Key = std::map<std::string, NamedValue>;  // by folded name

    static std::string Fold(const std::string& text);
    std::string SectionPath(const std::string& section) const;

    std::map<std::string, Key> keys_;  // by folded path
    std::string openKey_;              // folded path of the open key; empty when none
    std::set<std::string> failingKeys_;
    std::set<std::string> failingFetches_;
    std::set<std::string> failingSets_;
};

}  // namespace settings
