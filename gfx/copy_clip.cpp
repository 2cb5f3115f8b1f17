/*
 * Clips rectangle copies and fills to the surfaces they touch. ClipCopy rejects unequal sizes
 * first, then runs ClipAxis separately on the horizontal and vertical axes; one axis with nothing
 * left makes the whole copy empty.
 */
#include "gfx/copy_clip.h"

#include <algorithm>

#include "base/exception.h"

namespace gfx {
namespace {

// Shrinks one axis of a copy so that [dest, dest + size) lies in [0, destLimit) and
// [source, source + size) in [0, sourceLimit). Computed in 64 bits so extreme positions cannot
// overflow.
bool ClipAxis(int64_t& dest, int64_t& source, int64_t& size, int64_t destLimit,
              int64_t sourceLimit) {
    // One skip serves both sides, so source and destination pixels stay paired. With dest -3,
    // source 2 and size 10, skip is 3, giving dest 0, source 5 and size 7.
    const int64_t skip = std::max({int64_t{0}, -dest, -source});
    dest += skip;
    source += skip;
    size -= skip;
    // A start at or beyond its limit makes its difference zero or negative, so the axis reports
    // empty.
    size = std::min({size, destLimit - dest, sourceLimit - source});
    return size > 0;
}

}  // namespace

std::optional<ClippedCopy> ClipCopy(const Rect& destRect, int32_t destWidth, int32_t destHeight,
                                    const Rect& sourceRect, int32_t sourceWidth,
                                    int32_t sourceHeight) {
    // Widened before subtracting, since Right minus Left can exceed 32 bits. An inverted rectangle
    // gives a negative size, which ClipAxis later turns into an empty result.
    int64_t width = int64_t{destRect.Right} - destRect.Left;
    int64_t height = int64_t{destRect.Bottom} - destRect.Top;
    if (width != int64_t{sourceRect.Right} - sourceRect.Left ||
        height != int64_t{sourceRect.Bottom} - sourceRect.Top) {
        throw vz::Exception("A rectangle copy needs source and destination of the same size");
    }
    int64_t destX = destRect.Left, destY = destRect.Top;
    int64_t sourceX = sourceRect.Left, sourceY = sourceRect.Top;
    if (!ClipAxis(destX, sourceX, width, destWidth, sourceWidth) ||
        !ClipAxis(destY, sourceY, height, destHeight, sourceHeight)) {
        return std::nullopt;
    }
    return ClippedCopy{static_cast<int32_t>(destX),   static_cast<int32_t>(destY),
                       static_cast<int32_t>(sourceX), static_cast<int32_t>(sourceY),
                       static_cast<int32_t>(width),   static_cast<int32_t>(height)};
}

std::optional<Rect> ClipRect(const Rect& rect, int32_t width, int32_t height) {
    Rect clipped{};
    if (!Intersect(rect, {0, 0, width, height}, clipped)) return std::nullopt;
    return clipped;
}

}  // namespace gfx
