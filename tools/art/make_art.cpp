// Writes the built-in pictures and the icon into a folder: make_art <resources folder>.
#include <cstdio>
#include <fstream>
#include <string>

#include "base/exception.h"
#include "tools/art/artwork.h"

namespace {

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // One check covers both steps: if the file could not be opened, the write fails too.
    if (!out) throw vz::Exception("cannot write " + path);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_art <resources folder>\n");
        return 2;
    }
    try {
        // The whole list is drawn and encoded before the first file is written, so an exception
        // from there leaves the folder untouched. A failed write leaves the files before it in
        // place.
        for (const vz::art::ArtFile& file : vz::art::DrawArtwork()) {
            WriteFile(std::string(argv[1]) + "/" + file.Name, file.Bytes);
        }
    } catch (const vz::Exception& error) {
        std::fprintf(stderr, "make_art: %s\n", error.what());
        return 1;
    }
    return 0;
}
