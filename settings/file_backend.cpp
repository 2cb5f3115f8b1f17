/*
 * Keeps a settings file in memory twice over: as its lines with their exact endings, and as an
 * index of sections and values that refers to those lines by number. Reads are answered from the
 * index alone. A write edits a copy of the lines, saves the whole text and parses it again, so the
 * index follows the new line numbers. Comments, blank lines and the order of the file survive a
 * write, because lines that are not concerned are copied through unchanged.
 */
#include "settings/file_backend.h"

#include <fstream>
#include <system_error>
#include <utility>

#include "base/exception.h"
#include "base/quoted_text.h"
#include "base/regular_file.h"
#include "settings/value_name.h"

namespace settings {
namespace {

namespace fs = std::filesystem;

bool HasLineBreak(const std::string& text) {
    return text.find_first_of("\r\n") != std::string::npos;
}

// A name that would read back as another line, or as another name, cannot be stored.
bool FileCanHoldSection(const std::string& name) { return !name.empty() && !HasLineBreak(name); }

// A leading '[' or ';' would turn the line into a section or a comment. An '=' would move the
// split: name "a=b" with text "c" would read back as name "a" with text "b=c".
bool FileCanHoldValueName(const std::string& name) {
    return !name.empty() && name[0] != '[' && name[0] != ';' && !HasLineBreak(name) &&
           name.find('=') == std::string::npos;
}

// A lone "\r", which Parse can leave on the last line, does not count as an ending, because it
// needs a "\n" before another line can follow.
bool EndsLine(const std::string& ending) { return ending == "\n" || ending == "\r\n"; }

std::string SectionLine(const std::string& name) {
    std::string line = "[";
    line += name;
    line += ']';
    return line;
}

}  // namespace

FileBackend::FileBackend(fs::path path, Limits limits) : path_(std::move(path)), limits_(limits) {
    const vz::RegularFile file = vz::ReadRegularFile(path_, limits_.FileBytes);
    switch (file.Problem) {
        case vz::RegularFile::Fault::None:
            file_ = Parse(file.Bytes);
            return;
        case vz::RegularFile::Fault::Missing:
            return;
        case vz::RegularFile::Fault::TooLarge:
            throw vz::Exception("the settings file " + vz::QuotedPath(path_.string()) +
                                " is larger than " + std::to_string(limits_.FileBytes) + " bytes");
        default:
            throw vz::Exception("the settings file " + vz::QuotedPath(path_.string()) + " " +
                                file.Reason);
    }
}

FileBackend::Parsed FileBackend::Parse(const std::string& content) const {
    Parsed parsed;
    // A carriage return before a line feed, or ending the file, is part of the line's ending.
    for (size_t at = 0; at < content.size();) {
        const size_t feed = content.find('\n', at);
        const size_t end = feed == std::string::npos ? content.size() : feed;
        // Text and Ending joined over the lines give back the content byte for byte, which Save
        // depends on. "a\r\nb" becomes {"a", "\r\n"} and {"b", ""}.
        Line line{content.substr(at, end - at), feed == std::string::npos ? "" : "\n"};
        if (!line.Text.empty() && line.Text.back() == '\r') {
            line.Text.pop_back();
            line.Ending = line.Ending.empty() ? "\r" : "\r\n";
        }
        parsed.Lines.push_back(std::move(line));
        // A feed at the very end adds no empty line after it: "a\n" is one line.
        at = feed == std::string::npos ? content.size() : feed + 1;
    }

    Section* section = nullptr;
    for (size_t number = 0; number < parsed.Lines.size(); ++number) {
        const std::string& line = parsed.Lines[number].Text;
        const auto where = [&] {
            return vz::QuotedPath(path_.string()) + " line " + std::to_string(number + 1);
        };
        // The limit leaves out the line's ending and applies to comments too, since this check
        // comes before they are skipped.
        if (line.size() > limits_.LineBytes) {
            throw vz::Exception("a line longer than " + std::to_string(limits_.LineBytes) +
                                " bytes in " + where());
        }
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '[') {
            // The shortest section line is "[a]"; "[]" has only two characters and is refused for
            // its empty name.
            if (line.size() < 3 || line.back() != ']') {
                throw vz::Exception("bad section line in " + where());
            }
            const std::string name = line.substr(1, line.size() - 2);
            // Sections are keyed by their folded names, so two spellings that fold alike count as
            // a repetition.
            const auto [added, fresh] = parsed.Sections.try_emplace(FoldName(name));
            if (!fresh) {
                throw vz::Exception("section " + vz::QuotedText(name) + " repeated in " + where());
            }
            section = &added->second;
            // Starts at the heading and moves on with each value. Comments and blank lines do not
            // move it, so a new value lands right below the last one, ahead of any blank lines
            // before the next section.
            section->LastLine = number;
            continue;
        }
        const size_t equals = line.find('=');
        if (equals == std::string::npos || equals == 0) {
            throw vz::Exception("expected Name=text in " + where());
        }
        if (section == nullptr) throw vz::Exception("value before any [section] in " + where());
        // Only the first '=' splits the line, and nothing is trimmed: "Path=a=b" gives the name
        // "Path" and the text "a=b".
        const std::string name = line.substr(0, equals);
        const auto [added, fresh] =
            section->Entries.try_emplace(FoldName(name), Entry{line.substr(equals + 1), number});
        if (!fresh) {
            throw vz::Exception("value " + vz::QuotedText(name) + " repeated in " + where());
        }
        section->LastLine = number;
    }
    return parsed;
}

