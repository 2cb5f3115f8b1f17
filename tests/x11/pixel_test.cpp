// The real program on a private Xvfb, drawing into a window the test made: what the window shows
// is the memory canvas's frame for the same settings, seed and frame number, pixel for pixel.
// gtest and the settings before the X headers, whose macros None and Status would clash.
// clang-format off
#include <gtest/gtest.h>
#include "gfx/memory_canvas.h"
#include "scene/flight_scene.h"
#include "scene/memory_platform.h"
#include "settings/settings_table.h"
// clang-format on

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "allocations.h"
#include "x11/area_average.h"
#include "x11/presenter.h"
#include "x11/visual_format.h"
#include "xvfb_bench.h"

namespace x11 {
namespace {

using vz::testing::AllocationsDuring;

using namespace std::chrono_literals;
using settings::SaverSettings;
using testing::Program;
using testing::Xvfb;

constexpr int kScreenWidth = 640, kScreenHeight = 480;
constexpr int64_t kSeed = 1700000000;

// The frame the memory canvas shows after `frames` steps, shrunk (area-averaged) into a window
// of another size as the program does.
gfx::Image ExpectedFrame(const SaverSettings& settings, int frames, int width, int height) {
    scene::FlightScene flight(settings,
                              scene::MakeMemoryPlatform(kScreenWidth, kScreenHeight, kSeed),
                              scene::LoadPictureFolder(std::string(VZ_SOURCE_DIR) + "/resources"));
    flight.SetUp();
    for (int i = 0; i < frames; ++i) flight.Step();
    gfx::Image frame = dynamic_cast<gfx::MemoryCanvas&>(*flight.WorkBitmap).ToImage();
    if (width == frame.Width && height == frame.Height) return frame;
    gfx::Image small{width, height, std::vector<gfx::Color>(static_cast<size_t>(width) * height)};
    AreaAverage(frame.Width, frame.Height, width, height).Apply(frame.Pixels, small.Pixels);
    return small;
}

// The synthetic desktop of the memory platform, hung on the window as the daemon hangs its
// screenshot.
Pixmap HangScreenshot(Display* display, Window window) {
    const int screen = DefaultScreen(display);
    const Pixmap pixmap =
        XCreatePixmap(display, window, kScreenWidth, kScreenHeight, DefaultDepth(display, screen));
    XImage* image =
        XCreateImage(display, DefaultVisual(display, screen), DefaultDepth(display, screen),
                     ZPixmap, 0, nullptr, kScreenWidth, kScreenHeight, 32, 0);
    image->data =
        static_cast<char*>(std::malloc(static_cast<size_t>(image->bytes_per_line) * kScreenHeight));
    for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
            const gfx::Color c = scene::SyntheticDesktopColor(x, y, kScreenWidth, kScreenHeight);
            XPutPixel(image, x, y, gfx::SwapRedBlue(c));
        }
    }
    const GC gc = XCreateGC(display, pixmap, 0, nullptr);
    XPutImage(display, pixmap, gc, image, 0, 0, 0, 0, kScreenWidth, kScreenHeight);
    XFreeGC(display, gc);
    XDestroyImage(image);
    XChangeProperty(display, window, XInternAtom(display, "_SCREENSAVER_SCREENSHOT", False),
                    XA_PIXMAP, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&pixmap),
                    1);
    XSync(display, False);
    return pixmap;
}

class PixelTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testing::HaveXvfb()) {
            if (testing::MaySkipWithoutXvfb()) GTEST_SKIP() << "Xvfb is not installed";
            FAIL() << "Xvfb is not installed, and CI needs these tests";
        }
        xvfb_ = std::make_unique<Xvfb>(kScreenWidth, kScreenHeight);
        home_ = std::filesystem::temp_directory_path() /
                ("vz-x11-pixels-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(home_);
    }
    void TearDown() override {
        program_.reset();
        xvfb_.reset();
        if (!home_.empty()) std::filesystem::remove_all(home_);
    }

    Display* X() const { return xvfb_->Connection(); }

    void Start(Window window, std::vector<std::string> args) {
        args.insert(args.begin(), {"--window-id", std::to_string(window)});
        StartOnItsOwn(args);
    }

    void StartOnItsOwn(std::vector<std::string> args) {
        args.insert(args.begin(),
                    {VZ_X11_PROGRAM, "--seed", std::to_string(kSeed), "--delay", "0"});
        program_ = std::make_unique<Program>(
            args,
            std::vector<std::string>{"DISPLAY=" + xvfb_->Name(), "HOME=" + home_.string(),
                                     "PATH=/usr/bin:/bin"},
            home_ / "stderr.txt");
    }

    // Waits until the window shows the expected picture; on a time-out, says how it differs.
    void ExpectShows(Window window, const gfx::Image& expected) {
        gfx::Image seen;
        const bool shown = testing::WaitFor(
            [&] {
                seen = testing::Screenshot(X(), window);
                return testing::Difference(seen, expected).empty();
            },
            30s);
        EXPECT_TRUE(shown) << testing::Difference(seen, expected)
                           << "\nstderr: " << program_->Stderr();
    }

    void ExpectEndsOnSigterm() {
        ASSERT_TRUE(program_->Running()) << program_->Stderr();
        ::kill(program_->Pid(), SIGTERM);
        const auto status = program_->WaitForExit(60s);
        ASSERT_TRUE(status.has_value()) << "still running after SIGTERM";
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
    }

    std::unique_ptr<Xvfb> xvfb_;
    std::filesystem::path home_;
    std::unique_ptr<Program> program_;
};

