// The real program on a private Xvfb, drawing into a window the test made: what the window shows
// is the memory canvas's frame for the same settings, seed and frame number, pixel for pixel.
// gtest and the settings before the X headers, whose macros None and Status would clash.
// clang-format off
#include <gtest/gtest.h>
#include "gfx/memory_canvas.h"
#include "gfx/pixel_scale.h"
#include "scene/flight_scene.h"
#include "scene/memory_platform.h"
#include "settings/settings_table.h"
// clang-format on

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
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

// The frame the memory canvas shows after `frames` steps for a scene of sceneWidth x
// sceneHeight, as a window of width x height shows it: at its corner with the fill colour
// around it in a larger window, shrunk (area-averaged) in its shape between bars of the fill
// colour in a smaller one.
gfx::Image ExpectedFrame(const SaverSettings& settings, int frames, int width, int height,
                         int sceneWidth = kScreenWidth, int sceneHeight = kScreenHeight,
                         int64_t seed = kSeed) {
    scene::FlightScene flight(settings, scene::MakeMemoryPlatform(sceneWidth, sceneHeight, seed),
                              scene::LoadPictureFolder(std::string(VZ_SOURCE_DIR) + "/resources"));
    flight.SetUp();
    for (int i = 0; i < frames; ++i) flight.Step();
    gfx::Image frame = dynamic_cast<gfx::MemoryCanvas&>(*flight.WorkBitmap).ToImage();
    if (width == frame.Width && height == frame.Height) return frame;
    const gfx::Rect at = Presenter::Placement(frame.Width, frame.Height, width, height);
    const int shownWidth = at.Right - at.Left, shownHeight = at.Bottom - at.Top;
    gfx::Image shown = frame;
    if (shownWidth != frame.Width) {
        shown = {shownWidth, shownHeight,
                 std::vector<gfx::Color>(static_cast<size_t>(shownWidth) * shownHeight)};
        AreaAverage(frame.Width, frame.Height, shownWidth, shownHeight)
            .Apply(frame.Pixels, shown.Pixels);
    }
    gfx::Image window{width, height,
                      std::vector<gfx::Color>(static_cast<size_t>(width) * height, settings.LBack)};
    for (int y = 0; y < shownHeight; ++y) {
        for (int x = 0; x < shownWidth; ++x) {
            window.Pixels[static_cast<size_t>(at.Top + y) * width + at.Left + x] =
                shown.Pixels[static_cast<size_t>(y) * shownWidth + x];
        }
    }
    return window;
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
        AllowDesktopImages(true);
    }

    // The user's XScreenSaver preference on showing the desktop (Debian's app-defaults say no).
    void AllowDesktopImages(bool allowed) {
        std::ofstream(home_ / ".xscreensaver")
            << "grabDesktopImages: " << (allowed ? "True" : "False") << "\n";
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
        EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGTERM) << *status;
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

// The desktop's resources as xrdb merges them into the root's RESOURCE_MANAGER property; none
// for an empty text.
void SetResources(Display* display, const std::string& name, const std::string& text) {
    XDeleteProperty(display, DefaultRootWindow(display), XA_RESOURCE_MANAGER);
    XSync(display, False);
    if (text.empty()) return;
    const std::string command = "printf '" + text + "' | DISPLAY=" + name + " xrdb -merge";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// The frame of `width` x `height` screen pixels as the scene pixels it shows at `scale`: one
// pixel a block, once every block is found to be of one colour; nothing when one is not.
std::optional<gfx::Image> OnePixelABlock(const gfx::Image& seen, int scale) {
    const int width = (seen.Width + scale - 1) / scale, height = (seen.Height + scale - 1) / scale;
    gfx::Image scene{width, height, {}};
    for (int y = 0; y < seen.Height; ++y) {
        for (int x = 0; x < seen.Width; ++x) {
            if (seen.At(x, y) != seen.At(x / scale * scale, y / scale * scale)) return std::nullopt;
        }
    }
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) scene.Pixels.push_back(seen.At(x * scale, y * scale));
    }
    return scene;
}

// The scene's frame as s x s blocks, cut at width x height.
gfx::Image Enlarged(const gfx::Image& frame, int scale, int width, int height) {
    gfx::Image shown{width, height, {}};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) shown.Pixels.push_back(frame.At(x / scale, y / scale));
    }
    return shown;
}

