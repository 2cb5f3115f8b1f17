#include "desktop/grab_preference.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <utility>

#include "base/regular_file.h"

namespace desktop {
namespace {

// In lower case, because it is compared with the output of Lower().
constexpr std::string_view kName = "grabdesktopimages";
constexpr std::uintmax_t kLargestFile = 1 << 20;

std::string_view Trim(std::string_view text) {
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty() && space(text.front())) text.remove_prefix(1);
    while (!text.empty() && space(text.back())) text.remove_suffix(1);
    return text;
}

std::string Lower(std::string_view text) {
    std::string lower(text);
    // tolower() is undefined for negative values, so each character passes through unsigned char.
    std::ranges::transform(lower, lower.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

// The boolean forms X's resource converter reads.
std::optional<bool> Boolean(std::string_view text) {
    const std::string value = Lower(Trim(text));
    if (value == "true" || value == "yes" || value == "on" || value == "1") return true;
    if (value == "false" || value == "no" || value == "off" || value == "0") return false;
    return std::nullopt;
}

// The resource's last component ("*grabDesktopImages", "XScreenSaver.grabDesktopImages"); the
// name and the class differ only in case.
bool NamesThePreference(std::string_view resource) {
    resource = Trim(resource);
    const size_t separator = resource.find_last_of(".*");
    // Without a separator the whole text is the name, so a bare "grabDesktopImages" matches too.
    if (separator != std::string_view::npos) resource.remove_prefix(separator + 1);
    return Lower(resource) == kName;
}

// A regular file's contents, read without waiting on it; nothing for anything else.
std::optional<std::string> ReadSmallFile(const std::string& path) {
    vz::RegularFile file = vz::ReadRegularFile(path, kLargestFile);
    if (file.Problem != vz::RegularFile::Fault::None) return std::nullopt;
    return std::move(file.Bytes);
}

// Each resource of the text as its name and its value, untrimmed, in order: comments skipped,
// continued lines joined.
template <class Take>
void ForEachResource(std::string_view resources, Take take) {
    std::string line;
    while (!resources.empty()) {
        const size_t end = resources.find('\n');
        std::string_view piece = resources.substr(0, end);
        resources.remove_prefix(end == std::string_view::npos ? resources.size() : end + 1);
        if (!piece.empty() && piece.back() == '\r') piece.remove_suffix(1);
        // A continued line (the daemon's programs list) is one resource with the lines after it.
        if (!piece.empty() && piece.back() == '\\') {
            piece.remove_suffix(1);
            line.append(piece);
            continue;
        }
        line.append(piece);
        const std::string_view text = Trim(line);
        const size_t colon = text.find(':');
        if (!text.empty() && text[0] != '!' && text[0] != '#' && colon != std::string_view::npos) {
            take(text.substr(0, colon), text.substr(colon + 1));
        }
        line.clear();
    }
}

// A DPI as Xft reads it, a decimal number, rounded to the nearest whole one; nothing for
// anything else or a value no screen has.
std::optional<int32_t> Dpi(std::string_view text) {
    text = Trim(text);
    const size_t point = std::min(text.find('.'), text.size());
    const std::string_view whole = text.substr(0, point), fraction = text.substr(point);
    const auto digits = [](std::string_view d) {
        return std::ranges::all_of(d, [](char c) { return c >= '0' && c <= '9'; });
    };
    if (whole.empty() || whole.size() > 5 || !digits(whole) ||
        !digits(fraction.substr(std::min<size_t>(fraction.size(), 1)))) {
        return std::nullopt;
    }
    int32_t dpi = 0;
    for (const char c : whole) dpi = dpi * 10 + (c - '0');
    if (fraction.size() > 1 && fraction[1] >= '5') ++dpi;
    if (dpi < 1 || dpi > kHighestDpi) return std::nullopt;
    return dpi;
}

}  // namespace

std::optional<bool> GrabDesktopImagesIn(std::string_view resources) {
    std::optional<bool> found;
    ForEachResource(resources, [&](std::string_view name, std::string_view value) {
        if (!NamesThePreference(name)) return;
        if (const auto read = Boolean(value)) found = read;
    });
    return found;
}

// Xft looks the resource up as Xft.dpi (class Xft.Dpi); of the entries that match it, the last
// one counts, readable or not.
std::optional<int32_t> XftDpiIn(std::string_view resources) {
    std::optional<int32_t> found;
    ForEachResource(resources, [&](std::string_view name, std::string_view value) {
        name = Trim(name);
        if (name == "Xft.dpi" || name == "Xft*dpi" || name == "*dpi") found = Dpi(value);
    });
    return found;
}

bool GrabDesktopImages(const std::optional<std::string>& userFile,
                       const std::optional<std::string>& appDefaults) {
    for (const auto* text : {&userFile, &appDefaults}) {
        if (!*text) continue;
        if (const auto value = GrabDesktopImagesIn(**text)) return *value;
    }
    return true;
}

bool ReadGrabDesktopImages(const char* home, const char* appDefaultsPath) {
    std::optional<std::string> user;
    // An empty home would otherwise turn the path into "/.xscreensaver" at the root.
    if (home != nullptr && *home != '\0')
        user = ReadSmallFile(std::string(home) + "/.xscreensaver");
    return GrabDesktopImages(user, ReadSmallFile(appDefaultsPath));
}

}  // namespace desktop
