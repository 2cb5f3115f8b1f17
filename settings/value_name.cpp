/*
 * Folds only the ASCII letters A to Z, byte by byte and whatever the locale, so "PNum" equals
 * "pnum" while accented letters in UTF-8 must match exactly.
 */
#include "settings/value_name.h"

namespace settings {

namespace {

char FoldChar(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::string FoldName(std::string_view name) {
    std::string folded(name);
    for (char& c : folded) c = FoldChar(c);
    return folded;
}

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (FoldChar(a[i]) != FoldChar(b[i])) return false;
    }
    return true;
}

}  // namespace settings
