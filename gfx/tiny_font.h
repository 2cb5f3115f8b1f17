#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace gfx {

// A built-in bitmap font of 5 x 7 pixels a character for short figures drawn over the scene:
// digits, a few capitals (F P S C U), the point, the percent sign and the space; any other
// character is drawn blank.
inline constexpr int32_t kGlyphWidth = 5, kGlyphHeight = 7, kGlyphAdvance = 6;

// The width in pixels of text in this font.
constexpr int32_t TextWidth(std::string_view text) {
    return text.empty() ? 0 : static_cast<int32_t>(text.size()) * kGlyphAdvance - 1;
}

// Draws text with its top-left corner at (x, y) on a picture of width x (pixels.size() / width)
// pixels, rows packed, in the given pixel value; whatever falls outside the picture is left out.
void DrawText(std::span<uint32_t> pixels, int32_t width, int32_t x, int32_t y,
              std::string_view text, uint32_t pixel);

}  // namespace gfx
