/*
 * Turns command-line words into an Options value and later lays the chosen settings over the
 * stored ones. ParseOptions looks each word up in kRules, whose entry either runs a function that
 * checks the value and writes to Options, or names a setting to switch. Settings are not changed
 * on the spot: they gather in Options.Overrides, in the order given, until ApplyOverrides writes
 * them. Bad input leaves as an OptionError that names the option as it was spelt. ChooseWindow
 * belongs after ParseOptions, because it must know whether a window id was already given.
 */
#include "x11/options.h"

#include <charconv>
#include <limits>
#include <type_traits>

#include "settings/settings_table.h"
#include "settings/value_name.h"

namespace x11 {
namespace {

// Decimal digits with an optional "-", as a whole; nothing else converts.
std::optional<int64_t> ParseDecimal(std::string_view text) {
    int64_t value = 0;
    const char* end = text.data() + text.size();
    // The test for empty comes first, since text[0] may not be read on an empty view.
    if (text.empty() || text[0] == '+') return std::nullopt;
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // "12x" stops at the x, short of the end, and a number beyond int64_t sets the error, so both
    // are refused rather than cut.
    if (error != std::errc() || stop != end) return std::nullopt;
    return value;
}

// The option as it was spelt and its value (empty for a switch).
struct Arg {
    // Both are references into ParseOptions' loop, good only during the Apply call. A rule must
    // not keep an Arg.
    const std::string& Option;
    const std::string& Value;
};

// It never returns, so callers may use their parsed value right after the check without another
// branch.
[[noreturn]] void BadValue(const std::string& option, const std::string& value,
                           const std::string& expected) {
    throw OptionError(option, "bad value '" + value + "' for " + option + ": expected " + expected);
}

// Both limits are allowed values, and the message is built from them, so it cannot drift from the
// check. "--planes 31" reports "bad value '31' for --planes: expected a number from 1 to 30".
int64_t Number(const std::string& option, const std::string& value, int64_t low, int64_t high) {
    const auto number = ParseDecimal(value);
    if (!number || *number < low || *number > high) {
        BadValue(option, value,
                 "a number from " + std::to_string(low) + " to " + std::to_string(high));
    }
    return *number;
}

// The limits must fit int32_t, as the cast does not check. The exact type matters too:
// ApplyOverrides fetches the value by the type of the setting's field.
void Count(Options& options, std::string_view name, const Arg& a, int64_t low, int64_t high) {
    options.Overrides.push_back({name, static_cast<int32_t>(Number(a.Option, a.Value, low, high))});
}

void Background(Options& options, const std::string& option, const std::string& value) {
    const bool desktop = value == "desktop", fill = value == "fill", picture = value == "picture";
    if (!desktop && !fill && !picture) BadValue(option, value, "desktop, fill or picture");
    // All three are written, not just the chosen one, so the choice replaces whatever the stored
    // settings or an earlier --background had on. "fill" gives false, true, false.
    options.Overrides.push_back({"Desktop", desktop});
    options.Overrides.push_back({"Fills", fill});
    options.Overrides.push_back({"Bitmap", picture});
}

// #RRGGBB on the command line; the store's colours are 0x00BBGGRR.
void FillColor(Options& options, const std::string& option, const std::string& value) {
    uint32_t rgb = 0;
    const char* end = value.data() + value.size();
    // The length is tested first, which makes value[0] and data() + 1 good to read. Six
    // hexadecimal digits always fit in 32 bits, so it is enough that the parse reached the end:
    // "#12345G" stops at the G and is refused.
    const bool ok = value.size() == 7 && value[0] == '#' &&
                    std::from_chars(value.data() + 1, end, rgb, 16).ptr == end &&
                    value.find_first_of("+-", 1) == std::string::npos;
    if (!ok) BadValue(option, value, "a colour #RRGGBB");
    // Red and blue trade places and green stays: #123456 is read as 0x123456 and stored as
    // 0x563412.
    const uint32_t bgr = (rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16 & 0xFF);
    options.Overrides.push_back({"LBack", bgr});
}

void Path(Options& options, std::string_view name, const Arg& a) {
    // Only an empty name is refused here; the file itself is not looked at.
    if (a.Value.empty()) BadValue(a.Option, a.Value, "a file name");
    options.Overrides.push_back({name, a.Value});
}

void Geometry(Options& options, const std::string& option, const std::string& value) {
    // The split is at the first small x: "800x600" gives 800 and 600, while in "800x600x2" the
    // second part is "600x2", which ParseDecimal refuses.
    const size_t x = value.find('x');
    const auto width = x == std::string::npos ? std::nullopt : ParseDecimal(value.substr(0, x));
    // Without the npos test, x + 1 would wrap to 0 and the whole text would be read as the height.
    const auto height = x == std::string::npos ? std::nullopt : ParseDecimal(value.substr(x + 1));
    constexpr int64_t kMaxSide = 16384;
    if (!width || !height || *width < 1 || *height < 1 || *width > kMaxSide || *height > kMaxSide) {
        BadValue(option, value, "WIDTHxHEIGHT, each from 1 to 16384");
    }
    options.Width = static_cast<int32_t>(*width);
    options.Height = static_cast<int32_t>(*height);
}

// The id is taken whatever Where held before. Together with the test in the "root" rule this makes
// a window id win over --root in either order; of two ids the last one counts.
void WindowId(Options& options, const std::string& option, const std::string& value) {
    const auto id = ParseWindowId(value);
    if (!id) BadValue(option, value, "a window id, decimal or 0x hexadecimal");
    options.Where = Target::WindowId;
    options.WindowId = *id;
}

// An option either applies its value, or (Apply empty) switches the setting Switched to On.
struct Rule {
    std::string_view Name;  // without dashes
    // When true, ParseOptions takes the next word as the value and skips it.
    bool TakesValue;
    void (*Apply)(Options& o, const Arg& a);
    std::string_view Switched = {};
    bool On = false;
};

// Names are matched whole and in this exact case, so each spelling needs its own entry, such as
// the "no-" forms. An entry without a function must fill in Switched, because ParseOptions then
// records that name.
const Rule kRules[] = {
    {"window-id", true, [](Options& o, const Arg& a) { WindowId(o, a.Option, a.Value); }},
    {"root", false,
     [](Options& o, const Arg&) {
         // "--window-id 5 --root" stays with window 5.
         o.Where = o.Where == Target::WindowId ? o.Where : Target::Root;
     }},
    {"geometry", true, [](Options& o, const Arg& a) { Geometry(o, a.Option, a.Value); }},
    {"delay", true,
     [](Options& o, const Arg& a) {
         o.DelayMicroseconds = Number(a.Option, a.Value, 0, 10'000'000);
     }},
    {"seed", true,
     [](Options& o, const Arg& a) {
         // With the largest int64_t as the upper limit, only negative numbers and those that
         // overflow are refused.
         o.Seed = Number(a.Option, a.Value, 0, std::numeric_limits<int64_t>::max());
     }},
    {"frames", true,
     [](Options& o, const Arg& a) {
         o.Frames = static_cast<int32_t>(Number(a.Option, a.Value, 0, 1'000'000'000));
     }},
    {"planes", true, [](Options& o, const Arg& a) { Count(o, "PNum", a, 1, 30); }},
    {"clouds", true, [](Options& o, const Arg& a) { Count(o, "KNum", a, 1, 30); }},
    {"trees", true, [](Options& o, const Arg& a) { Count(o, "WNum", a, 1, 100); }},
    {"speed", true, [](Options& o, const Arg& a) { Count(o, "BSpeed", a, 0, 20); }},
    {"background", true, [](Options& o, const Arg& a) { Background(o, a.Option, a.Value); }},
    {"fill-color", true, [](Options& o, const Arg& a) { FillColor(o, a.Option, a.Value); }},
    {"picture", true, [](Options& o, const Arg& a) { Path(o, "LBitmap", a); }},
    {"show-clouds", false, nullptr, "Kumo", true},
    {"no-show-clouds", false, nullptr, "Kumo", false},
    {"show-trees", false, nullptr, "Wood", true},
    {"no-show-trees", false, nullptr, "Wood", false},
    {"big-plane", false, nullptr, "Bigplane", true},
    {"no-big-plane", false, nullptr, "Bigplane", false},
    {"music", true,
     [](Options& o, const Arg& a) {
         // Path comes first, so an empty name throws before music is switched on. Naming a file
         // also turns on music that the stored settings had off; a later --no-music turns it off
         // again, since the last override wins.
         Path(o, "LMusic", a);
         o.Overrides.push_back({"Music", true});
     }},
    {"no-music", false, nullptr, "Music", false},
    {"cloud-sheet", true, [](Options& o, const Arg& a) { Path(o, "LKumo", a); }},
    {"tree-sheet", true, [](Options& o, const Arg& a) { Path(o, "LWood", a); }},
    {"big-plane-sheet", true, [](Options& o, const Arg& a) { Path(o, "LBplane", a); }},
    {"help", false, [](Options& o, const Arg&) { o.Help = true; }},
};

// The pointer is into the constant table, so it stays good for the whole run; null means no such
// option.
const Rule* FindRule(std::string_view name) {
    for (const Rule& rule : kRules) {
        if (rule.Name == name) return &rule;
    }
    return nullptr;
}

}  // namespace

// Serves both --window-id and XSCREENSAVER_WINDOW, so the two accept the same spellings.
std::optional<unsigned long> ParseWindowId(std::string_view text) {
    uint64_t id = 0;
    int base = 10;
    // A bare "0x" is too short to count as a prefix; it is read as decimal, stops at the x and is
    // refused.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    const char* end = text.data() + text.size();
    // This comes after the prefix is cut, so "0x-1A" is refused just like "-1A".
    if (text.empty() || text[0] == '+' || text[0] == '-') return std::nullopt;
    const auto [stop, error] = std::from_chars(text.data(), end, id, base);
    // 0 is X's None, no window. The id is parsed in 64 bits so that 0x100000001 is seen as too
    // large instead of being cut to 1, and what passes fits unsigned long even where that has 32
    // bits.
    if (error != std::errc() || stop != end || id == 0 || id > 0xFFFFFFFFu) return std::nullopt;
    return static_cast<unsigned long>(id);
}

// Goes through the words from left to right and throws at the first bad one. The program's own
// name must not be among them, as a word without a dash is refused.
Options ParseOptions(const std::vector<std::string>& args) {
    Options options;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        std::string_view name = arg;
        // The double dash is tested first, because such a word starts with a single dash too and
        // would keep one in its name.
        if (name.starts_with("--")) {
            name.remove_prefix(2);
        } else if (name.starts_with("-")) {
            name.remove_prefix(1);
        } else {
            throw OptionError(arg, "unexpected argument '" + arg + "'");
        }
        // A lone "-" or "--" leaves an empty name and counts as unknown.
        const Rule* rule = name.empty() ? nullptr : FindRule(name);
        if (rule == nullptr) throw OptionError(arg, "unknown option " + arg);
        std::string value;
        if (rule->TakesValue) {
            if (i + 1 >= args.size()) throw OptionError(arg, "option " + arg + " needs a value");
            // The next word is taken as it is, even with a dash: in "--seed --help" the seed is
            // "--help", which Number then refuses. That also lets "--delay -5" be reported as out
            // of range.
            value = args[++i];
        }
        if (rule->Apply != nullptr) {
            rule->Apply(options, Arg{arg, value});
        } else {
            options.Overrides.push_back({rule->Switched, rule->On});
        }
    }
    return options;
}

Options ChooseWindow(Options options, const char* screensaverWindow) {
    // An id from the command line wins, and the variable is then not even read, so a bad one does
    // no harm. Null leaves the options alone; otherwise the variable wins over --root.
    if (options.Where == Target::WindowId || screensaverWindow == nullptr) return options;
    const auto id = ParseWindowId(screensaverWindow);
    // An empty text is not the same as null: it is no window id, so it throws.
    if (!id) {
        throw OptionError("XSCREENSAVER_WINDOW", "bad value '" + std::string(screensaverWindow) +
                                                     "' for XSCREENSAVER_WINDOW: expected a "
                                                     "window id, decimal or 0x hexadecimal");
    }
    options.Where = Target::WindowId;
    options.WindowId = *id;
    return options;
}

settings::SaverSettings ApplyOverrides(settings::SaverSettings merged,
                                       const std::vector<SettingOverride>& overrides) {
    // A reference to the parameter: GCC 12 will not apply a member pointer to a by-value
    // parameter captured by a generic lambda inside decltype.
    settings::SaverSettings& target = merged;
    // Later overrides write over earlier ones: "--show-clouds --no-show-clouds" leaves Kumo false.
    for (const SettingOverride& o : overrides) {
        const settings::SettingRow& row = settings::FindSetting(o.Name);
        std::visit(
            [&](auto member) {
                using Field = std::remove_cvref_t<decltype(target.*member)>;
                // The held type must be exactly the field's. Nothing is converted, and a mismatch
                // throws std::bad_variant_access, so a new rule must push the type its setting
                // has.
                target.*member = std::get<Field>(o.Value);
            },
            row.Member);
    }
    return merged;
}

// Tells whether the command line named the setting at all, even if with the value already stored.
bool Overrides(const Options& options, std::string_view name) {
    for (const SettingOverride& o : options.Overrides) {
        if (settings::SameName(o.Name, name)) return true;
    }
    return false;
}

// The ranges here are written by hand and repeat those in kRules, so a change to one needs the
// other.
const char* const kUsage =
    "usage: vedadazeraz [options]\n"
    "Where it draws (an own window of 1024 x 768 when none is given):\n"
    "  --window-id ID            an existing window, decimal or 0x hexadecimal\n"
    "                            (also taken from XSCREENSAVER_WINDOW)\n"
    "  --root                    the root window\n"
    "  --geometry WxH            the size of the own window\n"
    "  --delay MICROSECONDS      time between frames, 0..10000000 (100000)\n"
    "Settings, over those of ${XDG_CONFIG_HOME:-~/.config}/vedadazeraz/settings.ini:\n"
    "  --planes N                small planes, 1..30\n"
    "  --clouds N                clouds, 1..30\n"
    "  --trees N                 trees, 1..100\n"
    "  --speed N                 rows the ground scrolls a frame, 0..20\n"
    "  --background KIND         desktop, fill or picture\n"
    "  --fill-color #RRGGBB      the fill's colour\n"
    "  --picture FILE            the tile of the picture background (.bmp)\n"
    "  --[no-]show-clouds        clouds on or off\n"
    "  --[no-]show-trees         trees on or off\n"
    "  --[no-]big-plane          the big plane on or off\n"
    "  --music FILE, --no-music  play a MIDI file once, or no music\n"
    "  --cloud-sheet FILE        the cloud sprite sheet (.bmp)\n"
    "  --tree-sheet FILE         the tree sprite sheet (.bmp)\n"
    "  --big-plane-sheet FILE    the big plane's sprite sheet (.bmp)\n"
    "  --seed SECONDS            the clock the random generator seeds from, for a repeatable run\n"
    "  --frames N                draw N frames, then hold the last (0: no end)\n"
    "  --help                    this text\n"
    "Every option may also be spelt with a single dash.\n";

}  // namespace x11
