/*
 * Turns the command line into a RenderOptions, starting from the default settings and reading the
 * arguments once from left to right. Numbers and sizes are checked as they are met, and the first
 * bad one ends the parse with an exception. A settings file is read at its place in the line,
 * while single settings are collected and applied after the loop, so they win over the file
 * wherever they stand.
 */
#include "render_options.h"

#include <charconv>
#include <limits>

#include "base/exception.h"
#include "gfx/bitmap_file.h"
#include "settings/file_backend.h"
#include "settings/memory_backend.h"
#include "settings/settings_store.h"
#include "settings/settings_table.h"

namespace frame_renderer {
namespace {

// The whole text must be the number: from_chars skips no blanks and takes no plus sign, and the
// test on its end pointer refuses "12px". Empty text and values too big for Number come back as an
// error code. Both min and max are allowed values.
template <typename Number>
Number ParseNumber(const std::string& text, const std::string& option, Number min,
                   Number max = std::numeric_limits<Number>::max()) {
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < min || value > max) {
        throw vz::Exception("Bad value \"" + text + "\" for " + option);
    }
    return value;
}

// Splits at the first x, so "800x600" gives 800 and 600, while "800x600x2" fails on "600x2" and
// "x600" on its empty width.
void ParseSize(const std::string& text, RenderOptions& options) {
    const size_t x = text.find('x');
    if (x == std::string::npos) throw vz::Exception("Bad size \"" + text + "\", want WxH");
    // No larger than the largest picture, so that a mistyped size is refused, not allocated.
    options.Width = ParseNumber<int32_t>(text.substr(0, x), "--size", 1, gfx::kMaxPictureSide);
    options.Height = ParseNumber<int32_t>(text.substr(x + 1), "--size", 1, gfx::kMaxPictureSide);
}

void ReadSettingsFile(const std::string& path, settings::SaverSettings& out) {
    settings::FileBackend backend(path);
    settings::SettingsStore store(backend);
    // Replaces the settings as a whole, so of two files the later one counts.
    out = settings::ReadAllSettings(store);
}

// One setting from its stored text, converted exactly as the store converts it.
void ApplySetting(const std::string& assignment, settings::SaverSettings& out) {
    // Only the first equals sign splits, so "Name=a=b" sets Name to "a=b", and "Name=" sets an
    // empty text.
    const size_t equals = assignment.find('=');
    if (equals == std::string::npos) {
        throw vz::Exception("Bad setting \"" + assignment + "\", want Name=text");
    }
    const settings::SettingRow& row = settings::FindSetting(assignment.substr(0, equals));
    // A throwaway store holding just this one value, under the key and section that ReadSetting
    // looks in; the other fields of out keep what they had.
    settings::MemoryBackend backend;
    backend.Put(std::string(settings::kStoreKey) + "\\" + settings::kSection, std::string(row.Name),
                settings::ValueType::Text, assignment.substr(equals + 1));
    settings::SettingsStore store(backend);
    settings::ReadSetting(store, row, out);
}

}  // namespace

// A const at namespace scope is private to its file by default; the extern declaration in the
// included header is what lets main.cpp link to it.
const char* const kRenderUsage =
    "usage: render_frames [options]\n"
    "  --size WxH          screen size, at most 16384 a side (1024x768)\n"
    "  --clock SECONDS     the clock's whole seconds at set-up (1700000000)\n"
    "  --frames N          frame steps to run (10)\n"
    "  --every K           write every K-th frame, and always the last (1)\n"
    "  --out DIR           where frame_NNNN.png go (.)\n"
    "  --format png|rgb    frames as PNG files, or as bare R, G, B bytes in frame_NNNN.rgb (png)\n"
    "  --resources DIR     folder of the built-in .bmp pictures\n"
    "  --settings FILE     settings in the store's text form ([VedadaZeraz] Name=text)\n"
    "  --set Name=text     one setting, after the file; may repeat\n"
    "The desktop background is a synthetic gradient, since there is no screen to snapshot.\n";

RenderOptions ParseRenderOptions(const std::vector<std::string>& args) {
    RenderOptions options;
    options.Settings = settings::DefaultSettings();
    std::vector<std::string> assignments;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& option = args[i];
        // Takes no value and does not end the parse, so a bad option after it still throws.
        if (option == "--help" || option == "-h") {
            options.Help = true;
            continue;
        }
        if (i + 1 >= args.size()) throw vz::Exception("Unknown option or missing value: " + option);
        // Takes the next argument whatever it looks like: "--out --help" names a folder called
        // --help.
        const std::string& value = args[++i];
        if (option == "--size") {
            ParseSize(value, options);
        } else if (option == "--clock") {
            options.ClockSeconds = ParseNumber<int64_t>(value, option, 0);
        } else if (option == "--frames") {
            options.Frames = ParseNumber<int32_t>(value, option, 0);
        } else if (option == "--every") {
            // At least 1, because the frame loop divides by it.
            options.Every = ParseNumber<int32_t>(value, option, 1);
        } else if (option == "--out") {
            options.OutputDir = value;
        } else if (option == "--format") {
            if (value != "png" && value != "rgb") {
                throw vz::Exception("--format is png or rgb, not " + value);
            }
            options.Format = value == "png" ? FrameFormat::Png : FrameFormat::Rgb;
        } else if (option == "--resources") {
            options.ResourcesDir = value;
        } else if (option == "--settings") {
            ReadSettingsFile(value, options.Settings);
        } else if (option == "--set") {
            assignments.push_back(value);
        } else {
            throw vz::Exception("Unknown option: " + option);
        }
    }
    for (const std::string& assignment : assignments) ApplySetting(assignment, options.Settings);
    return options;
}

}  // namespace frame_renderer
