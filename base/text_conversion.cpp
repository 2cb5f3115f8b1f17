/*
 * Converts text between Windows code pages and UTF-16; both helpers ask the system for the length
 * first, then convert into a buffer of that size. Widen and Narrow pass lenient flags and turn a
 * failed conversion into empty text, while the Exactly versions pass strict flags and hand the
 * failure on as nothing.
 */
#include "base/text_conversion.h"

#include <windows.h>

namespace vz {

namespace {

std::optional<std::wstring> ToWide(std::string_view text, UINT codePage, DWORD flags) {
    // The system call fails on a length of 0, so empty text is answered here and not mistaken for
    // a failure.
    if (text.empty()) return std::wstring();
    const int size = static_cast<int>(text.size());
    const int length = MultiByteToWideChar(codePage, flags, text.data(), size, nullptr, 0);
    if (length <= 0) return std::nullopt;
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(codePage, flags, text.data(), size, wide.data(), length);
    return wide;
}

// `lossy`, when given, learns whether a character had no exact counterpart; UTF-8 takes none.
std::optional<std::string> FromWide(std::wstring_view text, UINT codePage, DWORD flags,
                                    BOOL* lossy) {
    if (text.empty()) return std::string();
    const int size = static_cast<int>(text.size());
    const int length =
        WideCharToMultiByte(codePage, flags, text.data(), size, nullptr, 0, nullptr, lossy);
    // The measuring call already reports lossy characters, so the text is refused before a buffer
    // is made.
    if (length <= 0 || (lossy && *lossy)) return std::nullopt;
    std::string narrow(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(codePage, flags, text.data(), size, narrow.data(), length, nullptr,
                        nullptr);
    return narrow;
}

}  // namespace

std::wstring Widen(std::string_view text, unsigned codePage) {
    return ToWide(text, codePage, 0).value_or(std::wstring());
}

std::string Narrow(std::wstring_view text, unsigned codePage) {
    return FromWide(text, codePage, 0, nullptr).value_or(std::string());
}

std::optional<std::wstring> WidenExactly(std::string_view text, unsigned codePage) {
    return ToWide(text, codePage, MB_ERR_INVALID_CHARS);
}

std::optional<std::string> NarrowExactly(std::wstring_view text, unsigned codePage) {
    if (codePage == CP_UTF8) return FromWide(text, codePage, WC_ERR_INVALID_CHARS, nullptr);
    BOOL lossy = FALSE;
    // Without this flag a similar character could stand in unnoticed; with it the default
    // character is used, which sets lossy.
    return FromWide(text, codePage, WC_NO_BEST_FIT_CHARS, &lossy);
}

}  // namespace vz
