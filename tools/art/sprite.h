#pragma once

#include <cstdint>
#include <vector>

#include "tools/art/brush.h"
#include "tools/art/indexed_image.h"
#include "tools/art/shape.h"

namespace vz::art {

// One frame being drawn: its colours and, apart from them, its silhouette. The sheet's
// image and mask both come from the silhouette, so black pixels inside the object stay
// part of it and the image is black exactly outside it.
class Sprite {
public:
    Sprite(int32_t width, int32_t height);

    int32_t Width() const { return colours_.Width(); }
    int32_t Height() const { return colours_.Height(); }
    bool Covers(int32_t x, int32_t y) const;

    // Adds the shape to the object.
    void Paint(const Shape& shape, const Brush& brush);
    // Recolours the part of the object inside the shape; the silhouette stays as it is.
    void Tint(const Shape& shape, const Brush& brush);
    // Recolours the object's pixels within `thickness` steps (side-on) of its outside or of
    // the frame's edge.
    void Outline(Ink ink, int32_t thickness = 1);

    IndexedImage Image() const;
    IndexedImage Mask() const;

private:
    bool NearOutside(int32_t x, int32_t y, int32_t reach) const;
    template <typename Visit>
    void ForEachPixelIn(const Shape& shape, Visit visit);

    IndexedImage colours_;
    std::vector<bool> silhouette_;
};

}  // namespace vz::art