struct FrameCase {
    const char* what;
    std::vector<std::string> args;
    std::function<void(SaverSettings&)> settings;  // from the defaults
    int width, height;
    bool screenshot;        // the window carries the daemon's screenshot of the desktop
    const char* stderrHas;  // a line the program must say, or nullptr for none at all
};

const FrameCase kFrameCases[] = {
    {"fill",
     {"--background", "fill", "--fill-color", "#3366cc"},
     [](SaverSettings& s) { s.Desktop = false, s.Fills = true, s.LBack = 0x00CC6633; },
     kScreenWidth,
     kScreenHeight,
     false,
     nullptr},
    {"built-in tile, every object at its maximum",
     {"--background", "picture", "--planes", "30", "--clouds", "30", "--trees", "100", "--speed",
      "20"},
     [](SaverSettings& s) {
         s.Desktop = false, s.Bitmap = true, s.PNum = 30, s.KNum = 30, s.WNum = 100;
         s.BSpeed = 20;
     },
     kScreenWidth,
     kScreenHeight,
     false,
     nullptr},
    {"tile from a picture file",
     {"--background", "picture", "--picture", VZ_FIXTURES_DIR "/bmp_7x3_rgb24.bmp",
      "--no-show-clouds"},
     [](SaverSettings& s) {
         s.Desktop = false, s.Bitmap = true, s.Kumo = false;
         s.LBitmap = VZ_FIXTURES_DIR "/bmp_7x3_rgb24.bmp";
     },
     kScreenWidth,
     kScreenHeight,
     false,
     nullptr},
    {"desktop from the daemon's screenshot",
     {"--background", "desktop"},
     [](SaverSettings&) {},
     kScreenWidth,
     kScreenHeight,
     true,
     nullptr},
    {"no screenshot: filled with the fill colour, told once",
     {},
     [](SaverSettings& s) { s.Desktop = false, s.Fills = true; },
     kScreenWidth,
     kScreenHeight,
     false,
     "no snapshot of the desktop"},
    {"small window: the monitor's frame shrunk",
     {"--background", "picture", "--speed", "9"},
     [](SaverSettings& s) { s.Desktop = false, s.Bitmap = true, s.BSpeed = 9; },
     200,
     150,
     false,
     nullptr},
    {"small window over the desktop", {}, [](SaverSettings&) {}, 213, 160, true, nullptr},
};

TEST_F(PixelTest, WindowShowsTheMemoryCanvasFrame) {
    for (const FrameCase& c : kFrameCases) {
        for (const int frames : {1, 2, 7}) {
            SCOPED_TRACE(std::string(c.what) + ", frame " + std::to_string(frames));
            const Window window = testing::MakeWindow(X(), c.width, c.height);
            const Pixmap shot = c.screenshot ? HangScreenshot(X(), window) : None;
            SaverSettings settings = settings::DefaultSettings();
            c.settings(settings);
            std::vector<std::string> args = c.args;
            args.insert(args.end(), {"--frames", std::to_string(frames)});
            Start(window, args);
            ExpectShows(window, ExpectedFrame(settings, frames, c.width, c.height));
            ExpectEndsOnSigterm();
            const std::string said = program_->Stderr();
            if (c.stderrHas == nullptr) {
                EXPECT_EQ(said, "");
            } else {
                EXPECT_NE(said.find(c.stderrHas), std::string::npos) << said;
                EXPECT_EQ(said.find('\n'), said.size() - 1) << said;
            }
            if (shot != None) XFreePixmap(X(), shot);
            XDestroyWindow(X(), window);
            XSync(X(), False);
        }
    }
}

