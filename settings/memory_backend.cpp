/*
 * Keeps keys and their values in nested ordered maps indexed by folded text. Reading and writing
 * through the backend interface build their path from the open key, so OpenKey must come first;
 * Put, Stored, KeyExists and ValueNames take a full path and work without one. The sets of
 * injected failures are consulted at the points where a real store could fail.
 */
#include "settings/memory_backend.h"

#include "settings/value_name.h"

namespace settings {

std::string MemoryBackend::Fold(const std::string& text) { return FoldName(text); }

// The open key is already folded, so only the section is folded here. WriteText passes this path
// on to functions that fold it again, while ReadValue looks it up directly; both meet only if
// folding a folded text changes nothing.
std::string MemoryBackend::SectionPath(const std::string& section) const {
    return openKey_ + "\\" + Fold(section);
}

bool MemoryBackend::OpenKey(const std::string& key) {
    // A refused key leaves the previously open one in place.
    if (failingKeys_.contains(Fold(key))) return false;
    CreateKey(key);
    openKey_ = Fold(key);
    return true;
}

void MemoryBackend::CloseKey() { openKey_.clear(); }

StoredValue MemoryBackend::ReadValue(const std::string& section, const std::string& name) {
    const auto key = keys_.find(SectionPath(section));
    if (key == keys_.end()) return StoredValue::WithoutData(StoredValue::Status::NoSection);
    const auto value = key->second.find(Fold(name));
    if (value == key->second.end()) return StoredValue::WithoutData(StoredValue::Status::NoValue);
    // Tested only after the value is found, so a missing value reports NoValue even when its name
    // is set to fail. The name alone decides, in whichever section it lies.
    if (failingFetches_.contains(Fold(name)))
        return StoredValue::WithoutData(StoredValue::Status::FetchFailed);
    return StoredValue::Fetched(value->second.Stored.Type, value->second.Stored.Data);
}

WriteStatus MemoryBackend::WriteText(const std::string& section, const std::string& name,
                                     const std::string& text) {
    const std::string path = SectionPath(section);
    if (failingKeys_.contains(path)) return WriteStatus::SectionNotCreated;
    CreateKey(path);
    // The section has been created by now and stays, without the value, when the set fails.
    if (failingSets_.contains(Fold(name))) return WriteStatus::ValueNotSet;
    // Text values are stored with their terminating NUL, as the registry functions store them.
    Put(path, name, ValueType::Text, text + '\0');
    return WriteStatus::Written;
}

void MemoryBackend::CreateKey(const std::string& path) { keys_.try_emplace(Fold(path)); }

void MemoryBackend::Put(const std::string& path, const std::string& name, ValueType type,
                        const std::string& data) {
    Key& key = keys_[Fold(path)];
    // An existing entry keeps its Name and only its data is replaced: after writing "PNum" and
    // then "pnum", ValueNames still gives "PNum".
    auto entry = key.try_emplace(Fold(name), NamedValue{name, {}}).first;
    entry->second.Stored = {type, data};
}

bool MemoryBackend::KeyExists(const std::string& path) const { return keys_.contains(Fold(path)); }

std::optional<MemoryBackend::Value> MemoryBackend::Stored(const std::string& path,
                                                          const std::string& name) const {
    const auto key = keys_.find(Fold(path));
    if (key == keys_.end()) return std::nullopt;
    const auto value = key->second.find(Fold(name));
    if (value == key->second.end()) return std::nullopt;
    return value->second.Stored;
}

std::vector<std::string> MemoryBackend::ValueNames(const std::string& path) const {
    std::vector<std::string> names;
    const auto key = keys_.find(Fold(path));
    if (key == keys_.end()) return names;
    // The order is that of the folded names, not the order of writing.
    for (const auto& [folded, value] : key->second) names.push_back(value.Name);
    return names;
}

}  // namespace settings
