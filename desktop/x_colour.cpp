#include "desktop/x_colour.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <iterator>
#include <string>

#include "settings/value_name.h"

namespace desktop {
namespace {

std::optional<uint32_t> HexDigits(std::string_view text) {
    uint32_t value = 0;
    const char* end = text.data() + text.size();
    // At most four digits keeps the value within 16 bits, which the scaling in Rgb relies on. The
    // cast is needed because isxdigit is undefined for a negative char.
    if (text.empty() || text.size() > 4 || !std::isxdigit(static_cast<unsigned char>(text[0]))) {
        return std::nullopt;
    }
    const auto [stop, error] = std::from_chars(text.data(), end, value, 16);
    // Stopping early means a stray character, so "1g" is refused rather than read as 1.
    if (error != std::errc() || stop != end) return std::nullopt;
    return value;
}

uint32_t Pack(const uint32_t (&parts)[3]) {
    return (parts[0] >> 8) << 16 | (parts[1] >> 8) << 8 | parts[2] >> 8;
}

// "#" and 3, 6, 9 or 12 digits: each part its digits as the high bits of 16 ("#369" is
// 0x3000, 0x6000, 0x9000), as Xlib reads it.
std::optional<uint32_t> Sharp(std::string_view digits) {
    if (digits.empty() || digits.size() % 3 != 0 || digits.size() > 12) return std::nullopt;
    const size_t n = digits.size() / 3;
    uint32_t parts[3];
    for (size_t i = 0; i < 3; ++i) {
        const auto part = HexDigits(digits.substr(i * n, n));
        if (!part) return std::nullopt;
        // With nine digits n is 3, so a part 0x123 moves up by 4 bits to 0x1230.
        parts[i] = *part << (16 - 4 * n);
    }
    return Pack(parts);
}

// The three parts between slashes.
bool SplitThree(std::string_view text, std::string_view (&parts)[3]) {
    for (size_t i = 0; i < 3; ++i) {
        const size_t slash = text.find('/');
        // The first two passes need a slash and the last must not find one, so "1/2" and "1/2/3/4"
        // both fail.
        if ((i < 2) == (slash == std::string_view::npos)) return false;
        parts[i] = text.substr(0, slash);
        text.remove_prefix(i < 2 ? slash + 1 : text.size());
    }
    return true;
}

// "rgb:" parts of 1 to 4 digits, each scaled so that all f's is the full 0xFFFF.
std::optional<uint32_t> Rgb(std::string_view text) {
    std::string_view pieces[3];
    if (!SplitThree(text, pieces)) return std::nullopt;
    uint32_t parts[3];
    for (size_t i = 0; i < 3; ++i) {
        const auto part = HexDigits(pieces[i]);
        if (!part) return std::nullopt;
        const uint32_t full = (1u << (4 * pieces[i].size())) - 1;
        // Multiplying first keeps precision and still fits: 0xFFFF * 0xFFFF is 0xFFFE0001. A
        // single "8" gives 8 * 65535 / 15 = 0x8888.
        parts[i] = *part * 0xFFFFu / full;
    }
    return Pack(parts);
}

// "rgbi:" parts from 0.0 to 1.0.
std::optional<uint32_t> RgbIntensity(std::string_view text) {
    std::string_view pieces[3];
    if (!SplitThree(text, pieces)) return std::nullopt;
    uint32_t parts[3];
    for (size_t i = 0; i < 3; ++i) {
        double value = 0;
        const char* end = pieces[i].data() + pieces[i].size();
        const auto [stop, error] = std::from_chars(pieces[i].data(), end, value);
        // Written as a negation so that NaN, which from_chars accepts, is refused too.
        if (pieces[i].empty() || error != std::errc() || stop != end || !(value >= 0.0) ||
            value > 1.0) {
            return std::nullopt;
        }
        parts[i] = static_cast<uint32_t>(std::lround(value * 0xFFFF));
    }
    return Pack(parts);
}

bool StartsWithCaseless(std::string_view text, std::string_view prefix) {
    // substr shortens itself when the text is shorter than the prefix, so short input needs no
    // check.
    return settings::SameName(text.substr(0, prefix.size()), prefix);
}

bool IsBlank(char c) { return std::string_view(" \t\n\v\f\r").find(c) != std::string_view::npos; }

// The table's names are without their blanks, so white space does not count, nor does case. A
// name the settings program wrapped across lines inside its quotes ("Light\t  Goldenrod") is
// still the colour, though X itself takes only the database's own spellings.
std::optional<uint32_t> Named(std::string_view text) {
    std::string key;
    std::ranges::copy_if(text, std::back_inserter(key), [](char c) { return !IsBlank(c); });
    for (size_t i = 0; i < kXColourNameCount; ++i) {
        const NamedColour& entry = kXColourNames[i];
        if (settings::SameName(key, entry.Name)) return entry.Rgb;
    }
    return std::nullopt;
}

}  // namespace

std::optional<uint32_t> ParseXColour(std::string_view text) {
    if (text.starts_with('#')) return Sharp(text.substr(1));
    if (StartsWithCaseless(text, "rgb:")) return Rgb(text.substr(4));
    if (StartsWithCaseless(text, "rgbi:")) return RgbIntensity(text.substr(5));
    return Named(text);
}

}  // namespace desktop