TEST_F(PixelTest, ResizedWindowGetsTheFrameAtItsNewSize) {
    const Window window = testing::MakeWindow(X(), kScreenWidth, kScreenHeight);
    Start(window, {"--background", "fill", "--frames", "3"});
    SaverSettings settings = settings::DefaultSettings();
    settings.Desktop = false, settings.Fills = true;
    ExpectShows(window, ExpectedFrame(settings, 3, kScreenWidth, kScreenHeight));
    XResizeWindow(X(), window, 320, 200);
    XSync(X(), False);
    ExpectShows(window, ExpectedFrame(settings, 3, 320, 200));
    XResizeWindow(X(), window, kScreenWidth, kScreenHeight);
    XSync(X(), False);
    ExpectShows(window, ExpectedFrame(settings, 3, kScreenWidth, kScreenHeight));
    ExpectEndsOnSigterm();
    XDestroyWindow(X(), window);
}

TEST_F(PixelTest, DestroyedWindowEndsTheRunWithOneLine) {
    const Window window = testing::MakeWindow(X(), kScreenWidth, kScreenHeight);
    Start(window, {"--background", "fill"});
    SaverSettings settings = settings::DefaultSettings();
    settings.Desktop = false, settings.Fills = true;
    // Running frames: wait for the first to be on screen, then take the window away.
    ASSERT_TRUE(testing::WaitFor(
        [&] {
            const gfx::Image seen = testing::Screenshot(X(), window);
            return std::ranges::count(seen.Pixels, settings.LBack) > 0;
        },
        30s))
        << program_->Stderr();
    XDestroyWindow(X(), window);
    XSync(X(), False);
    const auto status = program_->WaitForExit(60s);
    ASSERT_TRUE(status.has_value()) << "still running with its window gone";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
    const std::string said = program_->Stderr();
    EXPECT_EQ(said.find('\n'), said.size() - 1) << said;
}

struct SettingsFileCase {
    const char* what;
    std::string file;  // settings.ini; "<home>" stands for the temporary home
    std::vector<std::string> args;
    std::function<void(SaverSettings&)> settings;  // from the defaults
    std::vector<std::string> said;                 // one line each, in this order
    std::string fileAfter;                         // "" when the file must stay as it was
};

// The settings file under the options, and what a failed music start does to it: the scene goes
// on in every case.
TEST_F(PixelTest, SettingsFileUnderTheOptionsAndMusicThatCannotPlay) {
    const SettingsFileCase cases[] = {
        {"the file's settings",
         "[VedadaZeraz]\nDesktop=0\nFills=1\nLBack=255\nPNum=3\nKumo=0\n",
         {},
         [](SaverSettings& s) {
             s.Desktop = false, s.Fills = true, s.LBack = 255, s.PNum = 3;
             s.Kumo = false;
         },
         {},
         ""},
        {"options over the file",
         "[VedadaZeraz]\nDesktop=0\nFills=1\nPNum=3\n",
         {"--planes", "9", "--fill-color", "#102030"},
         [](SaverSettings& s) {
             s.Desktop = false, s.Fills = true, s.PNum = 9, s.LBack = 0x302010;
         },
         {},
         ""},
        {"a malformed file: one line, the defaults",
         "[VedadaZeraz]\nPNum=3\nno setting here\n",
         {"--background", "fill"},
         [](SaverSettings& s) { s.Desktop = false, s.Fills = true; },
         {"settings.ini line 3"},
         ""},
        {"music from the file that cannot play: switched off there",
         "[VedadaZeraz]\nDesktop=0\nFills=1\nMusic=1\nLMusic=<home>/none.mid\nPNum=4\n",
         {},
         [](SaverSettings& s) { s.Desktop = false, s.Fills = true, s.PNum = 4; },
         {"no music: <home>/none.mid: no such file"},
         "[VedadaZeraz]\nDesktop=0\nFills=1\nMusic=0\nLMusic=<home>/none.mid\nPNum=4\n"},
        {"music from the command line that cannot play: the file untouched",
         "[VedadaZeraz]\nDesktop=0\nFills=1\nMusic=0\n",
         {"--music", "<home>/none.mid"},
         [](SaverSettings& s) { s.Desktop = false, s.Fills = true; },
         {"no music: <home>/none.mid: no such file"},
         ""},
    };
    const auto withHome = [this](std::string text) {
        for (size_t at; (at = text.find("<home>")) != std::string::npos;) {
            text.replace(at, 6, home_.string());
        }
        return text;
    };
    const std::filesystem::path file = home_ / ".config" / "vedadazeraz" / "settings.ini";
    std::filesystem::create_directories(file.parent_path());
    for (const SettingsFileCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string before = withHome(c.file);
        std::ofstream(file, std::ios::binary) << before;
        const Window window = testing::MakeWindow(X(), kScreenWidth, kScreenHeight);
        std::vector<std::string> args;
        for (const std::string& arg : c.args) args.push_back(withHome(arg));
        args.insert(args.end(), {"--frames", "2"});
        Start(window, args);
        SaverSettings settings = settings::DefaultSettings();
        c.settings(settings);
        ExpectShows(window, ExpectedFrame(settings, 2, kScreenWidth, kScreenHeight));
        ExpectEndsOnSigterm();
        std::string said = program_->Stderr();
        for (const std::string& line : c.said) {
            const size_t end = said.find('\n');
            ASSERT_NE(end, std::string::npos) << "missing: " << line;
            EXPECT_NE(said.substr(0, end).find(withHome(line)), std::string::npos) << said;
            said.erase(0, end + 1);
        }
        EXPECT_EQ(said, "");
        std::ifstream in(file, std::ios::binary);
        const std::string after{std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>()};
        EXPECT_EQ(after, c.fileAfter.empty() ? before : withHome(c.fileAfter));
        XDestroyWindow(X(), window);
        XSync(X(), False);
    }
}

