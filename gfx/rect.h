#pragma once

#include <algorithm>
#include <cstdint>

namespace gfx {

// Left, top inclusive; right, bottom exclusive.
struct Rect {
    int32_t Left, Top, Right, Bottom;
};

inline int64_t Area(const Rect& r) { return int64_t{r.Right - r.Left} * (r.Bottom - r.Top); }

// The smallest rectangle holding both.
inline Rect Union(const Rect& a, const Rect& b) {
    return {std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
            std::max(a.Bottom, b.Bottom)};
}

// The common part of both in out; false when they have none.
inline bool Intersect(const Rect& a, const Rect& b, Rect& out) {
    out = {std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
           std::min(a.Bottom, b.Bottom)};
    return out.Left < out.Right && out.Top < out.Bottom;
}

}  // namespace gfx
