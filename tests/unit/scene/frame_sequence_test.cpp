// The frame sequence on the two kinds of output there are: a window that keeps what it showed
// (scrolled onto itself, then given the rectangles), and two buffers drawn in turn, each two
// frames behind. After every frame the output shows the memory canvas's frame of a twin scene,
// each pixel an s x s block cut at the edges, the figures' box alone excepted.
#include "scene/frame_sequence.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "gfx/memory_canvas.h"
#include "gfx/pixel_scale.h"
#include "scene/memory_platform.h"
#include "scene_test_support.h"

namespace scene {
namespace {

constexpr gfx::Color kPoison = 0x00123456;

enum class Kind { KeptWindow, TwoBuffers };

struct Case {
    const char* Name;
    Kind Output;
    int32_t Width, Height;  // the output's pixels
    int32_t Scale;
    bool Figures;
    int32_t FailEvery;  // every n-th scroll cannot be made (0: never)
    int32_t MinIncremental = 0;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.Name; }

settings::SaverSettings Settings() {
    settings::SaverSettings s = testing::AllOn();
    s.Fills = false, s.Bitmap = false, s.Desktop = true;
    s.BSpeed = 7;
    s.PNum = 6, s.KNum = 3, s.WNum = 30;
    return s;
}

// The output a frame sequence draws for, kept between frames as the front-ends keep it.
class Output final : public FrameTarget {
public:
    Output(const Case& c) : case_(c) {
        for (auto& buffer : buffers_) {
            buffer.assign(size_t(c.Width) * c.Height, kPoison);
        }
    }

    // The scene's frame: at scale 1 in the buffer drawn (a kept window's frame is its own).
    std::unique_ptr<gfx::Canvas> MakeFrame(int32_t width, int32_t height) {
        if (case_.Scale > 1 || case_.Output == Kind::KeptWindow) {
            frame_.assign(size_t(width) * height, 0);
        }
        auto canvas =
            std::make_unique<gfx::MemoryCanvas>(width, height, Storage(), gfx::PixelOrder::Bgr);
        canvas_ = canvas.get();
        return canvas;
    }

    // The next frame goes to this buffer, as old as the frames drawn since it was.
    int32_t Next() {
        ++frame_number_;
        if (case_.Output == Kind::KeptWindow) return 1;
        drawn_ = frame_number_ % 2;
        const int64_t age = shows_[drawn_] < 0 ? 0 : frame_number_ - shows_[drawn_];
        shows_[drawn_] = frame_number_;
        return int32_t(age);
    }

    bool ScrollShown(int32_t rows) override {
        ++scrolls_;
        EXPECT_GT(rows, 0);
        if (case_.FailEvery > 0 && scrolls_ % case_.FailEvery == 0) return false;
        std::vector<gfx::Color>& shown = Shown();
        const size_t row = size_t(case_.Width);
        if (rows < case_.Height) {
            std::memmove(&shown[rows * row], &shown[0], (case_.Height - rows) * row * 4);
        }
        std::fill_n(shown.begin(), std::min(rows, case_.Height) * row, kPoison);
        return true;
    }
    int32_t PixelScale() const override { return case_.Scale; }
    OutputPixels Pixels() override {
        if (case_.Scale == 1 && case_.Output == Kind::TwoBuffers) canvas_->Rebind(Storage());
        return {PixelsOf(), case_.Width, case_.Height};
    }
    void Put(std::span<const gfx::Rect> rects, bool whole, const FrameFigures&) override {
        LastWhole = whole;
        if (case_.Output == Kind::TwoBuffers) return;  // the buffer drawn is what shows
        for (const gfx::Rect& r : rects) {
            ASSERT_TRUE(r.Left >= 0 && r.Top >= 0 && r.Right <= case_.Width &&
                        r.Bottom <= case_.Height && r.Left < r.Right && r.Top < r.Bottom);
            for (int32_t y = r.Top; y < r.Bottom; ++y) {
                const size_t at = size_t(y) * case_.Width + r.Left;
                std::copy_n(PixelsOf() + at, r.Right - r.Left, &buffers_[0][at]);
            }
        }
    }