struct ScaleCase {
    const char* what;
    std::string resources;  // the desktop's X resources; empty for none
    std::vector<std::string> args;
    int scale;
    int width, height;  // the window; a window smaller than the screen is a preview
    std::string file;   // settings.ini; empty for none
};

// Each scene pixel is an s x s block of the window, and the scene is the memory canvas's at the
// screen's size divided by s (rounded up: the last blocks are cut), also after frames that
// scrolled and sent only their damage. A preview shrinks the monitor's scene as at scale 1.
TEST_F(PixelTest, ScaledWindowShowsTheSceneAsBlocks) {
    const ScaleCase cases[] = {
        {"Xft.dpi 192 gives 2", "Xft.dpi:\\t192\\n", {}, 2, kScreenWidth, kScreenHeight, ""},
        {"--scale 2 without resources", "", {"--scale", "2"}, 2, kScreenWidth, kScreenHeight, ""},
        {"--scale 3 over Xft.dpi 192, blocks cut at the edges",
         "Xft.dpi: 192\\n",
         {"--scale", "3"},
         3,
         kScreenWidth,
         kScreenHeight,
         ""},
        {"--scale 1 over Xft.dpi 288",
         "Xft.dpi: 288\\n",
         {"--scale", "1"},
         1,
         kScreenWidth,
         kScreenHeight,
         ""},
        {"Scale=3 of the settings file over Xft.dpi 192",
         "Xft.dpi: 192\\n",
         {},
         3,
         kScreenWidth,
         kScreenHeight,
         "[VedadaZeraz]\nScale=3\n"},
        {"a preview shrinks the monitor's scene at scale 1",
         "Xft.dpi: 192\\n",
         {"--scale", "2"},
         1,
         200,
         150,
         ""},
    };
    SaverSettings settings = settings::DefaultSettings();
    settings.Desktop = false, settings.Bitmap = true, settings.BSpeed = 7;
    settings.PNum = 2, settings.KNum = 1;
    const std::filesystem::path file = home_ / ".config" / "vedadazeraz" / "settings.ini";
    std::filesystem::create_directories(file.parent_path());
    // The server enlarges the frame where it has RENDER, the program where it has not.
    for (const bool render : {true, false}) {
        if (!render)
            xvfb_ = std::make_unique<Xvfb>(kScreenWidth, kScreenHeight, 24,
                                           std::vector<std::string>{"-extension", "RENDER"});
        for (const ScaleCase& c : cases) {
            SetResources(X(), xvfb_->Name(), c.resources);
            std::filesystem::remove(file);
            if (!c.file.empty()) std::ofstream(file) << c.file;
            const int sceneWidth = (kScreenWidth + c.scale - 1) / c.scale;
            const int sceneHeight = (kScreenHeight + c.scale - 1) / c.scale;
            for (const int frames : {1, 2, 7}) {
                SCOPED_TRACE(std::string(c.what) + ", frame " + std::to_string(frames) +
                             (render ? "" : ", no RENDER"));
                const Window window = testing::MakeWindow(X(), c.width, c.height);
                // Few sprites, so that the frames after the first send only their damage.
                std::vector<std::string> args = {"--background", "picture",
                                                 "--speed",      "7",
                                                 "--planes",     "2",
                                                 "--clouds",     "1",
                                                 "--frames",     std::to_string(frames)};
                args.insert(args.end(), c.args.begin(), c.args.end());
                Start(window, args);
                const bool preview = c.width < kScreenWidth;
                const gfx::Image expected =
                    preview ? ExpectedFrame(settings, frames, c.width, c.height, sceneWidth,
                                            sceneHeight)
                            : ExpectedFrame(settings, frames, sceneWidth, sceneHeight, sceneWidth,
                                            sceneHeight);
                std::string difference = "nothing seen";
                const bool shown = testing::WaitFor(
                    [&] {
                        const gfx::Image seen = testing::Screenshot(X(), window);
                        const auto scene =
                            preview ? std::optional(seen) : OnePixelABlock(seen, c.scale);
                        difference = scene ? testing::Difference(*scene, expected)
                                           : "a block of more than one colour";
                        return difference.empty();
                    },
                    30s);
                EXPECT_TRUE(shown) << difference << "\nstderr: " << program_->Stderr();
                ExpectEndsOnSigterm();
                EXPECT_EQ(program_->Stderr(), "");
                XDestroyWindow(X(), window);
                XSync(X(), False);
            }
        }
    }
}

