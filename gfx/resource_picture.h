#pragma once

#include <string>

#include "gfx/image.h"

namespace gfx {

// Decodes a built-in picture: a whole .bmp file carried as an RCDATA resource of the running
// program under the given name. Raises vz::Exception when it is missing or unreadable.
Image LoadResourcePicture(const std::string& resourceName);

}  // namespace gfx