    // What the output shows now.
    const std::vector<gfx::Color>& Shown() const {
        return buffers_[case_.Output == Kind::KeptWindow ? 0 : drawn_];
    }
    std::vector<gfx::Color>& Shown() {
        return buffers_[case_.Output == Kind::KeptWindow ? 0 : drawn_];
    }
    bool LastWhole = true;

private:
    // What the scene composes into: the frame of its own, or the buffer drawn.
    std::span<gfx::Color> Storage() {
        if (case_.Scale > 1 || case_.Output == Kind::KeptWindow) return frame_;
        return buffers_[drawn_];
    }
    // The output's own pixels: the frame itself at scale 1 in a window, else the buffer.
    gfx::Color* PixelsOf() {
        if (case_.Output == Kind::KeptWindow) {
            return case_.Scale == 1 ? frame_.data() : enlarged();
        }
        return buffers_[drawn_].data();
    }
    gfx::Color* enlarged() {
        enlarged_.resize(size_t(case_.Width) * case_.Height);
        return enlarged_.data();
    }

    const Case& case_;
    std::array<std::vector<gfx::Color>, 2> buffers_;
    std::array<int64_t, 2> shows_{-1, -1};
    int32_t drawn_ = 0;
    int64_t frame_number_ = 0;
    int32_t scrolls_ = 0;
    std::vector<gfx::Color> frame_, enlarged_;
    gfx::MemoryCanvas* canvas_ = nullptr;
};

// A rectangle as "left,top right,bottom".
std::string Corners(const gfx::Rect& r) {
    return std::to_string(r.Left) + "," + std::to_string(r.Top) + " " + std::to_string(r.Right) +
           "," + std::to_string(r.Bottom);
}

struct SequenceRun {
    explicit SequenceRun(const Case& c)
        : Case_(c),
          SceneWidth(gfx::SceneLength(c.Width, c.Scale)),
          SceneHeight(gfx::SceneLength(c.Height, c.Scale)),
          Target(c),
          Twin(Settings(), MakeMemoryPlatform(SceneWidth, SceneHeight, 1700000000),
               testing::SyntheticPictures()),
          Flight(Settings(), Platform(), testing::SyntheticPictures()),
          Sequence(Flight) {
        Twin.SetUp();
        Flight.SetUp();
        if (c.Figures) Sequence.ShowFigures("FPS 10.0 CPU 1.5%");
    }

    ScenePlatform Platform() {
        ScenePlatform platform = MakeMemoryPlatform(SceneWidth, SceneHeight, 1700000000);
        platform.MakeFrameSurface = [this](int32_t width, int32_t height) {
            return Target.MakeFrame(width, height);
        };
        return platform;
    }

    // The twin's frame as the output should show it.
    std::vector<gfx::Color> Expected() const {
        const auto frame = dynamic_cast<const gfx::MemoryCanvas&>(*Twin.WorkBitmap).Pixels();
        std::vector<gfx::Color> shown(size_t(Case_.Width) * Case_.Height);
        gfx::EnlargeRect(frame.data(), SceneWidth, shown.data(), Case_.Width, Case_.Width,
                         Case_.Height, {0, 0, SceneWidth, SceneHeight}, Case_.Scale);
        return shown;
    }

    // The first pixel outside the figures' box where the output differs, or an empty string;
    // inside the box only black and white.
    std::string Difference() const {
        const std::vector<gfx::Color> expected = Expected();
        const std::vector<gfx::Color>& shown = Target.Shown();
        const gfx::Rect box = FrameFigures::Place(Case_.Width, Case_.Height);
        for (int32_t y = 0; y < Case_.Height; ++y) {
            for (int32_t x = 0; x < Case_.Width; ++x) {
                const size_t i = size_t(y) * Case_.Width + x;
                const bool inBox = Case_.Figures && x >= box.Left && x < box.Right &&
                                   y >= box.Top && y < box.Bottom;
                const bool good =
                    inBox ? shown[i] == 0 || shown[i] == 0x00FFFFFF : shown[i] == expected[i];
                if (!good) return Corners({x, y, x + 1, y + 1});
            }
        }
        return {};
    }

