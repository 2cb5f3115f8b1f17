#pragma once

#include <cstdint>
#include <vector>

#include "tools/art/indexed_image.h"

namespace vz::art {

// A whole .bmp file: BITMAPINFOHEADER, 4 bits per pixel, bottom-up, the standard palette.
std::vector<uint8_t> EncodeBitmap16(const IndexedImage& image);

// A whole .ico file with one 16-colour entry per image; each mask is white where the icon
// is transparent and black where it is opaque, and has its image's size.
struct IconImage {
    IndexedImage Image;
    IndexedImage Mask;
};
std::vector<uint8_t> EncodeIcon16(const std::vector<IconImage>& images);

}  // namespace vz::art