TEST_F(PixelTest, EveryEndingSignalEndsTheRunWithZero) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        const Window window = testing::MakeWindow(X(), kScreenWidth, kScreenHeight);
        Start(window, {"--background", "fill"});
        ASSERT_TRUE(testing::WaitFor(
            [&] {
                const gfx::Image seen = testing::Screenshot(X(), window);
                return std::ranges::count(seen.Pixels, settings::DefaultSettings().LBack) > 0;
            },
            30s))
            << program_->Stderr();
        ::kill(program_->Pid(), signal);
        const auto status = program_->WaitForExit(60s);
        ASSERT_TRUE(status.has_value()) << "still running";
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
        EXPECT_EQ(program_->Stderr(), "");
        XDestroyWindow(X(), window);
        XSync(X(), False);
    }
}

// The root's background becomes the synthetic desktop of the memory platform, so that it
// survives the windows of the test coming and going.
void PaintDesktop(Display* display) {
    const Window root = DefaultRootWindow(display);
    const Window scratch = testing::MakeWindow(display, 1, 1);
    const Pixmap pixmap = HangScreenshot(display, scratch);
    XSetWindowBackgroundPixmap(display, root, pixmap);
    XClearWindow(display, root);
    XFreePixmap(display, pixmap);
    XDestroyWindow(display, scratch);
    XSync(display, False);
}

// Run on its own, the program takes the desktop from the root window before it shows anything:
// in a window of its own (mapped at the corner, there being no window manager) or on the root.
TEST_F(PixelTest, OnItsOwnTheDesktopIsTheRootAsItWas) {
    PaintDesktop(X());
    const SaverSettings settings = settings::DefaultSettings();
    for (const char* where : {"--geometry", "--root"}) {
        SCOPED_TRACE(where);
        std::vector<std::string> args = {where};
        if (std::string(where) == "--geometry") args.push_back("640x480");
        args.insert(args.end(), {"--frames", "3"});
        StartOnItsOwn(args);
        ExpectShows(DefaultRootWindow(X()),
                    ExpectedFrame(settings, 3, kScreenWidth, kScreenHeight));
        ExpectEndsOnSigterm();
        EXPECT_EQ(program_->Stderr(), "");
        XClearWindow(X(), DefaultRootWindow(X()));
        XSync(X(), False);
    }
}

// The shared segments the program made, and whether each is marked for removal, from
// /proc/sysvipc/shm: "key shmid perms size cpid ...", perms with SHM_DEST (01000).
std::vector<bool> SegmentsOf(pid_t pid) {
    std::ifstream in("/proc/sysvipc/shm");
    std::string line;
    std::getline(in, line);
    std::vector<bool> marked;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        long long key = 0, id = 0, size = 0, creator = 0;
        std::string perms;
        fields >> key >> id >> perms >> size >> creator;
        if (creator == pid) marked.push_back((std::stoi(perms, nullptr, 8) & 01000) != 0);
    }
    return marked;
}

