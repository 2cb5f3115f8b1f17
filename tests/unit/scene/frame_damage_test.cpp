// A window that keeps what it shows, scrolled by FrameDamage's amount and then given its
// rectangles from WorkBitmap, shows after every frame exactly the frame FlightScene::Step
// composes for a twin scene.
#include "scene/frame_damage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <ostream>
#include <string>

#include "base/exception.h"
#include "gfx/memory_canvas.h"
#include "scene/flight_scene.h"
#include "scene/memory_platform.h"
#include "scene_test_support.h"

namespace scene {
namespace {

constexpr gfx::Color kPoison = 0x00123456;

enum class Ground { Fill, Tile, OddTile, Desktop };
enum class Sheets { BuiltIn, Odd, Tiny, MissingCloud };

struct Case {
    const char* Name;
    int32_t Width, Height;
    Ground Background;
    int32_t Speed;
    int32_t Planes, Clouds, Trees;
    bool Kumo, Bigplane;
    Sheets Pictures;
    int32_t Frames;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.Name; }

settings::SaverSettings SettingsOf(const Case& c) {
    settings::SaverSettings s = testing::AllOn();
    s.Fills = c.Background == Ground::Fill;
    s.Bitmap = c.Background == Ground::Tile || c.Background == Ground::OddTile;
    s.Desktop = c.Background == Ground::Desktop;
    if (c.Background == Ground::OddTile) s.LBitmap = "tile.bmp";
    s.BSpeed = c.Speed;
    s.PNum = c.Planes;
    s.KNum = c.Clouds;
    s.WNum = c.Trees;
    s.Kumo = c.Kumo;
    s.Bigplane = c.Bigplane;
    if (c.Pictures != Sheets::BuiltIn) {
        s.LKumo = "kumo.bmp";
        s.LWood = "wood.bmp";
        s.LBplane = "bigplane.bmp";
    }
    return s;
}

// Replaced sheets whose sizes do not divide evenly into their frames, or are smaller than one.
std::map<std::string, gfx::Image> FilesOf(const Case& c) {
    std::map<std::string, gfx::Image> files;
    files["tile.bmp"] = testing::SyntheticSheet(37, 23, 37, 37, {0x00FF8040});
    if (c.Pictures == Sheets::Odd) {
        files["kumo.bmp"] = testing::SyntheticSheet(101, 37, 50, 50, {0x00F0F0F0});
        files["wood.bmp"] = testing::SyntheticSheet(33, 29, 16, 16, {0x00008800});
        files["bigplane.bmp"] = testing::SyntheticSheet(203, 61, 50, 100, {0x00FFFF, 0x00CCCC});
    } else if (c.Pictures == Sheets::Tiny) {
        files["kumo.bmp"] = testing::SyntheticSheet(3, 2, 1, 1, {0x00F0F0F0});
        files["wood.bmp"] = testing::SyntheticSheet(1, 1, 1, 1, {0x00008800});
        files["bigplane.bmp"] = testing::SyntheticSheet(5, 3, 1, 2, {0x00FFFF});
    } else if (c.Pictures == Sheets::MissingCloud) {
        files["wood.bmp"] = testing::SyntheticSheet(33, 29, 16, 16, {0x00008800});
    }
    return files;
}

// Two scenes made alike: one stepped whole, one through FrameDamage.
constexpr int32_t kNeverWhole = 1'000'000;

struct Twins {
    explicit Twins(const Case& c, int32_t wholeFramePercent = FrameDamage::kWholeFramePercent)
        : Settings(SettingsOf(c)),
          Files(FilesOf(c)),
          Whole(Settings, Platform(c), testing::SyntheticPictures()),
          Damaged(Settings, Platform(c), testing::SyntheticPictures()),
          Damage(Damaged, wholeFramePercent),
          Window(c.Width, c.Height, kPoison) {
        SetUp(Whole);
        SetUp(Damaged);
    }

    ScenePlatform Platform(const Case& c) {
        ScenePlatform platform = MakeMemoryPlatform(c.Width, c.Height, 1700000000);
        platform.LoadPicture = [this](const std::string& path) {
            const auto found = Files.find(path);
            if (found == Files.end()) throw vz::Exception("Cannot open \"" + path + "\"");
            return found->second;
        };
        return platform;
    }

