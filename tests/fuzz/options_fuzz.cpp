// Any bytes as the native program's command line (arguments split at NUL bytes; a first
// argument starting with '=' stands for XSCREENSAVER_WINDOW): parsed, the window chosen and the
// overrides applied to the defaults. A refusal says what is wrong; an accepted line keeps
// every value in its range, and tells each value it replaced in one short line; a run on the
// daemon's window reads no settings file; the file names of the display's locks, made from
// the display's name, stay plain names in their folder. Every message, and every argument quoted as
// a message quotes it, stays one line within its bound.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/quoted_text.h"
#include "desktop/display_locks.h"
#include "desktop/options.h"
#include "desktop/runtime_lock.h"
#include "desktop/settings_file.h"
#include "fuzz_check.h"
#include "message_check.h"

namespace {

std::vector<std::string> Arguments(std::string_view input) {
    std::vector<std::string> arguments;
    size_t start = 0;
    while (start <= input.size()) {
        const size_t end = std::min(input.find('\0', start), input.size());
        arguments.emplace_back(input.substr(start, end - start));
        start = end + 1;
    }
    return arguments;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> arguments =
        Arguments(std::string_view(reinterpret_cast<const char*>(data), size));
    for (const std::string& argument : arguments) {
        for (const std::string& quoted : {vz::QuotedText(argument), vz::QuotedPath(argument)}) {
            CheckMessageLine(quoted, vz::QuotedBytesBound());
        }
    }
    std::string screensaverWindow;
    const bool windowGiven = !arguments.empty() && arguments.front().starts_with('=');
    if (windowGiven) {
        screensaverWindow = arguments.front().substr(1);
        arguments.erase(arguments.begin());
    }
    try {
        const desktop::Options options = desktop::ChooseWindow(
            desktop::ParseOptions(arguments), windowGiven ? screensaverWindow.c_str() : nullptr);
        VZ_FUZZ_CHECK(options.Width > 0 && options.Height > 0);
        VZ_FUZZ_CHECK(options.Width <= 16384 && options.Height <= 16384);
        VZ_FUZZ_CHECK(!options.Position ||
                      (options.Position->X >= 0 && options.Position->Y >= 0 &&
                       options.Position->X <= 32767 && options.Position->Y <= 32767));
        VZ_FUZZ_CHECK(options.DelayMicroseconds >= 0 && options.DelayMicroseconds <= 10'000'000);
        VZ_FUZZ_CHECK(options.Frames >= 0);
        VZ_FUZZ_CHECK(options.Where != desktop::Target::WindowId || options.WindowId != 0);
        VZ_FUZZ_CHECK(!options.IdleSeconds ||
                      (*options.IdleSeconds >= 1 && *options.IdleSeconds <= 86400));
        // The display's name as the command line gives it, and as an environment might.
        for (const char* display : {static_cast<const char*>(nullptr), options.Display.c_str()}) {
            const auto session = desktop::SessionLockName(options, display, display);
            for (const std::string& lock :
                 {session.value_or(""), desktop::MusicLockName(options, display, display)}) {
                const std::string file = desktop::RuntimeLockFileName(lock);
                VZ_FUZZ_CHECK(file.size() < 255 &&
                              file.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOP"
                                                     "QRSTUVWXYZ0123456789.-_") ==
                                  std::string::npos);
            }
        }
        const bool onDaemonsWindow = windowGiven && options.Where == desktop::Target::WindowId &&
                                     desktop::ParseWindowId(screensaverWindow) == options.WindowId;
        const auto file = desktop::RunSettingsFile(
            windowGiven ? screensaverWindow.c_str() : nullptr, "/config", "/home");
        VZ_FUZZ_CHECK(!onDaemonsWindow || file.empty());
        VZ_FUZZ_CHECK(windowGiven || file == "/config/vedadazeraz/settings.ini");
        for (const std::string& warning : options.Warnings) CheckMessageLine(warning);
        settings::SaverSettings defaults;
        defaults.PNum = 20;
        defaults.KNum = 5;
        defaults.WNum = 40;
        const settings::SaverSettings s = desktop::ApplyOverrides(defaults, options.Overrides);
        VZ_FUZZ_CHECK(s.PNum >= 1 && s.PNum <= 30);
        VZ_FUZZ_CHECK(s.KNum >= 1 && s.KNum <= 30);
        VZ_FUZZ_CHECK(s.WNum >= 1 && s.WNum <= 100);
        VZ_FUZZ_CHECK(s.BSpeed >= 0 && s.BSpeed <= 20);
        VZ_FUZZ_CHECK(s.LBack <= 0x00FFFFFF);
    } catch (const desktop::OptionError& e) {
        CheckMessageLine(e.what());
    }
    return 0;
}
