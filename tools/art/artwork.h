#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/art/indexed_image.h"

namespace vz::art {

// The built-in pictures as they are laid out in their files.
IndexedImage PlaneSheet();     // 367 x 71: blue A, blue B, magenta A, magenta B, mask A, mask B
IndexedImage CloudSheet();     // 163 x 105: image, mask, one spare column
IndexedImage TreeSheet();      // 150 x 75: image, mask
IndexedImage BigPlaneSheet();  // 600 x 142: image A, image B, mask A, mask B
IndexedImage PlanePicture();   // 61 x 71: the dialog's and about box's picture

struct ArtFile {
    std::string Name;  // file name in resources/
    std::vector<uint8_t> Bytes;
};

// Every built-in picture and the icon, encoded, in a fixed order.
std::vector<ArtFile> DrawArtwork();

}  // namespace vz::art
