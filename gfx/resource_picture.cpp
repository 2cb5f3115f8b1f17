#include "gfx/resource_picture.h"

#include <windows.h>

#include <cstdint>
#include <span>

#include "base/exception.h"
#include "gfx/bitmap_file.h"

namespace gfx {

Image LoadResourcePicture(const std::string& resourceName) {
    HRSRC found = FindResourceA(nullptr, resourceName.c_str(), MAKEINTRESOURCEA(10));  // RT_RCDATA
    HGLOBAL loaded = found != nullptr ? LoadResource(nullptr, found) : nullptr;
    const void* data = loaded != nullptr ? LockResource(loaded) : nullptr;
    if (data == nullptr) {
        throw vz::Exception("The built-in picture \"" + resourceName + "\" is missing");
    }
    const auto* bytes = static_cast<const uint8_t*>(data);
    return DecodeBitmap(std::span<const uint8_t>(bytes, SizeofResource(nullptr, found)),
                        "built-in " + resourceName);
}

}  // namespace gfx
