// The program shell over a display system of the test's own: outputs of different sizes, one
// added and one taken away while the frames run, each with a scene of its own at its own size,
// and the display's own reason to end.
#include "desktop/program_shell.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "settings/settings_table.h"

namespace {

// What happened to each output, by name, after the shell has let it go.
struct Record {
    std::map<std::string, int> Frames, Refreshes;
    std::map<std::string, bool> ShownBeforeCanvas, FilledWithLBack;
    std::vector<std::string> Gone;
};

class FakeOutput final : public desktop::Output {
public:
    FakeOutput(std::string name, int32_t width, int32_t height, Record& record)
        : name_(std::move(name)), width_(width), height_(height), record_(record) {}
    ~FakeOutput() override { record_.Gone.push_back(name_); }

    desktop::OutputFormat Format() const override {
        return {width_, height_, gfx::PixelOrder::Bgr};
    }
    desktop::DesktopGround TakeDesktop() override { return {}; }
    void Show(gfx::Color) override { shown_ = true; }
    std::unique_ptr<gfx::MemoryCanvas> MakeFrameCanvas() override {
        record_.ShownBeforeCanvas[name_] = shown_;
        auto canvas = std::make_unique<gfx::MemoryCanvas>(width_, height_);
        canvas_ = canvas.get();
        return canvas;
    }
    void ShowOverlay(std::string_view) override {}
    void StepAndPresent(scene::FrameDamage& damage) override {
        damage.Step();
        ++record_.Frames[name_];
        const gfx::Color fill = settings::DefaultSettings().LBack;
        int32_t ground = 0;
        for (int32_t y = 0; y < height_; ++y) {
            for (int32_t x = 0; x < width_; ++x) ground += canvas_->Pixel(x, y) == fill;
        }
        record_.FilledWithLBack[name_] = ground > width_ * height_ / 10;
    }
    void RefreshHeldFrame() override { ++record_.Refreshes[name_]; }

private:
    std::string name_;
    int32_t width_, height_;
    Record& record_;
    bool shown_ = false;
    gfx::MemoryCanvas* canvas_ = nullptr;
};

// Two outputs at the start; a third comes at the third wake-up, the second goes at the fifth;
// once every output there is holds its last frame, the display ends with a line of its own.
class FakeDisplay final : public desktop::DisplaySystem {
public:
    FakeDisplay(Record& record, int32_t frames) : record_(record), frames_(frames) {
        if (pipe(ready_) != 0 || write(ready_[1], "", 1) != 1) std::abort();
    }
    ~FakeDisplay() override {
        close(ready_[0]);
        close(ready_[1]);
    }

    void AddOutputs(desktop::OutputSink& sink) override {
        Give(sink, "left", 320, 200);
        Give(sink, "right", 200, 100);
    }
    int Descriptor() const override { return ready_[0]; }  // always readable: no wait
    bool PrepareWait() override { return false; }
    void Dispatch(bool, desktop::OutputSink& sink) override {
        ++wakeUps_;
        if (wakeUps_ == 3) Give(sink, "later", 100, 80);
        if (wakeUps_ == 5) sink.Remove(*outputs_.at("right"));
    }
    std::optional<desktop::DisplayEnding> Ending() override {
        if (wakeUps_ < 5) return std::nullopt;
        for (const char* name : {"left", "later"}) {
            if (record_.Frames[name] < frames_ || record_.Refreshes[name] == 0) return std::nullopt;
        }
        return desktop::DisplayEnding{3, "the compositor went away"};
    }

private:
    void Give(desktop::OutputSink& sink, const char* name, int32_t width, int32_t height) {
        auto output = std::make_unique<FakeOutput>(name, width, height, record_);
        outputs_[name] = output.get();
        sink.Add(std::move(output));
    }

    Record& record_;
    int32_t frames_;
    int ready_[2] = {-1, -1};
    int wakeUps_ = 0;
    std::map<std::string, FakeOutput*> outputs_;
};

TEST(ProgramShell, EveryOutputComingOrGoingHasASceneOfItsOwnUntilTheDisplayEnds) {
    const std::filesystem::path home =
        std::filesystem::temp_directory_path() / ("vz-shell-" + std::to_string(getpid()));
    std::filesystem::create_directories(home);
    // The user lets the desktop be shown, so that each output is asked for it.
    std::ofstream(home / ".xscreensaver") << "grabDesktopImages: True\n";
    setenv("HOME", home.c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XSCREENSAVER_WINDOW");

    Record record;
    const char* args[] = {"vedadazeraz", "--frames", "3", "--delay", "0", "--seed", "1"};
    testing::internal::CaptureStderr();
    const int code = desktop::RunProgram(
        std::size(args), const_cast<char**>(args),
        [&](const desktop::Options&) { return std::make_unique<FakeDisplay>(record, 3); });
    const std::string said = testing::internal::GetCapturedStderr();
    std::filesystem::remove_all(home);

    EXPECT_EQ(code, 3);
    // The default ground is the desktop, which none of them has: said once for all three.
    EXPECT_EQ(said,
              "vedadazeraz: no snapshot of the desktop to be had; the ground is filled with its "
              "colour\nvedadazeraz: the compositor went away\n");
    for (const char* name : {"left", "right", "later"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(record.ShownBeforeCanvas[name]);
        EXPECT_TRUE(record.FilledWithLBack[name]);
    }
    EXPECT_EQ(record.Frames["left"], 3);
    EXPECT_EQ(record.Frames["later"], 3);
    EXPECT_LE(record.Frames["right"], 3);
    // The output taken away went at once; the others with the end.
    ASSERT_EQ(record.Gone.size(), 3u);
    EXPECT_EQ(record.Gone[0], "right");
}

struct PrivacyCase {
    const char* Name;
    const char* ScreensaverWindow;  // none: not under the daemon
    std::string Said;
};

// The user's preferences keep the desktop private: the ground is the fill colour everywhere,
// told only where that is no choice of the daemon's user.
TEST(ProgramShell, APrivateDesktopIsToldOnlyAwayFromTheDaemon) {
    const PrivacyCase cases[] = {
        {"OwnWindow", nullptr,
         "vedadazeraz: XScreenSaver's grabDesktopImages preference keeps the desktop "
         "private; the ground is filled with its colour\n"
         "vedadazeraz: the compositor went away\n"},
        {"DaemonsWindow", "0x400008", "vedadazeraz: the compositor went away\n"},
    };
    const std::filesystem::path home =
        std::filesystem::temp_directory_path() / ("vz-shell-private-" + std::to_string(getpid()));
    std::filesystem::create_directories(home);
    std::ofstream(home / ".xscreensaver") << "grabDesktopImages: False\n";
    setenv("HOME", home.c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    for (const PrivacyCase& c : cases) {
        SCOPED_TRACE(c.Name);
        if (c.ScreensaverWindow == nullptr) {
            unsetenv("XSCREENSAVER_WINDOW");
        } else {
            setenv("XSCREENSAVER_WINDOW", c.ScreensaverWindow, 1);
        }
        Record record;
        const char* args[] = {"vedadazeraz", "--root", "--frames", "3", "--delay", "0"};
        testing::internal::CaptureStderr();
        const int code = desktop::RunProgram(
            std::size(args), const_cast<char**>(args),
            [&](const desktop::Options&) { return std::make_unique<FakeDisplay>(record, 3); });
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.Said);
        EXPECT_EQ(code, 3);
        for (const char* name : {"left", "later"}) EXPECT_TRUE(record.FilledWithLBack[name]);
    }
    unsetenv("XSCREENSAVER_WINDOW");
    std::filesystem::remove_all(home);
}

}  // namespace
