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
#include <optional>
#include <string>
#include <vector>

#include "base/exception.h"
#include "settings/settings_table.h"

namespace {

// What happened to each output, by name, after the shell has let it go.
struct Record {
    // Looked up with operator[], so a name not seen yet counts as zero frames and zero refreshes.
    // The displays' Ending checks lean on this while an output is still to come.
    std::map<std::string, int> Frames, Refreshes;
    std::map<std::string, bool> ShownBeforeCanvas, FilledWithLBack;
    // Overwritten at every frame, so after a run it holds the hash of the last one. Hashes of
    // outputs of the same size can be compared between runs.
    std::map<std::string, uint64_t> LastFrame;  // a hash of its pixels
    // Names in the order the outputs were destroyed, which lets a test tell who went first.
    std::vector<std::string> Gone;
};

// An output that takes every frame whole, as the memory canvas composes it.
class FakeOutput final : public desktop::Output, private scene::FrameTarget {
public:
    // The record is held by reference and written to even from the destructor, so it has to
    // outlive the output. The tests declare it before they call RunProgram.
    FakeOutput(std::string name, int32_t width, int32_t height, Record& record,
               std::optional<int32_t> number = std::nullopt)
        : name_(std::move(name)),
          width_(width),
          height_(height),
          record_(record),
          number_(number) {}
    ~FakeOutput() override { record_.Gone.push_back(name_); }

    // The optional number goes out with the size. Left empty, the output has no number of its own,
    // and the seed test then expects its place among the outputs to count.
    desktop::OutputFormat Format() const override {
        return {width_, height_, gfx::PixelOrder::Bgr, number_};
    }
    desktop::DesktopGround TakeDesktop() override { return {}; }
    void Show(gfx::Color) override { shown_ = true; }
    // Notes whether Show had been called by now, so a test can check that the output was shown
    // before its canvas was asked for. The caller owns the canvas; only a raw pointer stays here,
    // and StepAndPresent reads pixels through it, so the canvas must still be alive at each frame.
    std::unique_ptr<gfx::MemoryCanvas> MakeFrameCanvas() override {
        record_.ShownBeforeCanvas[name_] = shown_;
        auto canvas = std::make_unique<gfx::MemoryCanvas>(width_, height_);
        canvas_ = canvas.get();
        return canvas;
    }
    void StepAndPresent(scene::FrameSequence& sequence) override {
        // The step comes first because the pixels read below have to be those of this frame. The
        // output passes itself as the frame target, whose Put does nothing: the frame is read
        // straight from the canvas.
        sequence.Step(*this, 0);
        ++record_.Frames[name_];
        const gfx::Color fill = settings::DefaultSettings().LBack;
        int32_t ground = 0;
        uint64_t hash = 14695981039346656037u;
        for (int32_t y = 0; y < height_; ++y) {
            for (int32_t x = 0; x < width_; ++x) {
                // The comparison adds one for each pixel that has exactly the default LBack
                // colour.
                ground += canvas_->Pixel(x, y) == fill;
                // Mixing by xor and then multiplying makes the result depend on the order of the
                // pixels as well as on their values. The arithmetic is unsigned, so overflow just
                // wraps.
                hash = (hash ^ canvas_->Pixel(x, y)) * 1099511628211u;
            }
        }
        record_.LastFrame[name_] = hash;
        // More than a tenth of the pixels must have the fill colour, which leaves the scene free
        // to cover the rest. On the 320 by 200 output that is more than 6400 of 64000 pixels, on
        // the 100 by 80 one more than 800 of 8000. The last frame decides, as each one overwrites
        // the answer.
        record_.FilledWithLBack[name_] = ground > width_ * height_ / 10;
    }
    // Counted because FakeDisplay takes a refresh of the held frame as the sign that an output has
    // come to its last one.
    void RefreshHeldFrame(scene::FrameSequence&) override { ++record_.Refreshes[name_]; }

private:
    bool ScrollShown(int32_t) override { return false; }
    int32_t PixelScale() const override { return 1; }
    scene::OutputPixels Pixels() override { return {}; }
    void Put(std::span<const gfx::Rect>, bool, const scene::FrameFigures&) override {}

