/*
 * Keeps a drawing as two layers of one size: the inks, and a silhouette of the pixels painted so
 * far. Paint extends the silhouette, while Tint and Outline only recolour pixels already in it, so
 * they must come after the Paint calls they decorate. Image and Mask read the layers without
 * changing them.
 */
#include "tools/art/sprite.h"

#include <cstdlib>
#include <utility>

namespace vz::art {

Sprite::Sprite(int32_t width, int32_t height)
    : colours_(width, height), silhouette_(static_cast<size_t>(width) * height, false) {}

bool Sprite::Covers(int32_t x, int32_t y) const {
    // Positions outside the frame count as uncovered, so NearOutside may probe past the edge and a
    // shape touching the frame is outlined there too.
    if (x < 0 || y < 0 || x >= Width() || y >= Height()) return false;
    return silhouette_[static_cast<size_t>(y) * Width() + x];
}

template <typename Visit>
void Sprite::ForEachPixelIn(const Shape& shape, Visit visit) {
    for (int32_t y = 0; y < Height(); ++y) {
        for (int32_t x = 0; x < Width(); ++x) {
            if (shape(x + 0.5, y + 0.5)) visit(x, y);
        }
    }
}

void Sprite::Paint(const Shape& shape, const Brush& brush) {
    ForEachPixelIn(shape, [&](int32_t x, int32_t y) {
        silhouette_[static_cast<size_t>(y) * Width() + x] = true;
        colours_.Set(x, y, brush(x, y));
    });
}

void Sprite::Tint(const Shape& shape, const Brush& brush) {
    ForEachPixelIn(shape, [&](int32_t x, int32_t y) {
        if (Covers(x, y)) colours_.Set(x, y, brush(x, y));
    });
}

bool Sprite::NearOutside(int32_t x, int32_t y, int32_t reach) const {
    for (int32_t dy = -reach; dy <= reach; ++dy) {
        for (int32_t dx = -reach; dx <= reach; ++dx) {
            // The distance is counted in steps along rows and columns: reach 1 looks at the four
            // direct neighbours, reach 2 at a diamond of 13 pixels including this one.
            if (std::abs(dx) + std::abs(dy) <= reach && !Covers(x + dx, y + dy)) return true;
        }
    }
    return false;
}

// The line is drawn inwards and the silhouette does not grow: a long bar 10 pixels wide keeps 6 of
// its own ink at thickness 2.
void Sprite::Outline(Ink ink, int32_t thickness) {
    std::vector<std::pair<int32_t, int32_t>> edge;
    for (int32_t y = 0; y < Height(); ++y) {
        for (int32_t x = 0; x < Width(); ++x) {
            if (Covers(x, y) && NearOutside(x, y, thickness)) edge.emplace_back(x, y);
        }
    }
    for (auto [x, y] : edge) colours_.Set(x, y, ink);
}

IndexedImage Sprite::Image() const {
    // Black here pairs with white in Mask: ANDing the mask onto a background and then ORing the
    // image leaves the background intact around the sprite.
    IndexedImage image(Width(), Height(), Ink::Black);
    for (int32_t y = 0; y < Height(); ++y) {
        for (int32_t x = 0; x < Width(); ++x) {
            if (Covers(x, y)) image.Set(x, y, colours_.At(x, y));
        }
    }
    return image;
}

IndexedImage Sprite::Mask() const {
    IndexedImage mask(Width(), Height(), Ink::White);
    for (int32_t y = 0; y < Height(); ++y) {
        for (int32_t x = 0; x < Width(); ++x) {
            if (Covers(x, y)) mask.Set(x, y, Ink::Black);
        }
    }
    return mask;
}

}  // namespace vz::art
