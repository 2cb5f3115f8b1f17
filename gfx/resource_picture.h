#pragma once

#include <windows.h>

#include <cstdint>
#include <span>
#include <string>

#include "gfx/image.h"

namespace gfx {

// The bytes of a built-in picture: a whole .bmp file carried as an RCDATA resource of the module
// under the given name; empty when there is none.
std::span<const uint8_t> ResourceData(HINSTANCE module, const char* name);

// Decodes a built-in picture of the running program. Raises vz::Exception when it is missing or
// unreadable.
Image LoadResourcePicture(const std::string& resourceName);

}  // namespace gfx
