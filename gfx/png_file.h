#pragma once

#include <string>

#include "gfx/image.h"

namespace gfx {

// 8-bit RGB PNG files, for the native tools and tests. Both raise vz::Exception naming the file.
void SavePngFile(const std::string& path, const Image& image);
Image LoadPngFile(const std::string& path);

}  // namespace gfx
