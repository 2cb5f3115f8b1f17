/*
 * Flattens an image to three bytes per pixel and writes them without a header, so a reader must
 * already know the width and height.
 */
#include "gfx/rgb_file.h"

#include <fstream>
#include <vector>

#include "base/exception.h"

namespace gfx {

void SaveRgbFile(const std::string& path, const Image& image) {
    std::vector<unsigned char> bytes;
    bytes.reserve(image.Pixels.size() * 3);
    for (const Color color : image.Pixels) {
        // The lowest byte goes first: 0x00112233 is written as 33, 22, 11.
        bytes.push_back(static_cast<unsigned char>(color & 0xFF));
        bytes.push_back(static_cast<unsigned char>((color >> 8) & 0xFF));
        bytes.push_back(static_cast<unsigned char>((color >> 16) & 0xFF));
    }
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    // A failed open sets this state too, so it needs no test of its own.
    if (!file) throw vz::Exception("Cannot write the file \"" + path + "\"");
}

}  // namespace gfx
