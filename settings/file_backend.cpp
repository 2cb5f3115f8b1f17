#include "settings/file_backend.h"

#include <fstream>
#include <system_error>
#include <utility>

#include "base/exception.h"
#include "settings/value_name.h"

namespace settings {
namespace {

bool HasLineBreak(const std::string& text) {
    return text.find_first_of("\r\n") != std::string::npos;
}

// A name that would read back as another line, or as another name, cannot be stored.
bool FileCanHoldSection(const std::string& name) { return !name.empty() && !HasLineBreak(name); }

bool FileCanHoldValueName(const std::string& name) {
    return !name.empty() && name[0] != '[' && name[0] != ';' && !HasLineBreak(name) &&
           name.find('=') == std::string::npos;
}

}  // namespace

FileBackend::Entry* FileBackend::Section::Find(const std::string& name) {
    const auto found = Index.find(FoldName(name));
    return found == Index.end() ? nullptr : &Entries[found->second];
}

void FileBackend::Section::Add(std::string name, std::string text) {
    Index.emplace(FoldName(name), Entries.size());
    Entries.push_back({std::move(name), std::move(text)});
}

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
        const auto where = [&] { return path_.string() + " line " + std::to_string(number); };
        if (line[0] == '[') {
            if (line.size() < 3 || line.back() != ']') {
                throw vz::Exception("bad section line in " + where());
            }
            std::string name = line.substr(1, line.size() - 2);
            if (FindSection(name) != nullptr) {
                throw vz::Exception("section " + name + " repeated in " + where());
            }
            AddSection(std::move(name));
            continue;
        }
        const size_t equals = line.find('=');
        if (equals == std::string::npos || equals == 0) {
            throw vz::Exception("expected Name=text in " + where());
        }
        if (sections_.empty()) throw vz::Exception("value before any [section] in " + where());
        Section& section = sections_.back();
        std::string name = line.substr(0, equals);
        if (section.Find(name) != nullptr) {
            throw vz::Exception("value " + name + " repeated in " + where());
        }
        section.Add(std::move(name), line.substr(equals + 1));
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
    const auto found = sectionIndex_.find(FoldName(name));
    return found == sectionIndex_.end() ? nullptr : &sections_[found->second];
}

FileBackend::Section& FileBackend::AddSection(std::string name) {
    sectionIndex_.emplace(FoldName(name), sections_.size());
    sections_.push_back({std::move(name), {}, {}});
    return sections_.back();
}

// The file itself is the key: there is nothing to open or release.
bool FileBackend::OpenKey(const std::string&) { return true; }

void FileBackend::CloseKey() {}

StoredValue FileBackend::ReadValue(const std::string& section, const std::string& name) {
    Section* found = FindSection(section);
    if (found == nullptr) return StoredValue::WithoutData(StoredValue::Status::NoSection);
    const Entry* entry = found->Find(name);
    if (entry == nullptr) return StoredValue::WithoutData(StoredValue::Status::NoValue);
    return StoredValue::Fetched(ValueType::Text, entry->Text);
}

WriteStatus FileBackend::WriteText(const std::string& section, const std::string& name,
                                   const std::string& text) {
    // A line break would end the value early and make the rest a line of its own; a section
    // or name the file cannot hold would make the whole file unreadable or read as another.
    if (!FileCanHoldSection(section)) return WriteStatus::SectionNotCreated;
    if (!FileCanHoldValueName(name) || HasLineBreak(text)) return WriteStatus::ValueNotSet;
    Section* found = FindSection(section);
    if (found == nullptr) found = &AddSection(section);
    if (Entry* entry = found->Find(name)) {
        entry->Text = text;
    } else {
        found->Add(name, text);
    }
    return Save() ? WriteStatus::Written : WriteStatus::ValueNotSet;
}

}  // namespace settings
