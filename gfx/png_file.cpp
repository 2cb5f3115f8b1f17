/*
 * Converts between pixel arrays and PNG files through libpng's simplified API, where one png_image
 * carries the size, the format and the error text. Loaded pixels have a zero top byte, so alpha is
 * put in on saving and stripped on loading.
 */
#include "gfx/png_file.h"

#include <png.h>

#include "base/exception.h"

namespace gfx {

void SavePngFile(const std::string& path, const Image& image) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.Width);
    png.height = static_cast<png_uint_32>(image.Height);
    png.format = PNG_FORMAT_RGBA;  // 0x00BBGGRR in memory on a little-endian machine is R, G, B, 0
    std::vector<Color> opaque(image.Pixels);
    // PNG_FORMAT_RGBA takes the top byte as alpha, and zero there would store a transparent
    // picture: 0x000000FF becomes 0xFF0000FF, opaque red.
    for (Color& c : opaque) c |= 0xFF000000;
    if (!png_image_write_to_file(&png, path.c_str(), 0, opaque.data(), 0, nullptr)) {
        throw vz::Exception("Cannot write the PNG file \"" + path + "\": " + png.message);
    }
}

Image LoadPngFile(const std::string& path) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) {
        throw vz::Exception("Cannot read the PNG file \"" + path + "\": " + png.message);
    }
    png.format = PNG_FORMAT_RGBA;
    Image image{static_cast<int32_t>(png.width), static_cast<int32_t>(png.height),
                std::vector<Color>(static_cast<size_t>(png.width) * png.height)};
    if (!png_image_finish_read(&png, nullptr, image.Pixels.data(), 0, nullptr)) {
        throw vz::Exception("Cannot read the PNG file \"" + path + "\": " + png.message);
    }
    // Alpha is dropped without blending: 0x800000FF loads as 0x000000FF.
    for (Color& c : image.Pixels) c &= 0x00FFFFFF;
    return image;
}

}  // namespace gfx