// One segment for the frame, and one more for a window it is shrunk into.
TEST_F(PixelTest, SharedSegmentsAreMarkedForRemovalWhileInUse) {
    struct {
        int width, height;
        size_t segments;
    } const cases[] = {{kScreenWidth, kScreenHeight, 1}, {320, 240, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        const Window window = testing::MakeWindow(X(), c.width, c.height);
        Start(window, {"--background", "fill", "--frames", "2"});
        SaverSettings settings = settings::DefaultSettings();
        settings.Desktop = false, settings.Fills = true;
        ExpectShows(window, ExpectedFrame(settings, 2, c.width, c.height));
        const std::vector<bool> marked = SegmentsOf(program_->Pid());
        EXPECT_EQ(marked.size(), c.segments);
        EXPECT_EQ(std::ranges::count(marked, false), 0);
        const pid_t pid = program_->Pid();
        ExpectEndsOnSigterm();
        EXPECT_TRUE(SegmentsOf(pid).empty());
        XDestroyWindow(X(), window);
        XSync(X(), False);
    }
}

TEST_F(PixelTest, LostDisplayEndsTheRunWithOneLine) {
    const Window window = testing::MakeWindow(X(), kScreenWidth, kScreenHeight);
    Start(window, {"--background", "fill"});
    ASSERT_TRUE(testing::WaitFor([&] { return !SegmentsOf(program_->Pid()).empty(); }, 30s));
    xvfb_->Stop();
    const auto status = program_->WaitForExit(60s);
    ASSERT_TRUE(status.has_value()) << "still running without its display";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
    const std::string said = program_->Stderr();
    EXPECT_NE(said.find("lost"), std::string::npos) << said;
    EXPECT_EQ(said.find('\n'), said.size() - 1) << said;
}

TEST_F(PixelTest, VisualsOtherThanTrueColor24Or32AreRefused) {
    xvfb_ = std::make_unique<Xvfb>(kScreenWidth, kScreenHeight, 16);
    StartOnItsOwn({});
    const auto status = program_->WaitForExit(60s);
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << *status;
    const std::string said = program_->Stderr();
    EXPECT_NE(said.find("not 24- or 32-bit TrueColor"), std::string::npos) << said;
    EXPECT_EQ(said.find('\n'), said.size() - 1) << said;
}

// Both ways of putting a frame, the shared segment and the plain request, with every bit of
// the colours used: a pattern drawn on the frame canvas is what the window shows, and putting
// it allocates nothing.
TEST_F(PixelTest, PresenterPutsTheFrameWithAndWithoutSharedMemory) {
    for (const bool shared : {true, false}) {
        SCOPED_TRACE(shared ? "MIT-SHM" : "XPutImage");
        const Window window = testing::MakeWindow(X(), 160, 120);
        const int screen = DefaultScreen(X());
        const VisualFormat format =
            CheckVisual(X(), DefaultVisual(X(), screen), DefaultDepth(X(), screen));
        {
            Presenter presenter(X(), window, format, 160, 120, 160, 120, shared);
            EXPECT_EQ(presenter.Shared(), shared);
            const auto canvas = presenter.MakeFrameCanvas();
            gfx::Image pattern{160, 120, {}};
            for (int y = 0; y < 120; ++y) {
                for (int x = 0; x < 160; ++x) {
                    const gfx::Color c = static_cast<gfx::Color>(x * 1597 + y * 51 * 256 + x * y);
                    canvas->SetPixel(x, y, c);
                    pattern.Pixels.push_back(c & 0xFFFFFF);
                }
            }
            EXPECT_EQ(AllocationsDuring([&] { presenter.Present(); }).Count, 0);
            EXPECT_EQ(testing::Difference(testing::Screenshot(X(), window), pattern), "");
            gfx::Image small{40, 30, std::vector<gfx::Color>(40 * 30)};
            AreaAverage(160, 120, 40, 30).Apply(pattern.Pixels, small.Pixels);
            XResizeWindow(X(), window, 40, 30);
            presenter.Resize(40, 30);
            presenter.Present();  // a new size: the shrunk image is made once
            EXPECT_EQ(AllocationsDuring([&] { presenter.Present(); }).Count, 0);
            EXPECT_EQ(testing::Difference(testing::Screenshot(X(), window), small), "");
        }
        XDestroyWindow(X(), window);
        XSync(X(), False);
    }
}

TEST_F(PixelTest, WindowIdThatNamesNoWindowIsRefused) {
    Start(0x1FFFFFF, {});
    const auto status = program_->WaitForExit(60s);
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << *status;
    EXPECT_NE(program_->Stderr().find("no window 0x1ffffff"), std::string::npos)
        << program_->Stderr();
}

}  // namespace
}  // namespace x11