    // How many of the frames went as rectangles.
    int32_t Frames(int32_t count) {
        int32_t incremental = 0;
        for (int32_t frame = 0; frame < count; ++frame) {
            Twin.Step();
            Sequence.Step(Target, Target.Next());
            const std::string difference = Difference();
            EXPECT_EQ(difference, "") << "frame " << frame;
            if (!difference.empty()) break;
            incremental += Target.LastWhole ? 0 : 1;
        }
        return incremental;
    }

    const Case& Case_;
    int32_t SceneWidth, SceneHeight;
    Output Target;
    FlightScene Twin;
    FlightScene Flight;
    FrameSequence Sequence;
};

class FrameSequenceCase : public ::testing::TestWithParam<Case> {};

TEST_P(FrameSequenceCase, OutputShowsTheMemoryCanvasFrameBlockForPixelAfterEveryFrame) {
    const Case& c = GetParam();
    SequenceRun run(c);
    const int32_t incremental = run.Frames(60);
    // The rectangles are what is tested: most frames go so, and where scrolls fail, not all.
    EXPECT_GE(incremental, c.MinIncremental);
    if (c.FailEvery > 0) {
        EXPECT_LT(incremental, 59);
    }
}

const Case kCases[] = {
    {"Window", Kind::KeptWindow, 640, 480, 1, false, 0, 50},
    {"WindowAtTwoCut", Kind::KeptWindow, 1281, 721, 2, false, 0, 50},
    {"WindowAtThreeWithFigures", Kind::KeptWindow, 1600, 1201, 3, true, 0, 50},
    {"WindowWhoseScrollFails", Kind::KeptWindow, 1000, 700, 2, true, 3, 20},
    {"TwoBuffers", Kind::TwoBuffers, 640, 480, 1, true, 0, 50},
    {"TwoBuffersAtTwoCut", Kind::TwoBuffers, 1333, 711, 2, false, 0, 50},
    {"TwoBuffersAtThreeWithFigures", Kind::TwoBuffers, 1601, 1199, 3, true, 0, 50},
    {"TwoBuffersWhoseScrollFails", Kind::TwoBuffers, 900, 600, 1, false, 4, 20},
    {"OutputSmallerThanTheFigures", Kind::KeptWindow, 90, 7, 2, true, 0, 0},
};

INSTANTIATE_TEST_SUITE_P(Outputs, FrameSequenceCase, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// A window whose content was lost gets the last frame whole, as it was, without a step.
TEST(FrameSequence, HeldFrameIsPutWholeAgain) {
    const Case c{"", Kind::KeptWindow, 1000, 700, 2, true, 0};
    SequenceRun run(c);
    run.Frames(5);
    run.Target.Shown().assign(run.Target.Shown().size(), kPoison);
    run.Sequence.PutHeld(run.Target);
    EXPECT_TRUE(run.Target.LastWhole);
    EXPECT_EQ(run.Difference(), "");
}

// The figures' box: the longest text's width and the glyphs' height with their padding, at
// the lower left, cut at the edges; the text white on black.
TEST(FrameSequence, FiguresAreDrawnInTheirBoxAtTheLowerLeft) {
    EXPECT_EQ(Corners(FrameFigures::Place(1920, 1080)), "0,1069 147,1080");
    EXPECT_EQ(Corners(FrameFigures::Place(100, 5)), "0,0 100,5");
    FrameFigures figures;
    figures.Show("1");
    std::vector<gfx::Color> pixels(200 * 20, kPoison);
    EXPECT_EQ(Corners(figures.Draw(pixels.data(), 200, 20)), "0,9 147,20");
    EXPECT_EQ(pixels[size_t(8) * 200], kPoison);
    EXPECT_EQ(pixels[size_t(9) * 200 + 146], 0u);
    EXPECT_EQ(pixels[size_t(9) * 200 + 147], kPoison);
    // "1" has its stem in the third column of its glyph, from its top row down.
    EXPECT_EQ(pixels[size_t(11) * 200 + 4], 0x00FFFFFFu);
    EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 0x00FFFFFFu), 10);
}

}  // namespace
}  // namespace scene
