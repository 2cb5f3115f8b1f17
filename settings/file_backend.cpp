#include "settings/file_backend.h"

#include <algorithm>
#include <fstream>
#include <system_error>
#include <utility>

#include "base/exception.h"
#include "settings/value_name.h"

namespace settings {

FileBackend::FileBackend(std::filesystem::path path) : path_(std::move(path)) { Load(); }

void FileBackend::Load() {
    std::error_code error;
    if (!std::filesystem::exists(path_, error)) return;
    std::ifstream in(path_, std::ios::binary);
    if (!in) throw vz::Exception("cannot read the settings file " + path_.string());
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == ';') continue;
        const std::string where = path_.string() + " line " + std::to_string(number);
        if (line[0] == '[') {
            if (line.size() < 3 || line.back() != ']') {
                throw vz::Exception("bad section line in " + where);
            }
            std::string name = line.substr(1, line.size() - 2);
            if (FindSection(name) != nullptr) {
                throw vz::Exception("section " + name + " repeated in " + where);
            }
            sections_.push_back({std::move(name), {}});
            continue;
        }
        const size_t equals = line.find('=');
        if (equals == std::string::npos || equals == 0) {
            throw vz::Exception("expected Name=text in " + where);
        }
        if (sections_.empty()) throw vz::Exception("value before any [section] in " + where);
        std::vector<Entry>& entries = sections_.back().Entries;
        std::string name = line.substr(0, equals);
        auto same =
            std::ranges::find_if(entries, [&](const Entry& e) { return SameName(e.Name, name); });
        if (same != entries.end()) throw vz::Exception("value " + name + " repeated in " + where);
        entries.push_back({std::move(name), line.substr(equals + 1)});
    }
}

bool FileBackend::Save() const {
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    for (const Section& section : sections_) {
        out << '[' << section.Name << "]\n";
        for (const Entry& entry : section.Entries) out << entry.Name << '=' << entry.Text << '\n';
    }
    out.flush();
    return static_cast<bool>(out);
}

FileBackend::Section* FileBackend::FindSection(const std::string& name) {
    auto found =
        std::ranges::find_if(sections_, [&](const Section& s) { return SameName(s.Name, name); });
    return found == sections_.end() ? nullptr : &*found;
}

// The file itself is the key: there is nothing to open or release.
bool FileBackend::OpenKey(const std::string&) { return true; }

void FileBackend::CloseKey() {}

StoredValue FileBackend::ReadValue(const std::string& section, const std::string& name) {
    const Section* found = FindSection(section);
    if (found == nullptr) return StoredValue::WithoutData(StoredValue::Status::NoSection);
    for (const Entry& entry : found->Entries) {
        if (SameName(entry.Name, name)) {
            return StoredValue::Fetched(ValueType::Text, entry.Text);
        }
    }
    return StoredValue::WithoutData(StoredValue::Status::NoValue);
}

WriteStatus FileBackend::WriteText(const std::string& section, const std::string& name,
                                   const std::string& text) {
    // A line break would end the value early and make the rest a line of its own.
    if (text.find_first_of("\r\n") != std::string::npos) return WriteStatus::ValueNotSet;
    Section* found = FindSection(section);
    if (found == nullptr) {
        sections_.push_back({section, {}});
        found = &sections_.back();
    }
    auto entry = std::ranges::find_if(found->Entries,
                                      [&](const Entry& e) { return SameName(e.Name, name); });
    if (entry == found->Entries.end()) {
        found->Entries.push_back({name, text});
    } else {
        entry->Text = text;
    }
    return Save() ? WriteStatus::Written : WriteStatus::ValueNotSet;
}

}  // namespace settings