// Scaled, the daemon's screenshot of the screen becomes the scene's desktop one pixel a block:
// the top-left pixel of each.
TEST_F(PixelTest, ScaledDesktopGroundIsTheScreenshotOnePixelABlock) {
    constexpr int kScale = 3;
    constexpr int kWidth = (kScreenWidth + kScale - 1) / kScale;
    constexpr int kHeight = (kScreenHeight + kScale - 1) / kScale;
    const Window window = testing::MakeWindow(X(), kScreenWidth, kScreenHeight);
    const Pixmap shot = HangScreenshot(X(), window);
    Start(window, {"--scale", "3", "--planes", "2", "--clouds", "1", "--frames", "2"});
    SaverSettings settings = settings::DefaultSettings();
    settings.PNum = 2, settings.KNum = 1;
    scene::ScenePlatform platform = scene::MakeMemoryPlatform(kWidth, kHeight, kSeed);
    platform.GrabScreen = [](gfx::Canvas& dest) {
        gfx::MemoryCanvas desktop(kWidth, kHeight);
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                desktop.SetPixel(x, y,
                                 scene::SyntheticDesktopColor(x * kScale, y * kScale, kScreenWidth,
                                                              kScreenHeight));
            }
        }
        dest.SetCopyMode(gfx::kSrcCopy);
        dest.CopyRect({0, 0, kWidth, kHeight}, desktop, {0, 0, kWidth, kHeight});
    };
    scene::FlightScene flight(settings, std::move(platform),
                              scene::LoadPictureFolder(std::string(VZ_SOURCE_DIR) + "/resources"));
    flight.SetUp();
    for (int i = 0; i < 2; ++i) flight.Step();
    const gfx::Image expected = dynamic_cast<gfx::MemoryCanvas&>(*flight.WorkBitmap).ToImage();
    ExpectShows(window, Enlarged(expected, kScale, kScreenWidth, kScreenHeight));
    ExpectEndsOnSigterm();
    EXPECT_EQ(program_->Stderr(), "");
    XFreePixmap(X(), shot);
    XDestroyWindow(X(), window);
}

// The RESOURCE_MANAGER property is whoever holds the display's to write: one too large to be
// a desktop's, of another type or of any bytes gives no scale, and says nothing.
TEST_F(PixelTest, HostileResourcesGiveNoScale) {
    const std::string huge = "Xft.dpi: 192\n" + std::string(3 << 20, 'x') + "\nXft.dpi: 192\n";
    // A line continued into a NUL, and a byte no text has before the number.
    const char anyBytes[] =
        "Xft.dpi: 192\\\n\0\xff:\nXft.dpi:\x80"
        "192\n";
    const std::string bytes(anyBytes, sizeof anyBytes - 1);
    const long number = 192;  // Xlib takes format 32 as longs
    const struct {
        const char* what;
        Atom type;
        int format;
        const void* data;
        int count;
    } cases[] = {
        {"larger than any desktop's", XA_STRING, 8, huge.data(), static_cast<int>(huge.size())},
        {"any bytes", XA_STRING, 8, bytes.data(), static_cast<int>(bytes.size())},
        {"a number, not text", XA_CARDINAL, 32, &number, 1},
    };
    SaverSettings settings = settings::DefaultSettings();
    settings.Desktop = false, settings.Fills = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        XChangeProperty(X(), DefaultRootWindow(X()), XA_RESOURCE_MANAGER, c.type, c.format,
                        PropModeReplace, static_cast<const unsigned char*>(c.data), c.count);
        XSync(X(), False);
        const Window window = testing::MakeWindow(X(), kScreenWidth, kScreenHeight);
        Start(window, {"--background", "fill", "--frames", "2"});
        ExpectShows(window, ExpectedFrame(settings, 2, kScreenWidth, kScreenHeight));
        ExpectEndsOnSigterm();
        EXPECT_EQ(program_->Stderr(), "");
        XDestroyWindow(X(), window);
        XSync(X(), False);
    }
}

