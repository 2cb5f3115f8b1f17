#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace desktop {

// The bytes of a bitmap file of resources/ built into the program (plane.bmp, kumo.bmp,
// wood.bmp, bigplane.bmp, tile.bmp); empty for any other name.
std::span<const uint8_t> BuiltinPicture(std::string_view name);

}  // namespace desktop
