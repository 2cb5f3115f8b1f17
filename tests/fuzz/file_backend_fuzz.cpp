// Any bytes as a settings file, then writes of fuzzed sections, names and texts: the file
// loads or is refused with a vz::Exception, and whatever a write reports as written is there
// when the file is read again.
#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>

#include "base/exception.h"
#include "fuzz_check.h"
#include "settings/file_backend.h"
#include "settings/value_name.h"

namespace {

std::filesystem::path FilePath() {
    static const std::filesystem::path path =
        std::filesystem::temp_directory_path() /
        ("vz-file-backend-fuzz-" + std::to_string(getpid()) + ".ini");
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const std::filesystem::path path = FilePath();
    {
        const std::string content = input.ConsumeRandomLengthString(4096);
        std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
    }
    std::map<std::pair<std::string, std::string>, std::string> written;
    try {
        settings::FileBackend loaded(path);
        while (input.remaining_bytes() > 0 && written.size() < 16) {
            const std::string section = input.ConsumeRandomLengthString(16);
            const std::string name = input.ConsumeRandomLengthString(16);
            const std::string text = input.ConsumeRandomLengthString(64);
            if (loaded.WriteText(section, name, text) == settings::WriteStatus::Written) {
                written[{settings::FoldName(section), settings::FoldName(name)}] = text;
            }
        }
    } catch (const vz::Exception&) {
        VZ_FUZZ_CHECK(written.empty());  // only the load itself may refuse the file
    }
    if (!written.empty()) {
        settings::FileBackend reread(path);
        for (const auto& [where, text] : written) {
            const settings::StoredValue value = reread.ReadValue(where.first, where.second);
            VZ_FUZZ_CHECK(value.State == settings::StoredValue::Status::Found);
            VZ_FUZZ_CHECK(value.Data == text);
        }
    }
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    return 0;
}