// Shrunk, the frame keeps its shape between bars of the fill colour.
TEST_F(PixelTest, ResizedWindowGetsTheFrameAtItsNewSize) {
    const Window window = testing::MakeWindow(X(), kScreenWidth, kScreenHeight);
    Start(window, {"--background", "picture", "--fill-color", "#3366cc", "--frames", "3"});
    SaverSettings settings = settings::DefaultSettings();
    settings.Desktop = false, settings.Bitmap = true, settings.LBack = 0x00CC6633;
    ExpectShows(window, ExpectedFrame(settings, 3, kScreenWidth, kScreenHeight));
    for (const auto& [width, height] : {std::pair{320, 200}, {200, 400}, {600, 480}}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        XResizeWindow(X(), window, width, height);
        XSync(X(), False);
        ExpectShows(window, ExpectedFrame(settings, 3, width, height));
    }
    XResizeWindow(X(), window, kScreenWidth, kScreenHeight);
    XSync(X(), False);
    ExpectShows(window, ExpectedFrame(settings, 3, kScreenWidth, kScreenHeight));
    ExpectEndsOnSigterm();
    XDestroyWindow(X(), window);
}

// The screen divided into RandR monitors (x, y, width, height) as a user does it: the first takes
// the screen's output, whose own monitor then goes. Those of an earlier division go first.
void SetMonitors(const std::string& display, const std::vector<gfx::Rect>& monitors) {
    for (size_t i = 0; i < monitors.size(); ++i) {
        const std::string command = "DISPLAY=" + display + " xrandr --delmonitor M" +
                                    std::to_string(i) + " >/dev/null 2>&1";
        std::system(command.c_str());
    }
    for (size_t i = 0; i < monitors.size(); ++i) {
        const gfx::Rect& m = monitors[i];
        const std::string command = "DISPLAY=" + display + " xrandr --setmonitor M" +
                                    std::to_string(i) + " " + std::to_string(m.Right) + "/80x" +
                                    std::to_string(m.Bottom) + "/60+" + std::to_string(m.Left) +
                                    "+" + std::to_string(m.Top) + (i == 0 ? " screen" : " none");
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
}

// Run by hand on the root, each monitor gets a scene of its own at its size, seeded a second
// after the one before (twins differ); the root no monitor shows is the fill colour.
TEST_F(PixelTest, RootShowsAScenePerMonitorAndFillsWhatNoneShows) {
    SaverSettings settings = settings::DefaultSettings();
    settings.Desktop = false, settings.Bitmap = true, settings.LBack = 0x00CC6633;
    // Monitors as x, y, width, height.
    const std::vector<gfx::Rect> layouts[] = {{{0, 0, 320, 240}, {320, 0, 320, 240}},
                                              {{0, 0, 400, 480}, {400, 0, 240, 180}}};
    for (const auto& monitors : layouts) {
        SCOPED_TRACE(std::to_string(monitors[1].Left) + " wide first monitor");
        SetMonitors(xvfb_->Name(), monitors);
        StartOnItsOwn(
            {"--root", "--background", "picture", "--fill-color", "#3366cc", "--frames", "3"});
        gfx::Image expected{kScreenWidth, kScreenHeight,
                            std::vector<gfx::Color>(kScreenWidth * kScreenHeight, settings.LBack)};
        std::vector<gfx::Image> frames;
        for (size_t n = 0; n < monitors.size(); ++n) {
            const gfx::Rect& m = monitors[n];
            frames.push_back(ExpectedFrame(settings, 3, m.Right, m.Bottom, m.Right, m.Bottom,
                                           kSeed + static_cast<int64_t>(n)));
            for (int y = 0; y < m.Bottom; ++y) {
                std::copy_n(frames.back().Pixels.begin() + static_cast<ptrdiff_t>(y) * m.Right,
                            m.Right,
                            expected.Pixels.begin() +
                                static_cast<ptrdiff_t>(m.Top + y) * kScreenWidth + m.Left);
            }
        }
        ExpectShows(DefaultRootWindow(X()), expected);
        if (monitors[0].Right == monitors[1].Right) {
            EXPECT_NE(frames[0].Pixels, frames[1].Pixels) << "twin monitors show the same scene";
        }
        ExpectEndsOnSigterm();
        EXPECT_EQ(program_->Stderr(), "");
    }
}

// Scaled on the root, each monitor shows its own scene, the monitor's size divided by the
// scale, as blocks cut at the monitor's edges.
TEST_F(PixelTest, RootScalesTheScenePerMonitor) {
    SaverSettings settings = settings::DefaultSettings();
    settings.Desktop = false, settings.Bitmap = true, settings.LBack = 0x00CC6633;
    settings.PNum = 2, settings.KNum = 1;
    const std::vector<gfx::Rect> monitors = {{0, 0, 400, 479}, {400, 0, 239, 181}};
    SetMonitors(xvfb_->Name(), monitors);
    const struct {
        const char* resources;
        std::vector<std::string> args;
        int scale;
    } cases[] = {{"Xft.dpi: 192\\n", {}, 2}, {"", {"--scale", "3"}, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale);
        SetResources(X(), xvfb_->Name(), c.resources);
        std::vector<std::string> args = {"--root",  "--background", "picture", "--fill-color",
                                         "#3366cc", "--planes",     "2",       "--clouds",
                                         "1",       "--frames",     "7"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        StartOnItsOwn(args);
        gfx::Image expected{kScreenWidth, kScreenHeight,
                            std::vector<gfx::Color>(kScreenWidth * kScreenHeight, settings.LBack)};
        for (size_t n = 0; n < monitors.size(); ++n) {
            const gfx::Rect& m = monitors[n];
            const int width = (m.Right + c.scale - 1) / c.scale;
            const int height = (m.Bottom + c.scale - 1) / c.scale;
            const gfx::Image shown =
                Enlarged(ExpectedFrame(settings, 7, width, height, width, height,
                                       kSeed + static_cast<int64_t>(n)),
                         c.scale, m.Right, m.Bottom);
            for (int y = 0; y < m.Bottom; ++y) {
                std::copy_n(shown.Pixels.begin() + static_cast<ptrdiff_t>(y) * m.Right, m.Right,
                            expected.Pixels.begin() +
                                static_cast<ptrdiff_t>(m.Top + y) * kScreenWidth + m.Left);
            }
        }
        ExpectShows(DefaultRootWindow(X()), expected);
        ExpectEndsOnSigterm();
        EXPECT_EQ(program_->Stderr(), "");
    }
}

// Its own window shows the scene at the window's size, and says whose it is: the process and
// the command line that started it.
TEST_F(PixelTest, OwnWindowShowsTheSceneAtItsSizeAndNamesItsProcess) {
    SaverSettings settings = settings::DefaultSettings();
    settings.Desktop = false, settings.Bitmap = true;
    StartOnItsOwn({"--geometry", "320x240", "--background", "picture", "--frames", "2"});
    Window window = None;
    ASSERT_TRUE(testing::WaitFor(
        [&] { return (window = testing::FindWindowOfClass(X(), "vedadazeraz")) != None; }, 30s))
        << program_->Stderr();
    ExpectShows(window, ExpectedFrame(settings, 2, 320, 240, 320, 240));
    // Grown or shrunk, its scene is made again at the window's new size.
    for (const auto& [width, height] : {std::pair{500, 400}, {200, 120}}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        XResizeWindow(X(), window, width, height);
        XSync(X(), False);
        ExpectShows(window, ExpectedFrame(settings, 2, width, height, width, height));
    }

    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    ASSERT_EQ(XGetWindowProperty(X(), window, XInternAtom(X(), "_NET_WM_PID", False), 0, 1, False,
                                 XA_CARDINAL, &type, &format, &count, &after, &data),
              Success);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(*reinterpret_cast<long*>(data), program_->Pid());
    XFree(data);
    char** command = nullptr;
    int words = 0;
    ASSERT_TRUE(XGetCommand(X(), window, &command, &words));
    const std::vector<std::string> got(command, command + words);
    XFreeStringList(command);
    const std::vector<std::string> expected = {VZ_X11_PROGRAM,
                                               "--seed",
                                               std::to_string(kSeed),
                                               "--delay",
                                               "0",
                                               "--geometry",
                                               "320x240",
                                               "--background",
                                               "picture",
                                               "--frames",
                                               "2"};
    EXPECT_EQ(got, expected);
    ExpectEndsOnSigterm();
    EXPECT_EQ(program_->Stderr(), "");
}

// -geometry puts the own window where X's geometry says, from either edge of the screen.
TEST_F(PixelTest, OwnWindowGoesWhereTheGeometrySays) {
    const struct {
        const char* geometry;
        int x, y;
    } cases[] = {{"200x150+30+40", 30, 40}, {"200x150-0-0", 440, 330}, {"=200x150-10+5", 430, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.geometry);
        StartOnItsOwn({"--geometry", c.geometry, "--background", "fill", "--frames", "1"});
        Window window = None;
        ASSERT_TRUE(testing::WaitFor(
            [&] { return (window = testing::FindWindowOfClass(X(), "vedadazeraz")) != None; }, 30s))
            << program_->Stderr();
        XWindowAttributes attributes{};
        XGetWindowAttributes(X(), window, &attributes);
        EXPECT_EQ(attributes.x, c.x);
        EXPECT_EQ(attributes.y, c.y);
        EXPECT_EQ(attributes.width, 200);
        EXPECT_EQ(attributes.height, 150);
        ExpectEndsOnSigterm();
        XSync(X(), False);
    }
}

// With --fps the figures are drawn small in the lower left corner of the frame as shown; the
// rest of the window is the memory canvas's frame, also after frames sent only in part. At a
// pixel scale they keep their size over the enlarged frame.
TEST_F(PixelTest, FrameRateIsDrawnOverTheLowerLeftCornerOnly) {
    SaverSettings settings = settings::DefaultSettings();
    settings.Desktop = false, settings.Bitmap = true, settings.BSpeed = 20;
    constexpr int kBoxWidth = 147, kBoxHeight = 11;
    const struct {
        int width, height, scale;
    } cases[] = {{kScreenWidth, kScreenHeight, 1}, {320, 200, 1}, {kScreenWidth, kScreenHeight, 2}};
    for (const auto& [width, height, scale] : cases) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height) + " at scale " +
                     std::to_string(scale));
        const Window window = testing::MakeWindow(X(), width, height);
        Start(window, {"--fps", "--background", "picture", "--speed", "20", "--frames", "12",
                       "--scale", std::to_string(scale)});
        gfx::Image expected = ExpectedFrame(settings, 12, width, height);
        if (scale > 1) {
            const int sceneWidth = gfx::SceneLength(width, scale);
            const int sceneHeight = gfx::SceneLength(height, scale);
            const gfx::Image scene =
                ExpectedFrame(settings, 12, sceneWidth, sceneHeight, sceneWidth, sceneHeight);
            gfx::EnlargeRect(scene.Pixels.data(), sceneWidth, expected.Pixels.data(), width, width,
                             height, {0, 0, sceneWidth, sceneHeight}, scale);
        }
        const gfx::Rect shown = Presenter::Placement(kScreenWidth, kScreenHeight, width, height);
        size_t inside = 0, outside = 0;
        const bool drawn = testing::WaitFor(
            [&] {
                const gfx::Image seen = testing::Screenshot(X(), window);
                inside = outside = 0;
                for (int y = 0; y < height; ++y) {
                    for (int x = 0; x < width; ++x) {
                        const size_t i = static_cast<size_t>(y) * width + x;
                        if (seen.Pixels[i] == expected.Pixels[i]) continue;
                        const bool inBox = x >= shown.Left && x < shown.Left + kBoxWidth &&
                                           y >= shown.Bottom - kBoxHeight && y < shown.Bottom;
                        ++(inBox ? inside : outside);
                    }
                }
                return outside == 0 && inside > 20;
            },
            30s);
        EXPECT_TRUE(drawn) << inside << " pixels differ in the box, " << outside << " outside it"
                           << "\nstderr: " << program_->Stderr();
        ExpectEndsOnSigterm();
        XDestroyWindow(X(), window);
        XSync(X(), False);
    }
}