    // A set-up that fails leaves the rest undrawn and the frames go on, as in the saver.
    static void SetUp(FlightScene& scene) {
        try {
            scene.SetUp();
        } catch (const vz::Exception&) {
        }
    }

    void Both(const std::function<void(FlightScene&)>& change) {
        change(Whole);
        change(Damaged);
    }

    settings::SaverSettings Settings;
    std::map<std::string, gfx::Image> Files;
    FlightScene Whole;
    FlightScene Damaged;
    FrameDamage Damage;
    gfx::MemoryCanvas Window;  // what the screen shows, kept from frame to frame
};

const gfx::MemoryCanvas& Memory(const gfx::Canvas& canvas) {
    return dynamic_cast<const gfx::MemoryCanvas&>(canvas);
}

// What a presenter does with one frame: scroll the window's rows down, leaving the rows that
// came in at the top as junk, then copy the rectangles from WorkBitmap.
void Present(const FrameDamage& damage, gfx::Canvas& work, gfx::MemoryCanvas& window) {
    const int32_t w = window.Width(), h = window.Height(), s = damage.Scroll();
    ASSERT_GE(s, 0);
    ASSERT_LT(s, h);
    window.SetCopyMode(gfx::kSrcCopy);
    if (s > 0) {
        window.CopyRect({0, s, w, h}, window, {0, 0, w, h - s});
        window.SetBrushColor(kPoison);
        window.FillRect({0, 0, w, s});
    }
    ASSERT_LE(damage.Rects().size(), size_t(FrameDamage::kMaxRects));
    for (const gfx::Rect& r : damage.Rects()) {
        ASSERT_TRUE(r.Left >= 0 && r.Top >= 0 && r.Right <= w && r.Bottom <= h &&
                    r.Left < r.Right && r.Top < r.Bottom)
            << r.Left << "," << r.Top << " - " << r.Right << "," << r.Bottom;
        window.CopyRect(r, work, r);
    }
}

// The first pixel where the window differs from the whole frame, or an empty string. memcmp
// first: it keeps the many comparisons quick in the sanitizer build too.
std::string FirstDifference(const gfx::MemoryCanvas& window, const gfx::MemoryCanvas& frame) {
    const auto seen = window.Pixels(), expected = frame.Pixels();
    if (std::memcmp(seen.data(), expected.data(), seen.size_bytes()) == 0) return {};
    const auto [at, _] = std::mismatch(seen.begin(), seen.end(), expected.begin());
    const auto index = at - seen.begin();
    return "(" + std::to_string(index % frame.Width()) + ", " +
           std::to_string(index / frame.Width()) + ")";
}

struct RunResult {
    int32_t IncrementalFrames = 0;
    int64_t LargestDamage = 0;
};

// Steps both twins `frames` times, checking the window after each.
RunResult RunAndCompare(Twins& twins, int32_t frames) {
    RunResult result;
    gfx::MemoryCanvas& window = twins.Window;
    for (int32_t frame = 0; frame < frames; ++frame) {
        twins.Whole.Step();
        twins.Damage.Step();
        EXPECT_EQ(twins.Damaged.ScrollPos, twins.Whole.ScrollPos) << "frame " << frame;
        if (twins.Damage.Full()) {
            EXPECT_EQ(twins.Damage.Scroll(), 0);
            EXPECT_EQ(twins.Damage.Rects().size(), 1u);
        } else {
            ++result.IncrementalFrames;
            int64_t area = 0;
            for (const gfx::Rect& r : twins.Damage.Rects())
                area += int64_t{r.Right - r.Left} * (r.Bottom - r.Top);
            result.LargestDamage = std::max(result.LargestDamage, area);
        }
        Present(twins.Damage, *twins.Damaged.WorkBitmap, window);
        if (::testing::Test::HasFatalFailure()) return result;
        const std::string diff = FirstDifference(window, Memory(*twins.Whole.WorkBitmap));
        if (!diff.empty()) {
            ADD_FAILURE() << "frame " << frame << " differs at " << diff;
            return result;
        }
    }
    return result;
}

class FrameDamageCase : public ::testing::TestWithParam<Case> {};

TEST_P(FrameDamageCase, WindowMatchesTheWholeFrameAfterEveryFrame) {
    const Case& c = GetParam();
    Twins twins(c);
    RunAndCompare(twins, c.Frames);
}

// However much is damaged, the rectangles alone make the frame: the small screens above mostly
// take whole frames, here every frame after the first goes through the rectangles.
TEST_P(FrameDamageCase, WindowMatchesWhenNeverGivenTheWholeFrame) {
    const Case& c = GetParam();
    Twins twins(c, kNeverWhole);
    const RunResult result = RunAndCompare(twins, c.Frames);
    EXPECT_EQ(result.IncrementalFrames, c.Frames - 1);
}

// Enough frames on the small screens for clouds and the big plane to wrap round.
const Case kCases[] = {
    {"Fill", 320, 240, Ground::Fill, 10, 30, 30, 100, true, true, Sheets::BuiltIn, 300},
    {"Tile", 400, 300, Ground::Tile, 7, 12, 6, 40, true, true, Sheets::BuiltIn, 300},
    {"OddTile", 333, 211, Ground::OddTile, 13, 5, 9, 20, true, true, Sheets::Odd, 300},
    {"Desktop", 640, 480, Ground::Desktop, 20, 30, 30, 100, true, true, Sheets::BuiltIn, 200},
    {"Still", 500, 400, Ground::Desktop, 0, 30, 30, 100, true, true, Sheets::BuiltIn, 150},
    {"OnePlaneOnly", 300, 200, Ground::Desktop, 3, 1, 1, 1, false, false, Sheets::BuiltIn, 200},
    {"CloudsOnly", 257, 199, Ground::Desktop, 11, 1, 30, 100, true, false, Sheets::Odd, 300},
    {"TinySheets", 120, 90, Ground::Desktop, 5, 30, 30, 100, true, true, Sheets::Tiny, 200},
    {"UnbuiltClouds", 300, 220, Ground::Desktop, 9, 8, 8, 8, true, true, Sheets::MissingCloud, 150},
    {"Large", 1920, 1080, Ground::Desktop, 10, 30, 30, 100, true, true, Sheets::BuiltIn, 30},
    {"ScreenSmallerThanASprite", 40, 30, Ground::Desktop, 4, 30, 30, 100, true, true,
     Sheets::BuiltIn, 120},
    {"SpeedWrapsTheScreen", 64, 13, Ground::Desktop, 20, 3, 3, 5, true, true, Sheets::Tiny, 100},
    {"SpeedAboveTheRange", 200, 30, Ground::Desktop, 37, 3, 3, 5, true, true, Sheets::Tiny, 100},
    {"SpeedBelowTheRange", 200, 150, Ground::Desktop, -3, 3, 3, 5, true, true, Sheets::Odd, 100},
    {"OnePixel", 1, 1, Ground::Desktop, 20, 1, 1, 1, true, true, Sheets::BuiltIn, 20},
};

INSTANTIATE_TEST_SUITE_P(Settings, FrameDamageCase, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(FrameDamage, EverySpeedFromZeroToTwenty) {
    for (int32_t speed = 0; speed <= 20; ++speed) {
        SCOPED_TRACE("speed " + std::to_string(speed));
        Twins twins({"", 211, 97, Ground::Desktop, speed, 6, 6, 30, true, true, Sheets::Odd, 0});
        RunAndCompare(twins, 100);
    }
}

// Planes pushed past each edge, clouds hanging over the sides, the big plane half out.
TEST(FrameDamage, ObjectsCrossingEveryEdge) {
    Twins twins({"", 300, 220, Ground::Desktop, 6, 6, 4, 20, true, true, Sheets::BuiltIn, 0});
    twins.Both([](FlightScene& scene) {
        const int32_t w = scene.ScreenWidth(), h = scene.ScreenHeight();
        scene.Planes[0] = {-40, 50, -5, 1, 0};
        scene.Planes[1] = {w - 20, 50, 5, 1, 0};
        scene.Planes[2] = {100, -60, 1, -5, 0};
        scene.Planes[3] = {100, h - 10, 1, 5, 0};
        scene.Planes[4] = {-55, -65, -3, -3, 0};
        scene.Planes[5] = {w - 5, h - 5, 3, 3, 0};
        scene.PlaneAreas[0] = {-200, -200, -100, -100};
        scene.PlaneAreas[5] = {w + 100, h + 100, w + 200, h + 200};
        scene.Clouds[0].X = -60;
        scene.Clouds[1].X = w - 30;
        scene.Clouds[2].X = w;
        scene.BigPlane.X = -100;
        scene.BigPlane.Y = h - 50;
    });
    RunAndCompare(twins, 250);
}

// At a real screen size a frame after the first is incremental and touches little of it.
TEST(FrameDamage, AfterTheFirstFrameOnlyWhatChangedIsComposed) {
    Twins twins({"", 1920, 1080, Ground::Desktop, 10, 30, 30, 100, true, true, Sheets::BuiltIn, 0});
    const RunResult result = RunAndCompare(twins, 40);
    EXPECT_EQ(result.IncrementalFrames, 39);
    EXPECT_LT(result.LargestDamage, int64_t{1920} * 1080 / 3);
}

TEST(FrameDamage, FirstFrameAndRepaintAllAreWhole) {
    Twins twins({"", 400, 300, Ground::Desktop, 10, 4, 4, 10, true, true, Sheets::BuiltIn, 0});
    RunAndCompare(twins, 1);
    EXPECT_TRUE(twins.Damage.Full());
    RunAndCompare(twins, 1);
    EXPECT_FALSE(twins.Damage.Full());
    twins.Damage.RepaintAll();
    // A window gone to junk: only the whole repaint can make it right.
    twins.Window.SetBrushColor(kPoison);
    twins.Window.FillRect({0, 0, 400, 300});
    RunAndCompare(twins, 1);
    EXPECT_TRUE(twins.Damage.Full());
    EXPECT_EQ(twins.Damage.Scroll(), 0);
}

// A held frame composed in parts is made whole again, as it was shown, without a move: after
// incremental frames, after a whole one, and after the scroll wrapped round the screen.
TEST(FrameDamage, TheHeldFrameIsComposedWholeAsItWasShown) {
    for (const int32_t frames : {1, 2, 7, 40}) {
        SCOPED_TRACE("after " + std::to_string(frames) + " frames");
        Twins twins({"", 211, 97, Ground::OddTile, 13, 6, 6, 30, true, true, Sheets::Odd, 0},
                    kNeverWhole);
        RunAndCompare(twins, frames);
        const TMover bigPlane = twins.Damaged.BigPlane;
        twins.Damaged.ComposeHeldFrame();
        EXPECT_EQ(
            FirstDifference(Memory(*twins.Damaged.WorkBitmap), Memory(*twins.Whole.WorkBitmap)),
            "");
        EXPECT_EQ(twins.Damaged.BigPlane.Y, bigPlane.Y);
        EXPECT_EQ(twins.Damaged.ScrollPos, twins.Whole.ScrollPos);
    }
}

// A screen that reports another size than the pictures have gets whole frames, never a copy
// outside the pictures.
TEST(FrameDamage, AScreenThatChangesSizeGetsWholeFrames) {
    int32_t height = 300;
    settings::SaverSettings s = testing::AllOn();
    s.Desktop = true;
    s.PNum = 2;
    s.KNum = 2;
    ScenePlatform platform = MakeMemoryPlatform(400, 300, 1700000000);
    platform.ScreenHeight = [&height] { return height; };
    FlightScene scene(s, platform, testing::SyntheticPictures());
    scene.SetUp();
    FrameDamage damage(scene);
    damage.Step();
    damage.Step();
    EXPECT_FALSE(damage.Full());
    height = 200;
    damage.Step();
    EXPECT_TRUE(damage.Full());
    ASSERT_EQ(damage.Rects().size(), 1u);
    EXPECT_EQ(damage.Rects()[0].Bottom, 300);
}

// A screen without a size leaves the scene without pictures: frames move the objects, compose
// nothing and report nothing to send.
TEST(FrameDamage, ASceneWithoutPicturesReportsNothing) {
    settings::SaverSettings s = testing::AllOn();
    FlightScene scene(s, MakeMemoryPlatform(0, 0, 1700000000), testing::SyntheticPictures());
    EXPECT_THROW(scene.SetUp(), vz::Exception);
    FrameDamage damage(scene);
    for (int i = 0; i < 3; ++i) damage.Step();
    EXPECT_TRUE(damage.Rects().empty());
    EXPECT_EQ(damage.Scroll(), 0);
    EXPECT_EQ(scene.BigPlane.Cell, 1);  // moved three times: 0, 1, 0, 1
}

}  // namespace
}  // namespace scene