    std::string name_;
    int32_t width_, height_;
    Record& record_;
    std::optional<int32_t> number_;
    bool shown_ = false;
    gfx::MemoryCanvas* canvas_ = nullptr;
};

// Two outputs at the start; a third comes at the third wake-up, the second goes at the fifth;
// once every output there is holds its last frame, the display ends with a line of its own.
class FakeDisplay final : public desktop::DisplaySystem {
public:
    // One byte goes into the pipe and is never read, so the read end stays readable and a poll on
    // it returns at once. That drives the wake-ups without a real display. A failed setup aborts,
    // since the run would have nothing to wake it.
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
    // Wake-ups are the only clock of this script, so outputs come and go at fixed points whatever
    // the machine's speed. The removal needs AddOutputs to have run before, as at() throws for an
    // unknown name. The pointer kept for "right" is not used again after it.
    void Dispatch(bool, desktop::OutputSink& sink) override {
        ++wakeUps_;
        if (wakeUps_ == 3) Give(sink, "later", 100, 80);
        if (wakeUps_ == 5) sink.Remove(*outputs_.at("right"));
    }
    // Until the fifth wake-up there is no ending, so "right" has been taken away by then and need
    // not be waited for. After that both "left" and "later" must have frames_ frames and at least
    // one refresh: with frames_ at 3, an output with three frames and no refresh still keeps the
    // display going. The 3 in the ending is what the tests expect back as the exit code, and the
    // text as the last line told.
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
        // The plain pointer is taken before the move, which leaves the local one empty. Dispatch
        // needs it to name the output it removes.
        outputs_[name] = output.get();
        sink.Add(std::move(output));
    }

    Record& record_;
    int32_t frames_;
    int ready_[2] = {-1, -1};
    int wakeUps_ = 0;
    std::map<std::string, FakeOutput*> outputs_;
};

// Outputs of one size, given at the start, until each has shown its frames.
class SameSizeDisplay final : public desktop::DisplaySystem {
public:
    SameSizeDisplay(Record& record,
                    std::vector<std::pair<std::string, std::optional<int32_t>>> outputs)
        : record_(record), outputs_(std::move(outputs)) {
        if (pipe(ready_) != 0 || write(ready_[1], "", 1) != 1) std::abort();
    }
    ~SameSizeDisplay() override {
        close(ready_[0]);
        close(ready_[1]);
    }
    // Each output gets the number listed with it, or none, and all are 160 by 120, so that their
    // frame hashes can be compared.
    void AddOutputs(desktop::OutputSink& sink) override {
        for (const auto& [name, number] : outputs_) {
            sink.Add(std::make_unique<FakeOutput>(name, 160, 120, record_, number));
        }
    }
    int Descriptor() const override { return ready_[0]; }
    bool PrepareWait() override { return false; }
    void Dispatch(bool, desktop::OutputSink&) override {}
    std::optional<desktop::DisplayEnding> Ending() override {
        for (const auto& output : outputs_) {
            // The 2 goes with the "--frames 2" of the runs that use this display. One output that
            // lags behind is enough to keep it going.
            if (record_.Frames[output.first] < 2) return std::nullopt;
        }
        // An ending with no code or text set; the seed test expects RunProgram to return 0 for it.
        return desktop::DisplayEnding{};
    }

private:
    Record& record_;
    std::vector<std::pair<std::string, std::optional<int32_t>>> outputs_;
    int ready_[2] = {-1, -1};
};

// A home of the test's own, where the user lets the desktop be shown.
class ProgramShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs running side by side out of each other's folder.
        // Tests in one process reuse the same path, which TearDown empties between them.
        home_ = std::filesystem::temp_directory_path() / ("vz-shell-" + std::to_string(getpid()));
        std::filesystem::create_directories(home_);
        // The temporary stream is closed at the end of the statement, so the preferences are on
        // disk before the shell can look for them.
        std::ofstream(home_ / ".xscreensaver") << "grabDesktopImages: True\n";
        setenv("HOME", home_.c_str(), 1);
        setenv("XDG_RUNTIME_DIR", home_.c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
        // Without this, a test run started under the screensaver daemon would inherit its window
        // and behave as the daemon's child.
        unsetenv("XSCREENSAVER_WINDOW");
    }
    void TearDown() override { std::filesystem::remove_all(home_); }
    std::filesystem::path home_;
};

