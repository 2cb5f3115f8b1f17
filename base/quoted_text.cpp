#include "base/quoted_text.h"

#include <deque>

namespace vz {
namespace {

// The length of the UTF-8 sequence that starts `text` (shortest form, no surrogates, at most
// U+10FFFF), or 0 when it does not start with one.
size_t Utf8SequenceLength(std::string_view text) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const auto continuation = [&](size_t i) { return i < text.size() && (byte(i) & 0xC0) == 0x80; };
    const unsigned char lead = byte(0);
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return continuation(1) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (!continuation(1) || !continuation(2)) return 0;
        if (lead == 0xE0 && byte(1) < 0xA0) return 0;   // overlong
        if (lead == 0xED && byte(1) >= 0xA0) return 0;  // surrogate
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (!continuation(1) || !continuation(2) || !continuation(3)) return 0;
        if (lead == 0xF0 && byte(1) < 0x90) return 0;   // overlong
        if (lead == 0xF4 && byte(1) >= 0x90) return 0;  // beyond U+10FFFF
        return 4;
    }
    return 0;
}

void AppendByteEscape(std::string& out, unsigned char byte) {
    static constexpr char kDigits[] = "0123456789abcdef";
    out += "\\x";
    out += kDigits[byte >> 4];
    out += kDigits[byte & 0xF];
}

// Renders the character at the start of `text` onto `out` and gives its length in bytes.
size_t AppendCharacter(std::string& out, std::string_view text) {
    const unsigned char byte = static_cast<unsigned char>(text[0]);
    const size_t length = Utf8SequenceLength(text);
    if (length == 0) {
        AppendByteEscape(out, byte);
        return 1;
    }
    // C1 controls (U+0080..U+009F) act on some terminals as their 8-bit forms do.
    if (length == 2 && byte == 0xC2 && static_cast<unsigned char>(text[1]) < 0xA0) {
        AppendByteEscape(out, byte);
        AppendByteEscape(out, static_cast<unsigned char>(text[1]));
    } else if (byte == '\r') {
        out += "\\r";
    } else if (byte == '\n') {
        out += "\\n";
    } else if (byte == '\t') {
        out += "\\t";
    } else if (byte == '"' || byte == '\\') {
        out += '\\';
        out += static_cast<char>(byte);
    } else if (byte < 0x20 || byte == 0x7F) {
        AppendByteEscape(out, byte);
    } else {
        out.append(text.substr(0, length));
    }
    return length;
}

// The bytes between the quotes for `limit` characters: enough for that many characters of
// Japanese (3 bytes each), fewer of escapes (4 bytes a byte, 8 for a C1 control).
size_t ByteBudget(size_t limit) { return 3 * limit; }

std::string Quote(std::string_view text, size_t from, size_t limit) {
    std::string out = "\"";
    size_t at = from;
    for (size_t characters = 0; at < text.size() && characters < limit; ++characters) {
        const size_t before = out.size();
        const size_t length = AppendCharacter(out, text.substr(at));
        if (out.size() - 1 > ByteBudget(limit)) {
            out.resize(before);  // never half an escape
            break;
        }
        at += length;
    }
    out += '"';
    if (at < text.size()) out += "...";
    return out;
}

}  // namespace

std::string QuotedText(std::string_view text, size_t limit) { return Quote(text, 0, limit); }

std::string QuotedPath(std::string_view path, size_t limit) {
    // The last characters that fit both bounds, found in one pass: where each starts and what it
    // writes.
    struct Shown {
        size_t Start, Bytes;
    };
    std::deque<Shown> tail;
    size_t bytes = 0;
    std::string scratch;
    for (size_t at = 0; at < path.size();) {
        scratch.clear();
        const size_t length = AppendCharacter(scratch, path.substr(at));
        tail.push_back({at, scratch.size()});
        bytes += scratch.size();
        while (tail.size() > limit || bytes > ByteBudget(limit)) {
            bytes -= tail.front().Bytes;
            tail.pop_front();
        }
        at += length;
    }
    const size_t start = tail.empty() ? path.size() : tail.front().Start;
    if (start == 0 || path.empty()) return Quote(path, 0, limit);
    return "..." + Quote(path, start, limit);
}

}  // namespace vz
