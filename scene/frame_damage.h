#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "gfx/canvas.h"
#include "scene/flight_scene.h"

namespace scene {

// The frame step for a window that keeps what it showed: the objects move and the ground
// scrolls exactly as in FlightScene::Step, but only what changed since the last frame is
// composed into WorkBitmap — the rows that scrolled in at the top and the places where sprites
// were (moved by the scroll) and are now. Every composed rectangle holds exactly the pixels
// Step would have put there; the rest of WorkBitmap is left stale.
//
// The frame sequence (scene/frame_sequence.h) uses it once per frame:
//   damage.Plan();     // the objects move; Scroll() and Rects() are known
//   if (damage.Scroll() > 0)
//       the output moves what it shows down by Scroll (an X server's copy of the window onto
//       itself, sent at once so that it scrolls while the frame is composed); the rows that
//       leave at the bottom are dropped, those at the top are in Rects();
//   damage.Compose();  // WorkBitmap gets the rectangles
//   the output gets those rectangles of WorkBitmap at the same place.
// Step() is Plan() and Compose() together.
// Full() frames have no scroll and one rectangle, the whole screen. The first frame is full;
// call RepaintAll() whenever the output's content cannot be trusted (an expose, a new size).
// Nothing is allocated per frame. The whole frame again without a step (an expose of a held
// frame) is FlightScene::ComposeHeldFrame.
class FrameDamage {
public:
    static constexpr int32_t kMaxRects = 64;
    static constexpr int32_t kMaxSprites = FlightScene::kMaxPlanes + FlightScene::kMaxClouds + 1;

    // Above this share of the screen (in per cent, overlaps counted twice) the damaged
    // rectangles are given up for the whole frame, which is then cheaper to compose and send.
    static constexpr int32_t kWholeFramePercent = 50;

    explicit FrameDamage(FlightScene& scene, int32_t wholeFramePercent = kWholeFramePercent)
        : scene_(scene), wholeFramePercent_(wholeFramePercent) {}

    void Step();
    void Plan();
    void Compose();
    void RepaintAll() { repaintAll_ = true; }

    int32_t Scroll() const { return scroll_; }
    bool Full() const { return full_; }
    std::span<const gfx::Rect> Rects() const { return {rects_.data(), size_t(rectCount_)}; }
    // The scene the frames are planned for.
    FlightScene& Scene() const { return scene_; }

private:
    // Room for the scrolled-in strip and two rectangles (before, now) per sprite.
    static constexpr int32_t kMaxCandidates = 1 + 2 * kMaxSprites;

    void PlanFull(int32_t width, int32_t height);
    void RecordSprites(int32_t width, int32_t height);
    void AddCandidate(const gfx::Rect& rect);
    void MergeCandidates();

    FlightScene& scene_;
    int32_t wholeFramePercent_;
    bool repaintAll_ = true;
    bool full_ = false;
    int32_t scroll_ = 0;
    int32_t width_ = 0, height_ = 0;
    int32_t lastScrollPos_ = 0;

    // Where the sprites of the last frame lay, clipped to the screen.
    std::array<gfx::Rect, kMaxSprites> sprites_{};
    int32_t spriteCount_ = 0;

    std::array<gfx::Rect, kMaxCandidates> candidates_{};
    int32_t candidateCount_ = 0;
    std::array<gfx::Rect, kMaxRects> rects_{};
    int32_t rectCount_ = 0;
};

}  // namespace scene
