#pragma once

#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

#include "settings/store_backend.h"

namespace settings {

// A store backend in a text file, for native tools (the frame renderer reads the settings
// with it). The file stands for the store's key, in UTF-8, one section after another:
//
//     [VedadaZeraz]
//     PNum=20
//     LBack=16776960
//     LBitmap=/home/user/tile.bmp
//
// A line "[name]" opens a section; a line "Name=stored text" holds a value of the section
// above it, the text after the first "=" taken exactly as the registry would hold it (no
// trimming, no quoting). Blank lines and lines beginning with ";" are ignored. Every value is
// a text value; section and value names match without regard to case. A missing file is an
// empty store; the file is written (whole) by each write. A malformed file throws
// vz::Exception on construction, naming the file and the line. A write the file could not
// hold (a line break in a text or a name, an empty name, a value name with "=" or beginning
// with "[" or ";") is refused and leaves the file as it was.
class FileBackend : public StoreBackend {
public:
    explicit FileBackend(std::filesystem::path path);

    bool OpenKey(const std::string& key) override;
    void CloseKey() override;
    StoredValue ReadValue(const std::string& section, const std::string& name) override;
    WriteStatus WriteText(const std::string& section, const std::string& name,
                          const std::string& text) override;

private:
    struct Entry {
        std::string Name;
        std::string Text;
    };
    // Entries in file order, found by their folded names.
    struct Section {
        std::string Name;
        std::vector<Entry> Entries;
        std::unordered_map<std::string, size_t> Index;

        Entry* Find(const std::string& name);
        void Add(std::string name, std::string text);
    };

    void Load();
    bool Save() const;
    Section* FindSection(const std::string& name);
    Section& AddSection(std::string name);

    std::filesystem::path path_;
    std::vector<Section> sections_;
    std::unordered_map<std::string, size_t> sectionIndex_;  // by folded name
};

}  // namespace settings
