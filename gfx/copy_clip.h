#pragma once

#include <cstdint>
#include <optional>

#include "gfx/canvas.h"

namespace gfx {

// The part of a same-size rectangle copy that lies inside both the source and the destination:
// where it starts on each, and its size (both above zero).
struct ClippedCopy {
    int32_t DestX, DestY, SourceX, SourceY, Width, Height;
};

// Clips a copy of sourceRect (on a sourceWidth x sourceHeight surface) onto destRect (on a
// destWidth x destHeight surface). Empty when nothing is left. Raises vz::Exception when the two
// rectangles differ in size, since nothing is ever scaled.
std::optional<ClippedCopy> ClipCopy(const Rect& destRect, int32_t destWidth, int32_t destHeight,
                                    const Rect& sourceRect, int32_t sourceWidth,
                                    int32_t sourceHeight);

// The part of rect inside a width x height surface; empty when nothing is left.
std::optional<Rect> ClipRect(const Rect& rect, int32_t width, int32_t height);

}  // namespace gfx
