#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "gfx/image.h"

namespace gfx {

// Largest side and largest pixel count a picture may have. Sprite sheets and tiles are small;
// anything beyond is refused before memory is allocated for it.
inline constexpr int32_t kMaxPictureSide = 16384;
inline constexpr int64_t kMaxPicturePixels = int64_t{64} * 1024 * 1024;

// Decodes a whole Windows bitmap file (BITMAPFILEHEADER onwards): 1, 4, 8, 16, 24 and 32 bits
// per pixel, bottom-up and top-down rows, RLE4 and RLE8, BI_BITFIELDS for 16 and 32 bits.
// Raises vz::Exception naming nameForErrors and what is wrong (truncated, not a bitmap,
// unsupported, too large).
Image DecodeBitmap(std::span<const uint8_t> bytes, const std::string& nameForErrors);

// Reads and decodes the bitmap file at path (UTF-8). Raises vz::Exception naming the file when
// it cannot be opened or decoded.
Image LoadBitmapFile(const std::string& path);

}  // namespace gfx
