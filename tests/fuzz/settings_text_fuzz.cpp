// Any bytes as stored setting texts: the number conversions round-trip, and every setting read
// from such a store is written and read back unchanged.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <variant>

#include "base/exception.h"
#include "fuzz_check.h"
#include "settings/memory_backend.h"
#include "settings/settings_store.h"
#include "settings/settings_table.h"

namespace {

bool SameSettings(const settings::SaverSettings& a, const settings::SaverSettings& b) {
    for (const settings::SettingRow& row : settings::SettingsTable()) {
        const bool same =
            std::visit([&](auto member) { return a.*member == b.*member; }, row.Member);
        if (!same) return false;
    }
    return true;
}

// The seventeen values from the input's lines; a line's first byte, when it is 0x01, stores the
// rest as a value of another registry type.
void StoreLines(std::string_view input, settings::MemoryBackend& backend) {
    const std::string path = std::string(settings::kStoreKey) + "\\" + settings::kSection;
    for (const settings::SettingRow& row : settings::SettingsTable()) {
        if (input.empty()) return;
        const size_t end = input.find('\n');
        std::string_view line = input.substr(0, end);
        input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
        auto type = settings::ValueType::Text;
        if (!line.empty() && line[0] == '\x01') {
            type = settings::ValueType::Other;
            line.remove_prefix(1);
        }
        backend.Put(path, std::string(row.Name), type, std::string(line));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const auto number = settings::TextToInteger(text)) {
        VZ_FUZZ_CHECK(settings::TextToInteger(settings::IntegerToText(*number)) == *number);
    }
    if (size >= 4) {
        int32_t number;
        std::memcpy(&number, data, 4);
        VZ_FUZZ_CHECK(settings::TextToInteger(settings::IntegerToText(number)) == number);
    }

    settings::MemoryBackend stored;
    StoreLines(text, stored);
    settings::SaverSettings read;
    try {
        settings::SettingsStore store(stored);
        read = settings::ReadAllSettings(store);
    } catch (const vz::Exception&) {
        return 0;  // a value of a wrong type is refused, as it should be
    }
    settings::MemoryBackend rewritten;
    {
        settings::SettingsStore store(rewritten);
        settings::WriteAllSettings(store, read);
    }
    settings::SettingsStore store(rewritten);
    VZ_FUZZ_CHECK(SameSettings(settings::ReadAllSettings(store), read));
    return 0;
}