// However large the window, the scene is the screen's size (the fill colour beyond it) and the
// program's memory stays within a few frames of what a screen-sized window costs.
TEST_F(PixelTest, AWindowLargerThanTheScreenCostsNoMoreThanTheScreen) {
    SaverSettings settings = settings::DefaultSettings();
    settings.Desktop = false, settings.Bitmap = true;
    const std::vector<std::string> args = {"--background", "picture", "--frames", "2"};
    const Window root = DefaultRootWindow(X());
    const auto peakWhileShown = [&](int width, int height, bool own) {
        std::vector<std::string> withSize = args;
        Window window = None;
        if (own) {
            withSize.insert(withSize.end(),
                            {"--geometry", std::to_string(width) + "x" + std::to_string(height)});
            StartOnItsOwn(withSize);
        } else {
            window = testing::MakeWindow(X(), width, height);
            Start(window, withSize);
        }
        ExpectShows(root, ExpectedFrame(settings, 2, kScreenWidth, kScreenHeight));
        const int64_t peak = program_->PeakMemoryKiB();
        ExpectEndsOnSigterm();
        EXPECT_EQ(program_->Stderr(), "");
        if (window != None) XDestroyWindow(X(), window);
        XSync(X(), False);
        return peak;
    };
    const int64_t screenSized = peakWhileShown(kScreenWidth, kScreenHeight, false);
    const int64_t frameKiB = int64_t{kScreenWidth} * kScreenHeight * 4 / 1024;
    const struct {
        int width, height;
        bool own;
    } cases[] = {{8000, 8000, false}, {20000, 20000, false}, {16384, 16384, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + (c.own ? " own" : " given"));
        const int64_t peak = peakWhileShown(c.width, c.height, c.own);
        EXPECT_GT(peak, 0);
        EXPECT_LT(peak, screenSized + 4 * frameKiB) << "a screen-sized window: " << screenSized;
    }
}