TEST_F(ProgramShellTest, EachOutputSeedsFromTheClockPlusItsNumber) {
    // Each run has a record of its own, so no frame count carries over and meets the display's
    // ending too early. What is told on stderr is captured and dropped, as only the frames matter
    // here.
    const auto run = [](std::vector<std::pair<std::string, std::optional<int32_t>>> outputs) {
        Record record;
        const char* args[] = {"vedadazeraz", "--frames", "2", "--delay", "0", "--seed", "1"};
        testing::internal::CaptureStderr();
        const int code = desktop::RunProgram(
            std::size(args), const_cast<char**>(args), [&](const desktop::Options&) {
                return std::make_unique<SameSizeDisplay>(record, outputs);
            });
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(code, 0);
        return record.LastFrame;
    };
    // With the clock set to 1, "first" should be seeded with 1 + 0 = 1 and "second" with 1 + 1 =
    // 2. A lone output without a number should get 1 again, and a lone one numbered 1 should get
    // 2, like "second".
    auto two = run({{"first", std::nullopt}, {"second", std::nullopt}});
    auto alone = run({{"alone", std::nullopt}});
    auto daemonsSecond = run({{"monitor", 1}});
    auto reseeded = [](int64_t seed) {
        Record record;
        // Kept in a named string because args holds a pointer into it for the whole run.
        const std::string clock = std::to_string(seed);
        const char* args[] = {"vedadazeraz", "--frames", "2",          "--delay",
                              "0",           "--seed",   clock.c_str()};
        testing::internal::CaptureStderr();
        desktop::RunProgram(
            std::size(args), const_cast<char**>(args), [&](const desktop::Options&) {
                return std::make_unique<SameSizeDisplay>(
                    record, std::vector<std::pair<std::string, std::optional<int32_t>>>{
                                {"one", std::nullopt}});
            });
        testing::internal::GetCapturedStderr();
        return record.LastFrame["one"];
    };
    // Different hashes show that the two scenes are not copies of each other. The equalities below
    // then tie each to its seed: 1 for "first" and "alone", 2 for "second", "monitor" and the run
    // whose clock is 2.
    EXPECT_NE(two["first"], two["second"]);
    EXPECT_EQ(two["first"], alone["alone"]);
    EXPECT_EQ(two["second"], daemonsSecond["monitor"]);
    EXPECT_EQ(two["second"], reseeded(2));
}

TEST_F(ProgramShellTest, EveryOutputComingOrGoingHasASceneOfItsOwnUntilTheDisplayEnds) {
    Record record;
    const char* args[] = {"vedadazeraz", "--frames", "3", "--delay", "0", "--seed", "1"};
    testing::internal::CaptureStderr();
    const int code = desktop::RunProgram(
        std::size(args), const_cast<char**>(args),
        [&](const desktop::Options&) { return std::make_unique<FakeDisplay>(record, 3); });
    // Taken before any check, so that failure messages are not swallowed by the capture.
    const std::string said = testing::internal::GetCapturedStderr();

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
    // Only an upper bound, because "right" goes at the fifth wake-up and may not have had all its
    // frames by then.
    EXPECT_LE(record.Frames["right"], 3);
    // The output taken away went at once; the others with the end.
    ASSERT_EQ(record.Gone.size(), 3u);
    // The order of the other two is left open.
    EXPECT_EQ(record.Gone[0], "right");
}

struct PrivacyCase {
    const char* Name;
    const char* ScreensaverWindow;  // none: not under the daemon
    // The whole of what the run may tell, compared exactly, so an extra line fails as well as a
    // missing one.
    std::string Said;
};

