/*
 * Checks how command-line words become render options. One test layers three sources of settings
 * and reads the merged result; the other passes argument lists that must each end in a
 * vz::Exception. A temporary file stands in for the user's settings file.
 */
#include "render_options.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "base/exception.h"

namespace frame_renderer {
namespace {

TEST(RenderOptions, SettingsComeFromDefaultsThenTheFileThenEachSet) {
    const auto path = std::filesystem::temp_directory_path() /
                      ("scene_render_settings-" + std::to_string(::getpid()) + ".txt");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the parser opens it. PNum is given here and again by --set, to show which wins.
    std::ofstream(path) << "[VedadaZeraz]\nPNum=7\nKNum=5\nLBack=$FF\nKumo=0\n";
    const RenderOptions options =
        ParseRenderOptions({"--size", "800x600", "--clock", "42", "--frames", "3", "--settings",
                            path.string(), "--set", "PNum=12", "--set", "lwood=/tmp/t.bmp"});
    // The parser has read the file by now, so the checks below need only the parsed values.
    std::filesystem::remove(path);
    EXPECT_EQ(options.Width, 800);
    EXPECT_EQ(options.Height, 600);
    EXPECT_EQ(options.ClockSeconds, 42);
    EXPECT_EQ(options.Frames, 3);
    EXPECT_EQ(options.Settings.PNum, 12);
    EXPECT_EQ(options.Settings.KNum, 5);
    // $FF in the file is read as hexadecimal.
    EXPECT_EQ(options.Settings.LBack, 0xFFu);
    EXPECT_FALSE(options.Settings.Kumo);
    // Given as "lwood", so --set matches names without regard to case.
    EXPECT_EQ(options.Settings.LWood, "/tmp/t.bmp");
    EXPECT_EQ(options.Format, FrameFormat::Png);
    EXPECT_EQ(ParseRenderOptions({"--format", "rgb"}).Format, FrameFormat::Rgb);
}

TEST(RenderOptions, RefusesWhatItCannotUse) {
    // The last list ends where a value should follow.
    for (const auto& args : std::vector<std::vector<std::string>>{{"--size", "0x600"},
                                                                  {"--size", "800"},
                                                                  {"--size", "16385x600"},
                                                                  {"--size", "800x99999"},
                                                                  {"--frames", "-1"},
                                                                  {"--every", "0"},
                                                                  {"--format", "jpeg"},
                                                                  {"--set", "NoSuchSetting=1"},
                                                                  {"--set", "PNum"},
                                                                  {"--bogus", "1"},
                                                                  {"--frames"}}) {
        EXPECT_THROW(ParseRenderOptions(args), vz::Exception) << args[0];
    }
}

}  // namespace
}  // namespace frame_renderer
