#pragma once

#include <string>

#include "gfx/image.h"

namespace gfx {

// Writes the picture as bare bytes, red, green, blue per pixel, row after row from the top: the
// form the tests read screenshots and frames in. Throws vz::Exception when it cannot be written.
void SaveRgbFile(const std::string& path, const Image& image);

}  // namespace gfx
