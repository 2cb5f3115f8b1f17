#pragma once

#include "tools/art/indexed_image.h"

namespace vz::art {

// The ink of a button glyph's background; the button treats the glyph's bottom-left colour
// as transparent.
inline constexpr Ink kGlyphBackground = Ink::Olive;

// 36 x 18: the normal 18 x 18 glyph on the left, the disabled one on the right.
IndexedImage DrawOkGlyph();
IndexedImage DrawCancelGlyph();

}  // namespace vz::art
