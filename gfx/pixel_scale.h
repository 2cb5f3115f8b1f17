#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "gfx/rect.h"

namespace gfx {

// A monitor's scene is composed at ceil(W / s) x ceil(H / s) and every scene pixel is shown as
// an s x s block of screen pixels.
constexpr int32_t kLargestPixelScale = 8;

// DPI / 96 rounded to the nearest whole number, halves up, within 1..8 (96 -> 1, 120 -> 1,
// 144 -> 2, 192 -> 2, 288 -> 3).
int32_t ScaleForDpi(int32_t dpi);

// The scale to use: the stored Scale when it is 1..8, else the DPI's.
int32_t ChooseScale(int32_t storedScale, int32_t dpi);

// The scene's length for `screen` pixels at scale s: ceil(screen / s); 0 for no pixels.
int32_t SceneLength(int32_t screen, int32_t scale);

// The screen rectangle that the scene rectangle `rect` covers at `scale`, cut at the
// targetWidth x targetHeight screen's edges (and at its left and top).
Rect EnlargedRect(const Rect& rect, int32_t scale, int32_t targetWidth, int32_t targetHeight);

// Copies `rect` (scene pixels) of the source pixels into the target as scale x scale blocks,
// nearest neighbour, cut at the target's right and bottom edges. Strides in pixels. The source
// must hold `rect` once it is cut to the target's scene (SceneLength of the target's sides).
// A scale outside 1..8 throws vz::Exception.
void EnlargeRect(const uint32_t* source, int32_t sourceStride, uint32_t* target,
                 int32_t targetStride, int32_t targetWidth, int32_t targetHeight, const Rect& rect,
                 int32_t scale);

// The scene's picture of a screen picture (a desktop snapshot): the top-left pixel of each
// scale x scale block, the blocks cut at the source's right and bottom edges. The target holds
// SceneLength of each side. Strides in pixels.
void ShrinkToScene(const uint32_t* source, int32_t sourceStride, int32_t sourceWidth,
                   int32_t sourceHeight, uint32_t* target, int32_t targetStride, int32_t scale);

// A monitor's scene: its pixel scale and its size in scene pixels.
struct MonitorScale {
    int32_t Scale = 1;
    int32_t SceneWidth = 0, SceneHeight = 0;
};

// Each monitor's scene, in the monitors' order (screen rectangles), at the stored Scale when it
// is 1..8, else at the scale of the monitor's own DPI, which dpiOf(i) gives for monitor i.
std::vector<MonitorScale> ScaleMonitors(std::span<const Rect> monitors, int32_t storedScale,
                                        const std::function<int32_t(size_t index)>& dpiOf);

}  // namespace gfx
