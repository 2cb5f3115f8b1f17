#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "gfx/canvas.h"
#include "gfx/image.h"

namespace gfx {

// A portable surface of 32-bit pixels (0x00BBGGRR), rows top-down. It copies only from other
// memory canvases.
class MemoryCanvas final : public Canvas {
public:
    MemoryCanvas(int32_t width, int32_t height, Color fill = 0x00FFFFFF);
    explicit MemoryCanvas(const Image& image);

    int32_t Width() const override { return width_; }
    int32_t Height() const override { return height_; }
    void CopyRect(const Rect& destRect, Canvas& source, const Rect& sourceRect) override;
    void FillRect(const Rect& rect) override;

    Color Pixel(int32_t x, int32_t y) const { return pixels_[Index(x, y)]; }
    void SetPixel(int32_t x, int32_t y, Color color) { pixels_[Index(x, y)] = color; }
    std::span<const Color> Pixels() const { return pixels_; }
    Image ToImage() const;

private:
    size_t Index(int32_t x, int32_t y) const { return static_cast<size_t>(y) * width_ + x; }

    int32_t width_;
    int32_t height_;
    std::vector<Color> pixels_;
};

}  // namespace gfx
