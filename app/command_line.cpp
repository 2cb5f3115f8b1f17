/*
 * Turns the raw command line into a run mode in two steps: SplitCommandLine cuts it into
 * arguments, then ChooseRunMode looks at the switch letter of the first and, for some modes, at a
 * window handle in the second. The splitting helpers advance one shared Scanner, so each starts
 * where the one before it stopped. No system call is made here; the lead-byte test is passed in by
 * the caller.
 */
#include "app/command_line.h"

namespace app {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Walks a raw command line byte by byte, keeping double-byte characters whole.
class Scanner {
public:
    Scanner(std::string_view raw, LeadByteTest isLeadByte) : raw_(raw), isLeadByte_(isLeadByte) {}

    bool AtEnd() const { return pos_ >= raw_.size(); }
    // Needs !AtEnd(), and so do AtLeadByte and TakeCharacter, which read through it.
    char Peek() const { return raw_[pos_]; }
    bool NextIs(char c) const { return pos_ + 1 < raw_.size() && raw_[pos_ + 1] == c; }
    void Skip(size_t count = 1) { pos_ += count; }
    bool AtLeadByte() const {
        return isLeadByte_ != nullptr && isLeadByte_(static_cast<unsigned char>(Peek()));
    }
    void SkipBlanks() {
        while (!AtEnd() && IsBlank(Peek())) Skip();
    }

    // The character at the position: one byte, or a lead byte with its trail byte.
    std::string_view TakeCharacter() {
        // A Shift-JIS trail byte can equal a backslash (0x5C), so the pair is taken together and
        // its second byte is not tested as syntax. A lead byte that ends the text goes alone.
        const size_t length = AtLeadByte() && pos_ + 1 < raw_.size() ? 2 : 1;
        std::string_view character = raw_.substr(pos_, length);
        pos_ += length;
        return character;
    }

private:
    std::string_view raw_;
    LeadByteTest isLeadByte_;
    size_t pos_ = 0;
};

void SkipProgramName(Scanner& scanner) {
    scanner.SkipBlanks();
    // A quoted name ends at the next quote, without backslash escapes; if none follows, the name
    // takes the whole line and no arguments remain.
    if (!scanner.AtEnd() && scanner.Peek() == '"') {
        scanner.Skip();
        while (!scanner.AtEnd() && scanner.Peek() != '"') scanner.TakeCharacter();
        if (!scanner.AtEnd()) scanner.Skip();
        return;
    }
    while (!scanner.AtEnd() && !IsBlank(scanner.Peek())) scanner.TakeCharacter();
}

// One argument from the position, which is not blank.
std::string TakeArgument(Scanner& scanner) {
    std::string argument;
    bool quoted = false;
    // Quotes switch grouping on and off anywhere in an argument: a"b c"d gives ab cd, and a bare
    // "" gives an empty argument. An unclosed quote runs to the end of the line.
    while (!scanner.AtEnd() && (quoted || !IsBlank(scanner.Peek()))) {
        if (scanner.Peek() == '\\' && scanner.NextIs('"')) {
            argument += '"';
            scanner.Skip(2);
        } else if (scanner.Peek() == '"') {
            quoted = !quoted;
            scanner.Skip();
        } else {
            argument += scanner.TakeCharacter();
        }
    }
    return argument;
}

}  // namespace

bool IsShiftJisLeadByte(unsigned char byte) {
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

std::vector<std::string> SplitCommandLine(std::string_view raw, LeadByteTest isLeadByte) {
    Scanner scanner(raw, isLeadByte);
    SkipProgramName(scanner);
    std::vector<std::string> arguments;
    // Each pass starts on a character that is not blank, so TakeArgument moves forward at least
    // one byte and the loop ends.
    for (scanner.SkipBlanks(); !scanner.AtEnd(); scanner.SkipBlanks()) {
        arguments.push_back(TakeArgument(scanner));
    }
    return arguments;
}

int32_t ReadWindowHandle(std::string_view text) {
    size_t pos = 0;
    auto isSpace = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (pos < text.size() && isSpace(text[pos])) ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    // Unsigned arithmetic wraps in 32 bits as the handle reading does, without overflow.
    uint32_t value = 0;
    for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
        value = value * 10u + static_cast<uint32_t>(text[pos] - '0');
    }
    // The value is kept modulo 2^32, so 4294967295 and -1 both give -1.
    return static_cast<int32_t>(negative ? 0u - value : value);
}

std::optional<ModeChoice> ChooseRunMode(const std::vector<std::string>& arguments) {
    if (arguments.empty() || arguments[0].empty() ||
        (arguments[0][0] != '-' && arguments[0][0] != '/')) {
        return ModeChoice{rmConfigure};
    }
    if (arguments[0].size() < 2) return std::nullopt;
    // A handle is read only when there are exactly two arguments; with a third, /p is refused and
    // /a falls back to the foreground window.
    const bool twoArguments = arguments.size() == 2;
    // Only the character after the dash or slash counts: /scr selects the saver, while /p:123 is a
    // single argument, gives no handle and is refused.
    switch (arguments[0][1]) {
        case 's':
        case 'S':
            return ModeChoice{rmSaver};
        case 'c':
        case 'C':
            return ModeChoice{rmConfigure};
        case 'a':
        case 'A':
            if (twoArguments)
                return ModeChoice{rmChangePassword, ReadWindowHandle(arguments[1]), true};
            return ModeChoice{rmChangePassword};
        case 'p':
        case 'P':
            if (twoArguments) return ModeChoice{rmPreview, ReadWindowHandle(arguments[1])};
            return std::nullopt;
        default:
            return std::nullopt;
    }
}

}  // namespace app
