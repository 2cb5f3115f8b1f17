// Any bytes as the native program's settings file, read and rewritten as the program does: the
// file loads (each value it refuses told in one line) or is refused in one line and left as it
// was, every line within the message bound; each write (fuzzed ones, then Music
// switched off) changes its value's line only, or adds its lines, and a read afterwards gives
// back every other value and every byte that was not written.
#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "base/exception.h"
#include "desktop/settings_file.h"
#include "fuzz_check.h"
#include "message_check.h"
#include "settings/file_backend.h"
#include "settings/settings_table.h"
#include "settings/value_name.h"

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

fs::path FilePath() {
    static const fs::path path =
        fs::temp_directory_path() / ("vz-settings-file-fuzz-" + std::to_string(getpid()) + ".ini");
    return path;
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The file's lines as they are, each with its line feed.
Lines RawLines(const std::string& content) {
    Lines lines;
    for (size_t at = 0; at < content.size();) {
        const size_t feed = content.find('\n', at);
        const size_t end = feed == std::string::npos ? content.size() : feed + 1;
        lines.push_back(content.substr(at, end - at));
        at = end;
    }
    return lines;
}

// A line's ending: a line feed with the carriage return before it, or a carriage return that
// ends the file.
std::string EndingOf(const std::string& raw) {
    if (raw.size() >= 2 && raw.compare(raw.size() - 2, 2, "\r\n") == 0) return "\r\n";
    if (!raw.empty() && (raw.back() == '\n' || raw.back() == '\r'))
        return raw.substr(raw.size() - 1);
    return "";
}

// Every (section, name) of the file, as the lines show them.
std::vector<std::pair<std::string, std::string>> ValuesOf(const Lines& lines) {
    std::vector<std::pair<std::string, std::string>> values;
    std::string section;
    for (const std::string& raw : lines) {
        const std::string text = raw.substr(0, raw.size() - EndingOf(raw).size());
        if (text.size() >= 3 && text[0] == '[' && text.back() == ']') {
            section = text.substr(1, text.size() - 2);
        } else if (!text.empty() && text[0] != ';' && text.find('=') != std::string::npos) {
            values.emplace_back(section, text.substr(0, text.find('=')));
        }
    }
    return values;
}

// The written file against the one before: one value line changed in place, or new lines put
// in whole (the line before them given an ending when it was the last and had none).
void CheckOnlyTheValueChanged(const Lines& before, const Lines& after, bool existed,
                              const std::string& name, const std::string& text) {
    size_t head = 0;
    while (head < before.size() && head < after.size() && before[head] == after[head]) ++head;
    size_t tail = 0;
    while (tail < before.size() - head && tail < after.size() - head &&
           before[before.size() - 1 - tail] == after[after.size() - 1 - tail]) {
        ++tail;
    }
    const Lines removed(before.begin() + head, before.end() - tail);
    const Lines added(after.begin() + head, after.end() - tail);
    if (existed) {
        // Only the text after the first "=" differs (and may not differ at all).
        VZ_FUZZ_CHECK(removed.size() == added.size() && removed.size() <= 1);
        if (removed.empty()) return;
        const std::string& old = removed[0];
        VZ_FUZZ_CHECK(added[0] == old.substr(0, old.find('=') + 1) + text + EndingOf(old));
        return;
    }
    VZ_FUZZ_CHECK(removed.size() <= 1 && !added.empty());
    size_t first = 0;
    if (removed.size() == 1) {
        // The last line, given an ending.
        VZ_FUZZ_CHECK(head + 1 == before.size() && EndingOf(removed[0]) != "\n");
        VZ_FUZZ_CHECK(added[0].compare(0, removed[0].size(), removed[0]) == 0);
        const std::string gained = added[0].substr(removed[0].size());
        VZ_FUZZ_CHECK(gained == "\n" || (gained == "\r\n" && EndingOf(removed[0]).empty()));
        first = 1;
    }
    VZ_FUZZ_CHECK(added.size() - first == 1 || added.size() - first == 2);
    const std::string& line = added.back();
    const std::string ending = EndingOf(line);
    VZ_FUZZ_CHECK(ending == "\n" || ending == "\r\n");
    VZ_FUZZ_CHECK(line.substr(0, line.size() - ending.size()) == name + "=" + text);
    if (added.size() - first == 2) {
        const std::string& header = added[first];
        VZ_FUZZ_CHECK(header.front() == '[' && EndingOf(header) == ending);
    }
}

// One write that sets (section, name) to text, false when refused; it may write through the
// backend given or open the file itself.
using Write = std::function<bool(settings::FileBackend& backend)>;

// One write, checked line by line and value by value.
bool CheckedWrite(const fs::path& path, const std::string& section, const std::string& name,
                  const std::string& text, const Write& write) {
    const std::string before = ReadFile(path);
    settings::FileBackend backend(path);
    const Lines beforeLines = RawLines(before);
    const auto values = ValuesOf(beforeLines);
    std::vector<settings::StoredValue> held;
    for (const auto& [s, n] : values) held.push_back(backend.ReadValue(s, n));
    const bool existed =
        backend.ReadValue(section, name).State == settings::StoredValue::Status::Found;

    if (!write(backend)) {
        VZ_FUZZ_CHECK(ReadFile(path) == before);
        return false;
    }
    const std::string after = ReadFile(path);
    CheckOnlyTheValueChanged(beforeLines, RawLines(after), existed, name, text);

    settings::FileBackend reread(path);
    const settings::StoredValue written = reread.ReadValue(section, name);
    VZ_FUZZ_CHECK(written.State == settings::StoredValue::Status::Found && written.Data == text);
    for (size_t i = 0; i < values.size(); ++i) {
        const auto& [s, n] = values[i];
        if (settings::FoldName(s) == settings::FoldName(section) &&
            settings::FoldName(n) == settings::FoldName(name)) {
            continue;
        }
        const settings::StoredValue value = reread.ReadValue(s, n);
        VZ_FUZZ_CHECK(value.State == held[i].State && value.Data == held[i].Data);
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const fs::path path = FilePath();
    const std::string content = input.ConsumeRandomLengthString(4096);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;

    // As the program starts: the file read, or refused in one line and left alone.
    std::vector<std::string> reports;
    const desktop::LoadedSettings loaded =
        desktop::LoadSettingsFile(path, [&](const std::string& m) { reports.push_back(m); });
    // Read, a line for each value refused at most; or refused whole, in one line.
    VZ_FUZZ_CHECK(loaded.FromFile ? reports.size() <= settings::SettingsTable().size()
                                  : reports.size() == 1);
    for (const std::string& report : reports) CheckMessageLine(report);
    if (!loaded.FromFile) {
        VZ_FUZZ_CHECK(ReadFile(path) == content);
        bool refused = false;
        try {
            desktop::SwitchMusicOff(path);
        } catch (const vz::Exception&) {
            refused = true;
        }
        VZ_FUZZ_CHECK(refused && ReadFile(path) == content);
        std::error_code ignored;
        fs::remove(path, ignored);
        return 0;
    }

    for (int writes = 0; writes < 8 && input.remaining_bytes() > 0; ++writes) {
        const std::string section = input.ConsumeBool() ? std::string(settings::kSection)
                                                        : input.ConsumeRandomLengthString(16);
        const std::string name = input.ConsumeRandomLengthString(16);
        const std::string text = input.ConsumeRandomLengthString(64);
        CheckedWrite(path, section, name, text, [&](settings::FileBackend& backend) {
            return backend.WriteText(section, name, text) == settings::WriteStatus::Written;
        });
    }

    // Music switched off as the program does it: that line alone, the rest read as before.
    const auto switchMusicOff = [&](settings::FileBackend&) {
        try {
            desktop::SwitchMusicOff(path);
            return true;
        } catch (const vz::Exception&) {
            return false;
        }
    };
    VZ_FUZZ_CHECK(CheckedWrite(path, settings::kSection, "Music", "0", switchMusicOff));
    const desktop::LoadedSettings reread =
        desktop::LoadSettingsFile(path, [](const std::string& line) { CheckMessageLine(line); });
    VZ_FUZZ_CHECK(reread.FromFile && !reread.Settings.Music);
    std::error_code ignored;
    fs::remove(path, ignored);
    return 0;
}