// The ending a new line after this one takes: the file's own, LF in a file that has none.
std::string FileBackend::EndingAfter(size_t lineNumber) const {
    if (lineNumber < file_.Lines.size() && EndsLine(file_.Lines[lineNumber].Ending)) {
        return file_.Lines[lineNumber].Ending;
    }
    for (const Line& line : file_.Lines) {
        if (EndsLine(line.Ending)) return line.Ending;
    }
    return "\n";
}

// The file is written whole beside itself and then put in its place, so that a failed write
// (a full disk) leaves the old file as it was. A link is followed, and stays a link.
bool FileBackend::Save(const std::vector<Line>& lines) {
    std::string content;
    for (const Line& line : lines) content += line.Text + line.Ending;
    std::error_code error;
    fs::path target = path_;
    if (fs::is_symlink(fs::symlink_status(path_, error))) {
        target = fs::weakly_canonical(path_, error);
    }
    // weakly_canonical returns an empty path when it fails, for instance on links that form a
    // loop.
    if (target.empty()) {
        writeError_ = "the link " + vz::QuotedPath(path_.string()) + " cannot be followed";
        return false;
    }
    // Lying in the same directory as the target, the new file can take its place by a rename
    // instead of a copy.
    fs::path temporary = target;
    temporary += ".new";
    // Clears away what an interrupted save may have left under this name.
    fs::remove(temporary, error);
    {
        // Binary mode keeps the endings as they are; text mode on Windows would turn each "\n"
        // into "\r\n" and double the returns.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << content;
        // Flushing brings a write error out before the test below, while the old file is still in
        // place.
        out.flush();
        if (!out) {
            // Windows does not delete a file that is still open, so the stream is closed first.
            out.close();
            fs::remove(temporary, error);
            writeError_ = vz::QuotedPath(temporary.string()) + " cannot be written";
            return false;
        }
    }
    const fs::file_status old = fs::status(target, error);
    // The rename brings the new file's own permissions with it, so those of the old file are
    // copied over beforehand.
    if (fs::exists(old)) fs::permissions(temporary, old.permissions(), error);
    // rename sets error afresh, clearing it on success, so a failure to copy the permissions does
    // not stop the save.
    fs::rename(temporary, target, error);
    if (error) {
        fs::remove(temporary, error);
        writeError_ = vz::QuotedPath(target.string()) + " cannot be replaced";
        return false;
    }
    // Inserted lines shift the numbers kept in LastLine and LineNumber, so the index is rebuilt
    // rather than patched.
    file_ = Parse(content);
    writeError_.clear();
    return true;
}