// The settings program destroys its preview window at every switch: a normal end, not told.
TEST_F(PixelTest, DestroyedWindowEndsTheRunWithoutALine) {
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
    EXPECT_EQ(program_->Stderr(), "");
}

struct SettingsFileCase {
    const char* what;
    std::string file;  // settings.ini; "<home>" stands for the temporary home
    std::vector<std::string> args;
    std::function<void(SaverSettings&)> settings;  // from the defaults
    std::vector<std::string> said;  // one line each, in this order; "*" stands for any text
    std::string fileAfter;          // "" when the file must stay as it was
};

// Whether line holds the parts of pattern between its "*"s, in their order.
bool HasInOrder(const std::string& line, const std::string& pattern) {
    size_t at = 0;
    for (size_t start = 0; start <= pattern.size();) {
        const size_t star = std::min(pattern.find('*', start), pattern.size());
        const size_t found = line.find(pattern.substr(start, star - start), at);
        if (found == std::string::npos) return false;
        at = found + (star - start);
        start = star + 1;
    }
    return true;
}

// The settings file under the options, what a failed music start does to it, and pictures that
// cannot be loaded: the scene goes on, whole, in every case.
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
         {"settings.ini\" line 3"},
         ""},
        {"music from the file that cannot play: switched off there",
         "[VedadaZeraz]\nDesktop=0\nFills=1\nMusic=1\nLMusic=<home>/none.mid\nPNum=4\n",
         {},
         [](SaverSettings& s) { s.Desktop = false, s.Fills = true, s.PNum = 4; },
         {"/none.mid\": no such file"},
         "[VedadaZeraz]\nDesktop=0\nFills=1\nMusic=0\nLMusic=<home>/none.mid\nPNum=4\n"},
        {"music from the command line that cannot play: the file untouched",
         "[VedadaZeraz]\nDesktop=0\nFills=1\nMusic=0\n",
         {"--music", "<home>/none.mid"},
         [](SaverSettings& s) { s.Desktop = false, s.Fills = true; },
         {"/none.mid\": no such file"},
         ""},
        {"a missing sheet: one line, the built-in sheet",
         "[VedadaZeraz]\nDesktop=0\nFills=1\n",
         {"--tree-sheet", "<home>/none.bmp"},
         [](SaverSettings& s) { s.Desktop = false, s.Fills = true; },
         {"--tree-sheet *none.bmp\": Cannot open the picture file *: the built-in picture is used"},
         ""},
        {"a corrupt picture from the file: one line, the built-in tile",
         "[VedadaZeraz]\nDesktop=0\nBitmap=1\nLBitmap=<home>/corrupt.bmp\n",
         {},
         [](SaverSettings& s) { s.Desktop = false, s.Bitmap = true; },
         {"LBitmap *corrupt.bmp\" of the settings file: The picture * is truncated: the built-in "
          "picture is used"},
         ""},
    };
    // A bitmap's file header and the start of its picture header, then nothing.
    const char corrupt[] = "BM\x36\0\0\0\0\0\0\0\x36\0\0\0\x28\0";
    std::ofstream(home_ / "corrupt.bmp", std::ios::binary).write(corrupt, sizeof corrupt - 1);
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
            EXPECT_TRUE(HasInOrder(said.substr(0, end), withHome(line))) << line << "\n" << said;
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

