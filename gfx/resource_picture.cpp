/*
 * Finds a raw-data resource and hands its bytes to the bitmap decoder. The span points at the
 * resource inside the loaded module, with no copy made, so it holds only while that module stays
 * loaded.
 */
#include "gfx/resource_picture.h"

#include "base/exception.h"
#include "gfx/bitmap_file.h"

namespace gfx {

std::span<const uint8_t> ResourceData(HINSTANCE module, const char* name) {
    HRSRC found = FindResourceA(module, name, MAKEINTRESOURCEA(10));  // RT_RCDATA
    HGLOBAL loaded = found != nullptr ? LoadResource(module, found) : nullptr;
    const void* data = loaded != nullptr ? LockResource(loaded) : nullptr;
    if (data == nullptr) return {};
    return {static_cast<const uint8_t*>(data), SizeofResource(module, found)};
}

Image LoadResourcePicture(const std::string& resourceName) {
    // A null module means the executable that started the process.
    const std::span<const uint8_t> bytes = ResourceData(nullptr, resourceName.c_str());
    if (bytes.data() == nullptr) {
        throw vz::Exception("The built-in picture \"" + resourceName + "\" is missing");
    }
    return DecodeBitmap(bytes, "built-in " + resourceName);
}

}  // namespace gfx