// The user's preferences keep the desktop private: the ground is the fill colour everywhere,
// told only where that is no choice of the daemon's user.
TEST_F(ProgramShellTest, APrivateDesktopIsToldOnlyAwayFromTheDaemon) {
    const PrivacyCase cases[] = {
        {"OwnWindow", nullptr,
         "vedadazeraz: XScreenSaver's grabDesktopImages preference keeps the desktop "
         "private; the ground is filled with its colour\n"
         "vedadazeraz: the compositor went away\n"},
        {"DaemonsWindow", "0x400008", "vedadazeraz: the compositor went away\n"},
    };
    // Opening the stream truncates the file SetUp wrote, so only the refusal is left in it.
    std::ofstream(home_ / ".xscreensaver") << "grabDesktopImages: False\n";
    for (const PrivacyCase& c : cases) {
        SCOPED_TRACE(c.Name);
        if (c.ScreensaverWindow == nullptr) {
            // The environment lasts from one case to the next, so the variable has to be cleared
            // as well as set.
            unsetenv("XSCREENSAVER_WINDOW");
        } else {
            setenv("XSCREENSAVER_WINDOW", c.ScreensaverWindow, 1);
        }
        // A record shared by both cases would start the second with its frames already counted,
        // and the display would end before drawing them.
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
}

// The session as an idle watch of the test's own: idle after three looks, until the scene
// shown has had two frames (input then); after two scenes it goes away.
class ScriptedIdle final : public desktop::IdleWatch {
public:
    explicit ScriptedIdle(Record& record) : record_(record) {
        if (pipe(ready_) != 0 || write(ready_[1], "", 1) != 1) std::abort();
    }
    ~ScriptedIdle() override {
        close(ready_[0]);
        close(ready_[1]);
    }
    int Descriptor() const override { return ready_[0]; }
    // A wait of zero, so the shell looks again at once and the script moves on by looks, not by
    // time.
    std::optional<std::chrono::milliseconds> PrepareWait() override {
        return std::chrono::milliseconds(0);
    }
    // A trace of the first period: looks one and two leave the session busy, the third makes it
    // idle, and it stays so until "scene0" has two frames. The order of the two conditions
    // matters: looks_ is still 3 or more after the input, so a further look before Restart sets
    // idle_ again, and the second condition clears it in the same call.
    void Dispatch(bool) override {
        ++looks_;
        if (!idle_ && looks_ >= 3 && Restarts < 2) idle_ = true;
        const std::string shown = "scene" + std::to_string(Restarts);
        if (idle_ && record_.Frames[shown] >= 2) idle_ = false;
    }
    bool Idle() const override { return idle_; }
    // Moves on to the next scene's name and asks for three new looks before the session is idle
    // again. At the second restart Dispatch stops turning idle and Ending has its answer.
    void Restart() override {
        ++Restarts;
        looks_ = 0;
    }
    std::optional<desktop::DisplayEnding> Ending() override {
        if (Restarts < 2) return std::nullopt;
        return desktop::DisplayEnding{5, "the idle watch went away"};
    }
    // Public because the test builds the name of each scene's output from it, the same name that
    // Dispatch looks up in the record.
    int Restarts = 0;

private:
    Record& record_;
    int ready_[2] = {-1, -1};
    int looks_ = 0;
    bool idle_ = false;
};

// One output named after the scene's number, until the shell lets it go.
class SceneDisplay final : public desktop::DisplaySystem {
public:
    SceneDisplay(Record& record, std::string name) : record_(record), name_(std::move(name)) {
        if (pipe(ready_) != 0 || write(ready_[1], "", 1) != 1) std::abort();
    }
    ~SceneDisplay() override {
        close(ready_[0]);
        close(ready_[1]);
    }
    void AddOutputs(desktop::OutputSink& sink) override {
        sink.Add(std::make_unique<FakeOutput>(name_, 120, 80, record_));
    }
    int Descriptor() const override { return ready_[0]; }
    bool PrepareWait() override { return false; }
    void Dispatch(bool, desktop::OutputSink&) override {}
    // Never ends by itself, so a scene can go only when the shell takes the display away.
    std::optional<desktop::DisplayEnding> Ending() override { return std::nullopt; }

private:
    Record& record_;
    std::string name_;
    int ready_[2] = {-1, -1};
};

TEST_F(ProgramShellTest, IdleShowsAFreshSceneForEachIdlePeriodAndInputTakesItAway) {
    Record record;
    // Set when the watch is made and read when a display is, so the shell has to ask for the watch
    // first. The shell owns the watch; this pointer is used only during the run.
    ScriptedIdle* idle = nullptr;
    std::vector<bool> idleAtConnect;
    const char* args[] = {"vedadazeraz", "--idle", "1", "--delay", "0"};
    testing::internal::CaptureStderr();
    const int code = desktop::RunProgram(
        std::size(args), const_cast<char**>(args),
        [&](const desktop::Options&) {
            idleAtConnect.push_back(idle->Idle());
            return std::make_unique<SceneDisplay>(record, "scene" + std::to_string(idle->Restarts));
        },
        [&](const desktop::Options& options) {
            EXPECT_EQ(options.IdleSeconds, 1);
            auto watch = std::make_unique<ScriptedIdle>(record);
            idle = watch.get();
            return watch;
        });
    const std::string said = testing::internal::GetCapturedStderr();

    EXPECT_EQ(code, 5);
    // Searched for and not compared whole, so other lines the scenes may tell do no harm.
    EXPECT_NE(said.find("vedadazeraz: the idle watch went away\n"), std::string::npos) << said;
    // Two entries mean exactly two connections, and both were made while the session was idle.
    EXPECT_EQ(idleAtConnect, (std::vector<bool>{true, true}));
    // Each scene went at the input, before the next idle period began.
    EXPECT_EQ(record.Gone, (std::vector<std::string>{"scene0", "scene1"}));
    // Exactly two: the look after the second frame ends the idle period, and the scene must go
    // before it draws a third.
    EXPECT_EQ(record.Frames["scene0"], 2);
    EXPECT_EQ(record.Frames["scene1"], 2);
}

TEST_F(ProgramShellTest, IdleWithoutAWatchEndsWithOneLine) {
    const char* args[] = {"vedadazeraz", "--idle", "1"};
    testing::internal::CaptureStderr();
    const int code = desktop::RunProgram(
        std::size(args), const_cast<char**>(args),
        [&](const desktop::Options&) -> std::unique_ptr<desktop::DisplaySystem> {
            // Reached only if the shell connects too early. The null pointer after it just
            // satisfies the return type.
            ADD_FAILURE() << "no display is connected before the session is idle";
            return nullptr;
        },
        [](const desktop::Options&) -> std::unique_ptr<desktop::IdleWatch> {
            // The message should come out once behind the program's name, with 1 as the exit code,
            // and not escape from RunProgram.
            throw vz::Exception("no idle time to be had here");
        });
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "vedadazeraz: no idle time to be had here\n");
    EXPECT_EQ(code, 1);
}

}  // namespace
