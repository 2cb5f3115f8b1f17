#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace desktop {

// One entry of X's colour database, the name in lower case without its blanks, the colour as
// 0xRRGGBB.
struct NamedColour {
    std::string_view Name;
    uint32_t Rgb;
};

// X's colour names, built into the program from the database X ships (rgb.txt).
extern const NamedColour kXColourNames[];
extern const size_t kXColourNameCount;

// A colour written as X reads one, without asking a server: a name of X's database, case and
// white space not counting ("blue", "Light Goldenrod", "light\t  GOLDENrod"), "#RGB" to
// "#RRRRGGGGBBBB" (each part the high bits of X's 16-bit value), "rgb:R/G/B" with 1 to 4
// hexadecimal digits a part (scaled to the full range) and "rgbi:R/G/B" with parts from 0 to 1.
// Gives 0xRRGGBB, each channel the high 8 bits of X's 16, as the server makes of it on a 24-bit
// screen.
std::optional<uint32_t> ParseXColour(std::string_view text);

}  // namespace desktop
