/*
 * Converts between a small scene and a screen on which each scene pixel becomes a square block of
 * whole-number size. A scale comes from a stored choice or from the monitor's DPI, and SceneLength
 * then tells how many scene pixels cover a screen length. EnlargeRect draws a changed scene
 * rectangle onto the screen, cutting blocks at its right and bottom edges, and ShrinkToScene goes
 * the other way by sampling. Spans are half-open throughout, and the public functions that take a
 * scale check it before dividing by it or indexing with it.
 */
#include "gfx/pixel_scale.h"

#include <algorithm>
#include <cstring>

#include "base/exception.h"

namespace gfx {
namespace {

constexpr int32_t kBaseDpi = 96;

void CheckScale(int32_t scale) {
    if (scale < 1 || scale > kLargestPixelScale) {
        throw vz::Exception("a pixel scale of " + std::to_string(scale) + " is outside 1 to " +
                            std::to_string(kLargestPixelScale));
    }
}

// The screen span [first, last) of the scene span [first, last) at `scale`, within [0, limit).
void EnlargeSpan(int32_t first, int32_t last, int32_t scale, int32_t limit, int32_t& screenFirst,
                 int32_t& screenLast) {
    // The product is formed in 64 bits so it cannot overflow before the clamp. Scene span 3 to 5
    // at scale 3 with limit 13 gives 9 to 13, the second block losing its last two pixels.
    screenFirst = static_cast<int32_t>(std::clamp<int64_t>(int64_t{first} * scale, 0, limit));
    screenLast = static_cast<int32_t>(std::clamp<int64_t>(int64_t{last} * scale, 0, limit));
}

// One scene row into a screen row: each pixel `Scale` times, the last block cut at `width`
// screen pixels. The scale is a template argument so that the inner loop unrolls.
template <int32_t Scale>
void EnlargeRow(const uint32_t* source, uint32_t* target, int32_t width) {
    if constexpr (Scale == 1) {
        std::memcpy(target, source, static_cast<size_t>(width) * sizeof(uint32_t));
        return;
    }
    // Width 7 at scale 3 gives two whole blocks and one leftover pixel from source[2].
    const int32_t whole = width / Scale;
    for (int32_t x = 0; x < whole; ++x) {
        const uint32_t pixel = source[x];
        for (int32_t i = 0; i < Scale; ++i) target[i] = pixel;
        target += Scale;
    }
    // When the width divides evenly the loop does not run, so source[whole], which may lie past
    // the row, is not read.
    for (int32_t i = 0; i < width % Scale; ++i) target[i] = source[whole];
}

// A stored value out of range, such as 0, counts as no choice and leaves the decision to the DPI.
bool Chosen(int32_t storedScale) { return storedScale >= 1 && storedScale <= kLargestPixelScale; }

using RowEnlarger = void (*)(const uint32_t*, uint32_t*, int32_t);

// Indexed by scale - 1. A larger kLargestPixelScale needs more entries here, or the added slots
// would be null pointers.
constexpr RowEnlarger kRowEnlargers[kLargestPixelScale] = {
    EnlargeRow<1>, EnlargeRow<2>, EnlargeRow<3>, EnlargeRow<4>,
    EnlargeRow<5>, EnlargeRow<6>, EnlargeRow<7>, EnlargeRow<8>,
};

}  // namespace

int32_t ScaleForDpi(int32_t dpi) {
    // Adding half the base rounds to the nearest scale, halves going up: 120 gives 168 / 96 = 1,
    // and 144 gives 192 / 96 = 2. A DPI of 0 gives 0, which the clamp raises to 1.
    const int64_t rounded = (int64_t{dpi} + kBaseDpi / 2) / kBaseDpi;
    return static_cast<int32_t>(std::clamp<int64_t>(rounded, 1, kLargestPixelScale));
}

int32_t ChooseScale(int32_t storedScale, int32_t dpi) {
    return Chosen(storedScale) ? storedScale : ScaleForDpi(dpi);
}

int32_t SceneLength(int32_t screen, int32_t scale) {
    CheckScale(scale);
    if (screen <= 0) return 0;
    // Rounds up so that a partly visible block still has a scene pixel: 1366 at scale 4 gives 1369
    // / 4 = 342, covering 1368 screen pixels.
    return static_cast<int32_t>((int64_t{screen} + scale - 1) / scale);
}

Rect EnlargedRect(const Rect& rect, int32_t scale, int32_t targetWidth, int32_t targetHeight) {
    CheckScale(scale);
    Rect out{};
    // The limits are held at 0 or above because std::clamp requires its lower bound not to exceed
    // the upper one.
    EnlargeSpan(rect.Left, rect.Right, scale, std::max(targetWidth, 0), out.Left, out.Right);
    EnlargeSpan(rect.Top, rect.Bottom, scale, std::max(targetHeight, 0), out.Top, out.Bottom);
    return out;
}

void EnlargeRect(const uint32_t* source, int32_t sourceStride, uint32_t* target,
                 int32_t targetStride, int32_t targetWidth, int32_t targetHeight, const Rect& rect,
                 int32_t scale) {
    // Also checks the scale, so this must come before the table lookup below.
    const Rect screen = EnlargedRect(rect, scale, targetWidth, targetHeight);
    if (screen.Left >= screen.Right || screen.Top >= screen.Bottom) return;
    const RowEnlarger enlargeRow = kRowEnlargers[scale - 1];
    // The screen rectangle starts on a block's edge, since both its start and the rectangle's
    // are multiples of the scale (or 0).
    const int32_t sceneLeft = screen.Left / scale;
    const int32_t width = screen.Right - screen.Left;
    const size_t rowBytes = static_cast<size_t>(width) * sizeof(uint32_t);
    // Takes one block of screen rows per pass. Scene rows 2 to 4 at scale 3 on a target 11 high
    // cover screen rows 6 to 11: the first pass does 6 to 9, the second 9 to 11, cut by the
    // target.
    for (int32_t y = screen.Top; y < screen.Bottom;) {
        const int32_t sceneY = y / scale;
        const int32_t blockEnd = std::min(screen.Bottom, (sceneY + 1) * scale);
        uint32_t* first = target + static_cast<ptrdiff_t>(y) * targetStride + screen.Left;
        enlargeRow(source + static_cast<ptrdiff_t>(sceneY) * sourceStride + sceneLeft, first,
                   width);
        // The block's other rows are identical, so the finished one is copied instead of being
        // enlarged again.
        for (int32_t row = y + 1; row < blockEnd; ++row) {
            std::memcpy(target + static_cast<ptrdiff_t>(row) * targetStride + screen.Left, first,
                        rowBytes);
        }
        y = blockEnd;
    }
}

void ShrinkToScene(const uint32_t* source, int32_t sourceStride, int32_t sourceWidth,
                   int32_t sourceHeight, uint32_t* target, int32_t targetStride, int32_t scale) {
    const int32_t width = SceneLength(sourceWidth, scale);
    const int32_t height = SceneLength(sourceHeight, scale);
    for (int32_t y = 0; y < height; ++y) {
        const uint32_t* from = source + static_cast<ptrdiff_t>(y) * scale * sourceStride;
        uint32_t* to = target + static_cast<ptrdiff_t>(y) * targetStride;
        // Takes the top-left pixel of each block without averaging. A width of 7 at scale 3 reads
        // columns 0, 3 and 6, so rounding the length up never reads past the source.
        for (int32_t x = 0; x < width; ++x) to[x] = from[static_cast<ptrdiff_t>(x) * scale];
    }
}

std::vector<MonitorScale> ScaleMonitors(std::span<const Rect> monitors, int32_t storedScale,
                                        const std::function<int32_t(size_t index)>& dpiOf) {
    std::vector<MonitorScale> scales;
    scales.reserve(monitors.size());
    for (size_t i = 0; i < monitors.size(); ++i) {
        const Rect& area = monitors[i];
        // The DPI is asked only where it decides.
        const int32_t scale = Chosen(storedScale) ? storedScale : ScaleForDpi(dpiOf(i));
        scales.push_back({scale, SceneLength(area.Right - area.Left, scale),
                          SceneLength(area.Bottom - area.Top, scale)});
    }
    return scales;
}

}  // namespace gfx
