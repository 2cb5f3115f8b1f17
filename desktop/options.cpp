/*
 * Turns the command line into an Options value, warnings included, and later lays its overrides on
 * the stored settings. ParseOptions walks the arguments, finds each name in the kRules table and
 * calls that rule's Apply, which writes to Options directly or appends a setting override. The
 * same table yields the usage text. ChooseWindow comes after parsing, since it needs to know which
 * window was asked for, and ApplyOverrides runs once the settings are at hand. Most bad values
 * only add a warning and fall back to a default, while unknown options, missing values and bad
 * window ids throw.
 */
#include "desktop/options.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <type_traits>

#include "base/quoted_text.h"
#include "desktop/x_colour.h"
#include "gfx/pixel_scale.h"
#include "settings/settings_table.h"
#include "settings/value_name.h"

namespace desktop {
namespace {

// Decimal digits with an optional "-", as a whole; nothing else converts.
std::optional<int64_t> ParseDecimal(std::string_view text) {
    int64_t value = 0;
    const char* end = text.data() + text.size();
    if (text.empty() || text[0] == '+') return std::nullopt;
    // from_chars skips no blanks and reports a number beyond int64_t as an error. It stops at the
    // first character it cannot use, so stop must have reached end: "12a" stops at the a and is
    // refused.
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || stop != end) return std::nullopt;
    return value;
}

// The option as it was spelt, its value (empty for a switch) and, for a switch, whether it was
// spelt without "no-".
struct Arg {
    // Both references point at strings ParseOptions holds for the length of one Apply call, so an
    // Arg must not be kept after it.
    const std::string& Option;
    const std::string& Value;
    bool On = true;
};

// A value the option cannot use: one line for the user, and the caller puts the default in.
void Unusable(Options& options, const Arg& a, const std::string& expected) {
    options.Warnings.push_back("bad value " + vz::QuotedText(a.Value) + " for " + a.Option +
                               " (expected " + expected + "): the default is used");
}

// Both bounds are included. An empty result means the warning has already been added, so the
// caller has only to supply its default.
std::optional<int64_t> Number(Options& options, const Arg& a, int64_t low, int64_t high) {
    const auto number = ParseDecimal(a.Value);
    if (number && *number >= low && *number <= high) return number;
    Unusable(options, a, "a number from " + std::to_string(low) + " to " + std::to_string(high));
    return std::nullopt;
}

// Field picks which column of the settings row is read: the text for a string, the number for
// anything else. It must be the type of the setting's member, because ApplyOverrides reads the
// override back by that type.
template <typename Field>
Field DefaultOf(std::string_view name) {
    const settings::SettingRow& row = settings::FindSetting(name);
    if constexpr (std::is_same_v<Field, std::string>) {
        return std::string(row.DefaultText);
    } else if constexpr (std::is_same_v<Field, bool>) {
        return row.DefaultNumber != 0;
    } else {
        return static_cast<Field>(row.DefaultNumber);
    }
}

// A bad value still records an override. So --planes 99 sets PNum to the table's default and hides
// what the settings file holds. The bounds must fit int32_t, as the number is narrowed after the
// check.
void Count(Options& options, std::string_view name, const Arg& a, int64_t low, int64_t high) {
    const auto number = Number(options, a, low, high);
    options.Overrides.push_back(
        {name, number ? static_cast<int32_t>(*number) : DefaultOf<int32_t>(name)});
}

void Switch(Options& options, std::string_view name, bool on) {
    options.Overrides.push_back({name, on});
}

// Writes the three flags together, so a later --background fully replaces an earlier one: fill
// gives Desktop off, Fills on and Bitmap off.
void Background(Options& options, const Arg& a) {
    bool desktop = a.Value == "desktop", fill = a.Value == "fill", picture = a.Value == "picture";
    if (!desktop && !fill && !picture) {
        Unusable(options, a, "desktop, fill or picture");
        desktop = DefaultOf<bool>("Desktop"), fill = DefaultOf<bool>("Fills"),
        picture = DefaultOf<bool>("Bitmap");
    }
    Switch(options, "Desktop", desktop);
    Switch(options, "Fills", fill);
    Switch(options, "Bitmap", picture);
}

// A colour as X reads it; the store's colours are 0x00BBGGRR.
void FillColour(Options& options, const Arg& a) {
    const auto rgb = ParseXColour(a.Value);
    if (!rgb) Unusable(options, a, "an X colour: a name, #RRGGBB, rgb:RR/GG/BB, ...");
    // Swaps the outer bytes and leaves green in place: #336699 is read as 0x336699 and stored as
    // 0x996633.
    const uint32_t bgr = rgb ? (*rgb & 0xFF) << 16 | (*rgb & 0xFF00) | (*rgb >> 16 & 0xFF)
                             : DefaultOf<uint32_t>("LBack");
    options.Overrides.push_back({"LBack", bgr});
}

// A file name; whether the file serves shows when it is read.
bool Path(Options& options, std::string_view name, const Arg& a) {
    // The result tells whether a name was given, which Music needs; an empty one leaves the
    // setting's default as the override.
    if (a.Value.empty()) Unusable(options, a, "a file name");
    options.Overrides.push_back({name, a.Value.empty() ? DefaultOf<std::string>(name) : a.Value});
    return !a.Value.empty();
}

void Music(Options& options, const Arg& a) {
    // Naming a file also turns the music on. As overrides apply in order, a --no-music after it
    // turns the music off again but leaves LMusic set.
    const bool given = Path(options, "LMusic", a);
    Switch(options, "Music", given || DefaultOf<bool>("Music"));
}

// A whole-pixel scale, or auto (the stored default, 0): by the display's DPI.
void Scale(Options& options, const Arg& a) {
    const auto number = ParseDecimal(a.Value);
    // The word auto is no number, so it takes the default without a warning. A typed 0 gets the
    // same default but is warned about.
    const bool chosen = number && *number >= 1 && *number <= gfx::kLargestPixelScale;
    if (!chosen && a.Value != "auto") Unusable(options, a, "a number from 1 to 8, or auto");
    options.Overrides.push_back(
        {"Scale", chosen ? static_cast<int32_t>(*number) : DefaultOf<int32_t>("Scale")});
}

// Takes the leading decimal digits of text, if any.
std::optional<int64_t> TakeDigits(std::string_view& text) {
    // When the whole text is digits the search returns npos, which min cuts to the length.
    // "640x480" yields 640 and leaves "x480". Digits too many for int64_t are removed as well but
    // yield nothing, so the callers refuse the geometry.
    const size_t n = std::min(text.find_first_not_of("0123456789"), text.size());
    const auto number = n == 0 ? std::nullopt : ParseDecimal(text.substr(0, n));
    text.remove_prefix(n);
    return number;
}

// X's geometry form, [=][W][xH][{+-}X{+-}Y], as options: what it leaves out keeps its value.
std::optional<Options> ReadGeometry(Options options, std::string_view rest) {
    // options is the caller's value copied, so a text refused halfway changes nothing outside.
    constexpr int64_t kMaxSide = 16384, kMaxOffset = 32767;
    if (rest.starts_with('=')) rest.remove_prefix(1);
    const auto isSign = [&rest] { return !rest.empty() && (rest[0] == '+' || rest[0] == '-'); };
    const auto isX = [&rest] { return !rest.empty() && (rest[0] == 'x' || rest[0] == 'X'); };
    std::optional<int64_t> width, height;
    // A width is looked for only when the text starts with neither a sign nor an x: "800" sets the
    // width alone, "x600" the height alone. An empty text passes here and is refused at the end.
    if (!rest.empty() && !isSign() && !isX() && !(width = TakeDigits(rest))) return std::nullopt;
    if (isX()) {
        rest.remove_prefix(1);
        if (!(height = TakeDigits(rest))) return std::nullopt;
    }
    std::optional<Placement> place;
    // Offsets come as a pair; "+10" alone is refused. The edge is kept apart from the number
    // because -0 and +0 differ: "-0+20" means FromRight with X 0, and Y 20 from the top.
    if (isSign()) {
        place.emplace();
        place->FromRight = rest[0] == '-';
        rest.remove_prefix(1);
        const auto x = TakeDigits(rest);
        if (!x || !isSign()) return std::nullopt;
        place->FromBottom = rest[0] == '-';
        rest.remove_prefix(1);
        const auto y = TakeDigits(rest);
        if (!y || *x > kMaxOffset || *y > kMaxOffset) return std::nullopt;
        place->X = static_cast<int32_t>(*x);
        place->Y = static_cast<int32_t>(*y);
    }
    const auto side = [](const std::optional<int64_t>& s) {
        return !s || (*s >= 1 && *s <= kMaxSide);
    };
    // Refuses leftover text, a geometry that names nothing (such as "=") and sides outside
    // 1..16384. A side that was not given passes.
    if (!rest.empty() || (!width && !height && !place) || !side(width) || !side(height)) {
        return std::nullopt;
    }
    if (width) options.Width = static_cast<int32_t>(*width);
    if (height) options.Height = static_cast<int32_t>(*height);
    if (place) options.Position = place;
    return options;
}

void Geometry(Options& options, const Arg& a) {
    // What a good geometry leaves out keeps its value, so "800x600" followed by "+5+5" gives both
    // the size and the place.
    if (auto read = ReadGeometry(options, a.Value)) {
        options = std::move(*read);
        return;
    }
    Unusable(options, a, "[=]WIDTHxHEIGHT[{+-}X{+-}Y], sides 1..16384, offsets 0..32767");
    // A bad geometry puts back size and place together, dropping those of an earlier --geometry
    // too.
    const Options defaults;
    options.Width = defaults.Width;
    options.Height = defaults.Height;
    options.Position = defaults.Position;
}

// Shared by --window-id and XSCREENSAVER_WINDOW; name tells the user which of them held the bad
// value.
OptionError NotAWindowId(const std::string& name, std::string_view value) {
    return OptionError(name, "bad value " + vz::QuotedText(value) + " for " + name +
                                 ": expected a window id, decimal or 0x hexadecimal");
}

// A window that is not there is no value to fall back from: drawing elsewhere would be wrong.
void WindowId(Options& options, const Arg& a) {
    const auto id = ParseWindowId(a.Value);
    if (!id) {
        throw NotAWindowId(a.Option, a.Value);
    }
    options.Where = Target::WindowId;
    options.WindowId = *id;
}

// The values index the headings in Usage, so the two must keep the same order.
enum class Group { Where, Settings, Run, Accepted };

// One option: its name without dashes, what its value is called in the usage text (none for a
// switch; a switch that may be negated also answers to "no-" before its name), what it does and
// what holds without it (none to tell: the usage leaves it out).
struct Rule {
    // A non-empty Value makes ParseOptions take the next argument. Default is only text for the
    // usage: the value really used comes from the settings table, a fresh Options or the Apply
    // function, so a changed default must be changed in both places.
    Group Of;
    std::string_view Name;
    std::string_view Value;
    bool Negatable;
    std::string_view Help;
    std::string_view Default;
    void (*Apply)(Options& o, const Arg& a);
};

// For options that are recognised and then ignored. The value of --visual is still taken from the
// arguments, as its rule names one.
void Nothing(Options&, const Arg&) {}

// Rows of one group must stand together, with Accepted last, because Usage prints them in this
// order and starts a heading when the group changes.
constexpr Rule kRules[] = {
    {Group::Where, "window-id", "ID", false, "an existing window, 0x hexadecimal or decimal", "",
     WindowId},
    {Group::Where, "root", "", false, "the root window", "",
     [](Options& o, const Arg&) {
         // A window id wins over --root whichever comes first; between --root and --window the
         // later one wins. Clearing OwnWindowAsked lets ChooseWindow still put
         // XSCREENSAVER_WINDOW's window in place of the root.
         o.Where = o.Where == Target::WindowId ? o.Where : Target::Root;
         o.OwnWindowAsked = false;
     }},
    {Group::Where, "window", "", false, "an own window, even when XSCREENSAVER_WINDOW is set", "",
     [](Options& o, const Arg&) {
         o.Where = o.Where == Target::WindowId ? o.Where : Target::OwnWindow;
         o.OwnWindowAsked = o.Where == Target::OwnWindow;
     }},
    {Group::Where, "wayland", "", false,
     "every output of the Wayland compositor WAYLAND_DISPLAY names", "",
     [](Options& o, const Arg&) { o.Wayland = true; }},
    {Group::Where, "idle", "SECONDS", false,
     "wait; cover every output after SECONDS (1..86400) without input, until input", "",
     [](Options& o, const Arg& a) {
         // A bad value still turns the waiting on, with 300 seconds.
         o.IdleSeconds = static_cast<int32_t>(Number(o, a, 1, 86400).value_or(300));
         // On X11 the scene covers the whole screen, as with --root.
         o.Where = o.Where == Target::WindowId ? o.Where : Target::Root;
         o.OwnWindowAsked = false;
     }},
    {Group::Where, "geometry", "[=]WxH[+X+Y]", false,
     "the own window's size and place, as X reads it", "1024x768", Geometry},
    {Group::Where, "display", "NAME", false, "the X display", "$DISPLAY",
     [](Options& o, const Arg& a) { o.Display = a.Value; }},
    {Group::Where, "delay", "MICROSECONDS", false, "time between frames, 0..10000000", "100000",
     [](Options& o, const Arg& a) {
         // A fresh Options supplies the default delay, so a bad value also undoes an earlier good
         // --delay.
         o.DelayMicroseconds = Number(o, a, 0, 10'000'000).value_or(Options().DelayMicroseconds);
     }},
    {Group::Where, "fps", "", true, "show the frame rate and the share of a core used", "off",
     [](Options& o, const Arg& a) { o.Fps = a.On; }},
    {Group::Settings, "planes", "N", false, "small planes, 1..30", "10",
     [](Options& o, const Arg& a) { Count(o, "PNum", a, 1, 30); }},
    {Group::Settings, "clouds", "N", false, "clouds, 1..30", "10",
     [](Options& o, const Arg& a) { Count(o, "KNum", a, 1, 30); }},
    {Group::Settings, "trees", "N", false, "trees, 1..100", "30",
     [](Options& o, const Arg& a) { Count(o, "WNum", a, 1, 100); }},
    {Group::Settings, "speed", "N", false, "rows the ground scrolls a frame, 0..20", "3",
     [](Options& o, const Arg& a) { Count(o, "BSpeed", a, 0, 20); }},
    {Group::Settings, "background", "KIND", false, "desktop, fill or picture", "desktop",
     Background},
    {Group::Settings, "fill-color", "COLOUR", false,
     "the fill's colour as X reads it: blue, #369, ...", "cyan", FillColour},
    {Group::Settings, "picture", "FILE", false, "the picture background's tile, a .bmp", "built in",
     [](Options& o, const Arg& a) { Path(o, "LBitmap", a); }},
    {Group::Settings, "show-clouds", "", true, "clouds on or off", "on",
     [](Options& o, const Arg& a) { Switch(o, "Kumo", a.On); }},
    {Group::Settings, "show-trees", "", true, "trees on or off", "on",
     [](Options& o, const Arg& a) { Switch(o, "Wood", a.On); }},
    {Group::Settings, "big-plane", "", true, "the big plane on or off", "on",
     [](Options& o, const Arg& a) { Switch(o, "Bigplane", a.On); }},
    {Group::Settings, "scale", "N|auto", false,
     "show each scene pixel as N x N screen pixels, 1..8; auto: by Xft.dpi or the output's scale",
     "auto", Scale},
    {Group::Settings, "music", "FILE", false, "play this MIDI file once", "", Music},
    {Group::Settings, "play-music", "", false, "play the settings' MIDI file once", "",
     [](Options& o, const Arg&) { Switch(o, "Music", true); }},
    {Group::Settings, "no-music", "", false, "no music", "default",
     [](Options& o, const Arg&) { Switch(o, "Music", false); }},
    {Group::Settings, "cloud-sheet", "FILE", false, "the cloud sprite sheet, a .bmp", "built in",
     [](Options& o, const Arg& a) { Path(o, "LKumo", a); }},
    {Group::Settings, "tree-sheet", "FILE", false, "the tree sprite sheet, a .bmp", "built in",
     [](Options& o, const Arg& a) { Path(o, "LWood", a); }},
    {Group::Settings, "big-plane-sheet", "FILE", false, "the big plane's sprite sheet, a .bmp",
     "built in", [](Options& o, const Arg& a) { Path(o, "LBplane", a); }},
    {Group::Run, "seed", "SECONDS", false, "the clock the random generator seeds from", "",
     [](Options& o, const Arg& a) {
         // Negative seeds are refused. A bad one puts back a fresh Options' seed rather than
         // keeping that of an earlier --seed.
         const auto seed = Number(o, a, 0, std::numeric_limits<int64_t>::max());
         o.Seed = seed ? seed : Options().Seed;
     }},
    {Group::Run, "frames", "N", false, "draw N frames, then hold the last", "0: no end",
     [](Options& o, const Arg& a) {
         // The upper bound fits int32_t, so the cast loses nothing. A bad value becomes 0, which
         // means no end.
         o.Frames = static_cast<int32_t>(Number(o, a, 0, 1'000'000'000).value_or(0));
     }},
    {Group::Run, "help", "", false, "this text", "", [](Options& o, const Arg&) { o.Help = true; }},
    // The visual is always the screen's default one: these ask nothing of it here.
    {Group::Accepted, "install", "", false, "", "", Nothing},
    {Group::Accepted, "noinstall", "", false, "", "", Nothing},
    {Group::Accepted, "visual", "V", false, "", "", Nothing},
    {Group::Accepted, "mono", "", false, "", "", Nothing},
    {Group::Accepted, "pair", "", false, "", "", Nothing},
};

// The rule and whether it was named without "no-".
std::optional<std::pair<const Rule*, bool>> FindRule(std::string_view name) {
    // "no-fps" matches no name of its own, so it reaches the fps rule with false. "no-music" has a
    // row of its own, and music is not negatable. The pointer stays good after the return because
    // kRules lasts for the whole run.
    for (const Rule& rule : kRules) {
        if (rule.Name == name) return std::pair{&rule, true};
        if (rule.Negatable && name.starts_with("no-") && rule.Name == name.substr(3)) {
            return std::pair{&rule, false};
        }
    }
    return std::nullopt;
}

std::string Usage() {
    constexpr size_t kColumn = 28;
    const char* const heading[] = {
        "Where it draws (by default XSCREENSAVER_WINDOW's window, else an own one):\n",
        "Settings, over those of ${XDG_CONFIG_HOME:-~/.config}/vedadazeraz/settings.ini\n"
        "(not read when XSCREENSAVER_WINDOW names a window: then these are the whole of them):\n",
        "For repeatable runs:\n",
        "Accepted without effect (the screen's own visual is always used):\n "};
    // The version heads the text, as the stock display programs' banner does: they take
    // neither -h nor --version, and so neither does this program.
    std::string text = "Vedadazeraz " VZ_VERSION "\nusage: vedadazeraz [options]\n";
    const Rule* previous = nullptr;
    for (const Rule& rule : kRules) {
        if (previous == nullptr || previous->Of != rule.Of) {
            text += heading[static_cast<int>(rule.Of)];
        }
        previous = &rule;
        // The accepted names run on in one line after their heading, which ends in a line break
        // and a blank. The closing text starts with the line break that ends this line.
        std::string left = rule.Of == Group::Accepted ? " --" : "  --";
        left.append(rule.Negatable ? "[no-]" : "").append(rule.Name);
        if (!rule.Value.empty()) left.append(" ").append(rule.Value);
        if (rule.Of == Group::Accepted) {
            text += left;
            continue;
        }
        // Help texts start at column 28: "  --planes N" is 12 characters long and gets 16 blanks.
        // A left part of 28 or more stands on its own line with the help below it.
        if (left.size() < kColumn) {
            left.append(kColumn - left.size(), ' ');
        } else {
            left.append("\n").append(kColumn, ' ');
        }
        text.append(left).append(rule.Help);
        if (!rule.Default.empty()) text.append(" (").append(rule.Default).append(")");
        text.append("\n");
    }
    text +=
        "\nEvery option may also be spelt with a single dash. A value that cannot be used\n"
        "is told in one line, and the default (in brackets) is used in its place.\n";
    return text;
}

}  // namespace

std::optional<unsigned long> ParseWindowId(std::string_view text) {
    uint64_t id = 0;
    int base = 10;
    // A bare "0x" is too short for the prefix, is read as decimal and fails at the x.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    const char* end = text.data() + text.size();
    if (text.empty() || text[0] == '+' || text[0] == '-') return std::nullopt;
    const auto [stop, error] = std::from_chars(text.data(), end, id, base);
    // The number is parsed in 64 bits so that one too large for a window id can be seen and
    // refused rather than cut: "0x1A" gives 26, while 0 and 0x100000000 give nothing.
    if (error != std::errc() || stop != end || id == 0 || id > 0xFFFFFFFFu) return std::nullopt;
    return static_cast<unsigned long>(id);
}

// Arguments are handled from left to right on one Options, so where two options write the same
// field the later one usually stands. OptionError ends the parse at once and no partial result is
// returned.
Options ParseOptions(const std::vector<std::string>& args) {
    Options options;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        std::string_view name = arg;
        // The double dash must be tested first; otherwise "--planes" would lose one dash and be
        // looked up as "-planes".
        if (name.starts_with("--")) {
            name.remove_prefix(2);
        } else if (name.starts_with("-")) {
            name.remove_prefix(1);
        } else {
            throw OptionError(arg, "unexpected argument " + vz::QuotedText(arg));
        }
        // A lone "-" or "--" leaves an empty name and is reported as unknown.
        const auto found = name.empty() ? std::nullopt : FindRule(name);
        if (!found) throw OptionError(arg, "unknown option " + vz::QuotedText(arg));
        const Rule& rule = *found->first;
        std::string value;
        // The next argument is taken as the value even if it looks like an option: in "--planes
        // --fps" the text --fps becomes a bad number and the frame rate stays off.
        if (!rule.Value.empty()) {
            if (i + 1 >= args.size()) throw OptionError(arg, "option " + arg + " needs a value");
            value = args[++i];
        }
        rule.Apply(options, Arg{arg, value, found->second});
    }
    return options;
}

// The environment's window is used only when the command line asked for neither a window id nor an
// own window. Null stands for an unset variable; one that is set but holds no valid id throws.
Options ChooseWindow(Options options, const char* screensaverWindow) {
    if (options.Where == Target::WindowId || options.OwnWindowAsked ||
        screensaverWindow == nullptr) {
        return options;
    }
    const auto id = ParseWindowId(screensaverWindow);
    if (!id) {
        throw NotAWindowId("XSCREENSAVER_WINDOW", screensaverWindow);
    }
    options.Where = Target::WindowId;
    options.WindowId = *id;
    // Set here and not by --window-id, so that a window named by the environment can be told from
    // one named by the user.
    options.DaemonWindow = true;
    return options;
}

settings::SaverSettings ApplyOverrides(settings::SaverSettings merged,
                                       const std::vector<SettingOverride>& overrides) {
    // A reference to the parameter: GCC 12 will not apply a member pointer to a by-value
    // parameter captured by a generic lambda inside decltype.
    settings::SaverSettings& target = merged;
    // Later entries overwrite earlier ones, so the last option given for a setting wins.
    for (const SettingOverride& o : overrides) {
        const settings::SettingRow& row = settings::FindSetting(o.Name);
        std::visit(
            [&](auto member) {
                using Field = std::remove_cvref_t<decltype(target.*member)>;
                // visit supplies the pointer type of the row's member, and get must find exactly
                // that type in the override. If a rule stored an int32_t for a bool setting, get
                // would throw.
                target.*member = std::get<Field>(o.Value);
            },
            row.Member);
    }
    return merged;
}

// True as well when the option's value was bad, since the default was then recorded as an
// override.
bool Overrides(const Options& options, std::string_view name) {
    for (const SettingOverride& o : options.Overrides) {
        if (settings::SameName(o.Name, name)) return true;
    }
    return false;
}

// Names where a picture's path came from, for messages. It works backwards from the path by
// comparing it with the four settings; if two hold the same path, the earlier in kSources is
// named.
std::string PictureSource(const Options& options, const settings::SaverSettings& settings,
                          const std::string& path) {
    struct Source {
        std::string_view Setting, Option;
        std::string settings::SaverSettings::*Member;
    };
    static const Source kSources[] = {
        {"LBitmap", "--picture", &settings::SaverSettings::LBitmap},
        {"LKumo", "--cloud-sheet", &settings::SaverSettings::LKumo},
        {"LWood", "--tree-sheet", &settings::SaverSettings::LWood},
        {"LBplane", "--big-plane-sheet", &settings::SaverSettings::LBplane},
    };
    for (const Source& source : kSources) {
        if (settings.*source.Member != path) continue;
        if (Overrides(options, source.Setting)) {
            return std::string(source.Option) + " " + vz::QuotedPath(path);
        }
        return std::string(source.Setting) + " " + vz::QuotedPath(path) + " of the settings file";
    }
    // Reached when none of the four settings holds this path.
    return "the picture " + vz::QuotedPath(path);
}

// Built once, before main. The static string owns the characters the pointer refers to for the
// rest of the run. Static initialisers in other source files must not rely on it, as their order
// against this one is not fixed.
const char* const kUsage = [] {
    static const std::string text = Usage();
    return text.c_str();
}();

}  // namespace desktop