// The file itself is the key: there is nothing to open or release.
bool FileBackend::OpenKey(const std::string&) { return true; }

void FileBackend::CloseKey() {}

StoredValue FileBackend::ReadValue(const std::string& section, const std::string& name) {
    const auto found = file_.Sections.find(FoldName(section));
    if (found == file_.Sections.end()) {
        return StoredValue::WithoutData(StoredValue::Status::NoSection);
    }
    const auto entry = found->second.Entries.find(FoldName(name));
    if (entry == found->second.Entries.end()) {
        return StoredValue::WithoutData(StoredValue::Status::NoValue);
    }
    return StoredValue::Fetched(ValueType::Text, entry->second.Text);
}

WriteStatus FileBackend::WriteText(const std::string& section, const std::string& name,
                                   const std::string& text) {
    // A line break would end the value early and make the rest a line of its own; a section
    // or name the file cannot hold would make the whole file unreadable or read as another.
    if (!FileCanHoldSection(section)) return WriteStatus::SectionNotCreated;
    if (!FileCanHoldValueName(name) || HasLineBreak(text)) return WriteStatus::ValueNotSet;
    // These two checks mirror the line limit in Parse, counting the two brackets and the '=', so
    // that a line written here can be read again.
    if (section.size() + 2 > limits_.LineBytes) return WriteStatus::SectionNotCreated;
    if (name.size() + 1 + text.size() > limits_.LineBytes) return WriteStatus::ValueNotSet;

    // Edits go to a copy: when the write is refused or the save fails, file_ still describes the
    // file as it was.
    std::vector<Line> lines = file_.Lines;
    // A line put after the last one gives that one an ending of its own first.
    const auto insertAfter = [&](size_t number, std::vector<std::string> texts) {
        const std::string ending = EndingAfter(number);
        if (number < lines.size() && !EndsLine(lines[number].Ending)) {
            // With "[a]\r\nx=1", adding y=2 first completes the last line to "x=1\r\n" and then
            // inserts "y=2\r\n". A last line ending in "\r" gets just the missing "\n".
            lines[number].Ending += lines[number].Ending == "\r" ? "\n" : ending;
        }
        size_t at = number + 1;
        for (std::string& line : texts) {
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at++),
                         {std::move(line), ending});
        }
    };
    const auto found = file_.Sections.find(FoldName(section));
    if (found == file_.Sections.end()) {
        const size_t last = lines.empty() ? 0 : lines.size() - 1;
        if (lines.empty()) {
            lines.push_back({SectionLine(section), "\n"});
            lines.push_back({name + "=" + text, "\n"});
        } else {
            insertAfter(last, {SectionLine(section), name + "=" + text});
        }
    } else if (const auto entry = found->second.Entries.find(FoldName(name));
               entry != found->second.Entries.end()) {
        std::string& line = lines[entry->second.LineNumber].Text;
        // Keeps the name as the file spells it, up to and including the '=', and replaces only the
        // text; the line's ending stays.
        line = line.substr(0, line.find('=') + 1) + text;
    } else {
        insertAfter(found->second.LastLine, {name + "=" + text});
    }

    std::uintmax_t size = 0;
    // Counts the bytes Save will write, before the disk is touched, because the constructor
    // refuses a file over this limit.
    for (const Line& line : lines) size += line.Text.size() + line.Ending.size();
    if (size > limits_.FileBytes) return WriteStatus::ValueNotSet;
    return Save(lines) ? WriteStatus::Written : WriteStatus::ValueNotSet;
}

}  // namespace settings
