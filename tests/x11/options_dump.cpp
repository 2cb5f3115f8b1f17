// The program's option parsing, for tests of the settings program's command lines: prints what
// the arguments set over the settings the program reads as it does (the settings file, none
// under XSCREENSAVER_WINDOW), one "name=value" a line (the warnings and what the reading of the
// file said last), or the error and exit code 1.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <type_traits>
#include <vector>

#include "desktop/options.h"
#include "desktop/settings_file.h"
#include "settings/settings_table.h"

int main(int argc, char** argv) {
    desktop::Options o;
    try {
        o = desktop::ChooseWindow(
            desktop::ParseOptions(std::vector<std::string>(argv + 1, argv + argc)),
            std::getenv("XSCREENSAVER_WINDOW"));
    } catch (const desktop::OptionError& e) {
        std::printf("error=%s\n", e.what());
        return 1;
    }
    std::vector<std::string> said;
    const desktop::LoadedSettings file = desktop::LoadSettingsFile(
        desktop::RunSettingsFile(std::getenv("XSCREENSAVER_WINDOW"), std::getenv("XDG_CONFIG_HOME"),
                                 std::getenv("HOME")),
        [&said](const std::string& line) { said.push_back(line); });
    const settings::SaverSettings s = desktop::ApplyOverrides(file.Settings, o.Overrides);
    for (const settings::SettingRow& row : settings::SettingsTable()) {
        std::visit(
            [&](auto member) {
                if constexpr (std::is_same_v<std::remove_cvref_t<decltype(s.*member)>,
                                             std::string>) {
                    std::printf("%.*s=%s\n", int(row.Name.size()), row.Name.data(),
                                (s.*member).c_str());
                } else {
                    std::printf("%.*s=%lld\n", int(row.Name.size()), row.Name.data(),
                                static_cast<long long>(s.*member));
                }
            },
            row.Member);
    }
    std::printf("scale=%d\n", s.Scale);
    std::printf("where=%d\nwindow=%lu\ndisplay=%s\nsize=%dx%d\n", static_cast<int>(o.Where),
                o.WindowId, o.Display.c_str(), o.Width, o.Height);
    if (o.Position) {
        std::printf("position=%c%d%c%d\n", o.Position->FromRight ? '-' : '+', o.Position->X,
                    o.Position->FromBottom ? '-' : '+', o.Position->Y);
    }
    std::printf("delay=%lld\nfps=%d\nseed=%lld\nframes=%d\nhelp=%d\n",
                static_cast<long long>(o.DelayMicroseconds), o.Fps ? 1 : 0,
                o.Seed ? static_cast<long long>(*o.Seed) : -1LL, o.Frames, o.Help ? 1 : 0);
    for (const std::string& warning : o.Warnings) std::printf("warning=%s\n", warning.c_str());
    for (const std::string& line : said) std::printf("said=%s\n", line.c_str());
    return 0;
}