// With the preference off, neither the daemon's screenshot nor the root is shown: the ground is
// the fill colour, told in one line.
TEST_F(PixelTest, PrivateDesktopIsNeverShown) {
    PaintDesktop(X());
    AllowDesktopImages(false);
    SaverSettings settings = settings::DefaultSettings();
    settings.Desktop = false, settings.Fills = true;
    for (const bool passed : {true, false}) {
        SCOPED_TRACE(passed ? "the daemon's window" : "the root on its own");
        const Window window =
            passed ? testing::MakeWindow(X(), kScreenWidth, kScreenHeight) : DefaultRootWindow(X());
        const Pixmap shot = passed ? HangScreenshot(X(), window) : None;
        if (passed) {
            Start(window, {"--background", "desktop", "--frames", "2"});
        } else {
            StartOnItsOwn({"--root", "--background", "desktop", "--frames", "2"});
        }
        ExpectShows(window, ExpectedFrame(settings, 2, kScreenWidth, kScreenHeight));
        ExpectEndsOnSigterm();
        const std::string said = program_->Stderr();
        EXPECT_NE(said.find("grabDesktopImages"), std::string::npos) << said;
        EXPECT_EQ(said.find('\n'), said.size() - 1) << said;
        if (shot != None) XFreePixmap(X(), shot);
        if (passed) XDestroyWindow(X(), window);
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

// When the display goes with an ending signal already come, the program dies of the signal
// without a line: stopped, it is sent SIGTERM and loses its display before it runs on.
TEST_F(PixelTest, LostDisplayWithASignalComeDiesOfTheSignal) {
    const Window window = testing::MakeWindow(X(), kScreenWidth, kScreenHeight);
    Start(window, {"--background", "fill"});
    ASSERT_TRUE(testing::WaitFor([&] { return !SegmentsOf(program_->Pid()).empty(); }, 30s));
    ASSERT_EQ(::kill(program_->Pid(), SIGSTOP), 0);
    int stopped = 0;
    ASSERT_EQ(::waitpid(program_->Pid(), &stopped, WUNTRACED), program_->Pid());
    ASSERT_TRUE(WIFSTOPPED(stopped)) << stopped;
    ::kill(program_->Pid(), SIGTERM);
    xvfb_->Stop();
    ::kill(program_->Pid(), SIGCONT);
    const auto status = program_->WaitForExit(60s);
    ASSERT_TRUE(status.has_value()) << "still running without its display";
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGTERM) << *status;
    EXPECT_EQ(program_->Stderr(), "");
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
// the colours used: a pattern the scene composes (its ground, no objects) into the presenter's
// frame is what the window shows, and putting it allocates nothing.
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
            scene::ScenePlatform platform = scene::MakeMemoryPlatform(160, 120, 1700000000);
            platform.MakeBlankSurface = [&](int32_t width, int32_t height) {
                return std::make_unique<gfx::MemoryCanvas>(width, height, 0x00FFFFFF, format.Order);
            };
            platform.MakeFrameSurface = [&](int32_t, int32_t) {
                return presenter.MakeFrameCanvas();
            };
            SaverSettings settings = settings::DefaultSettings();
            settings.PNum = 0, settings.Kumo = false, settings.Bigplane = false;
            scene::FlightScene flight(settings, std::move(platform),
                                      scene::LoadPictureFolder(VZ_SOURCE_DIR "/resources"));
            flight.CreateBitmaps();
            gfx::Image pattern{160, 120, {}};
            for (int y = 0; y < 120; ++y) {
                for (int x = 0; x < 160; ++x) {
                    const gfx::Color c = static_cast<gfx::Color>(x * 1597 + y * 51 * 256 + x * y);
                    dynamic_cast<gfx::MemoryCanvas&>(*flight.BackBitmap).SetPixel(x, y, c);
                    pattern.Pixels.push_back(c & 0xFFFFFF);
                }
            }
            scene::FrameSequence sequence(flight);
            EXPECT_EQ(AllocationsDuring([&] { presenter.Present(sequence); }).Count, 0);
            EXPECT_EQ(testing::Difference(testing::Screenshot(X(), window), pattern), "");
            gfx::Image small{40, 30, std::vector<gfx::Color>(40 * 30)};
            AreaAverage(160, 120, 40, 30).Apply(pattern.Pixels, small.Pixels);
            XResizeWindow(X(), window, 40, 30);
            presenter.Resize(40, 30);
            presenter.Present(sequence);  // a new size: the shrunk image is made once
            EXPECT_EQ(AllocationsDuring([&] { presenter.Present(sequence); }).Count, 0);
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
