#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "settings/store_backend.h"

namespace settings {

// A store backend in a text file, for native tools and the native program. The file stands for
// the store's key, in UTF-8, one section after another:
//
//     [VedadaZeraz]
//     PNum=20
//     LBack=16776960
//     LBitmap=/home/user/tile.bmp
//
// A line ends at a line feed, and a carriage return just before it belongs to the ending (LF and
// CRLF may be mixed; any other carriage return is part of the line). A line "[name]" opens a
// section; a line "Name=stored text" holds a value of the section above it, the text after the
// first "=" taken exactly as the registry would hold it (no trimming, no quoting). Blank lines
// and lines beginning with ";" are ignored. Every value is a text value; section and value
// names match without regard to case.
//
// A missing file is an empty store. The file must be a regular file within the limits; one that
// is not, cannot be read or is malformed throws vz::Exception on construction, naming the file
// (and the line). A write changes the one line of its value (or adds it to its section, or adds
// the section at the end) and leaves every other byte of the file as it was: comments, blank
// lines, line endings, order, unknown values. A write the file could not hold (a line break in a
// text or a name, an empty name, a value name with "=" or beginning with "[" or ";", a line or a
// file beyond the limits) is refused and leaves the file as it was.
class FileBackend : public StoreBackend {
public:
    struct Limits {
        std::uintmax_t FileBytes = 64 * 1024;
        size_t LineBytes = 8 * 1024;  // without its ending
    };

    explicit FileBackend(std::filesystem::path path) : FileBackend(std::move(path), Limits{}) {}
    FileBackend(std::filesystem::path path, Limits limits);

    bool OpenKey(const std::string& key) override;
    void CloseKey() override;
    StoredValue ReadValue(const std::string& section, const std::string& name) override;
    WriteStatus WriteText(const std::string& section, const std::string& name,
                          const std::string& text) override;

    // Why the last write that reached the file failed ("" when none did).
    const std::string& WriteError() const { return writeError_; }

private:
    struct Line {
        std::string Text;    // without its ending
        std::string Ending;  // "\n", "\r\n", or "" for a last line without one
    };
    struct Entry {
        std::string Text;
        size_t LineNumber;  // index into lines_
    };
    struct Section {
        std::unordered_map<std::string, Entry> Entries;  // by folded name
        size_t LastLine;  // its header or its last value line: where a new value goes after
    };
    struct Parsed {
        std::vector<Line> Lines;
        std::unordered_map<std::string, Section> Sections;  // by folded name
    };

    Parsed Parse(const std::string& content) const;
    std::string EndingAfter(size_t lineNumber) const;
    bool Save(const std::vector<Line>& lines);

    std::filesystem::path path_;
    Limits limits_;
    Parsed file_;
    std::string writeError_;
};

}  // namespace settings
