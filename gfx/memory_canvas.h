#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "gfx/canvas.h"
#include "gfx/image.h"

namespace gfx {

// How a memory canvas keeps its pixels: as the colours of every interface (0x00BBGGRR), or with
// red and blue swapped (0x00RRGGBB), the order of most TrueColor displays, so that a frame can go
// to the screen without being converted. The raster operations are bitwise and so the same in
// either order; only surfaces of one order copy among themselves.
enum class PixelOrder { Bgr, Rgb };

// Red and blue swapped: turns a colour of one order into the other.
constexpr Color SwapRedBlue(Color c) {
    return (c & 0x0000FF00) | (c & 0x000000FF) << 16 | (c & 0x00FF0000) >> 16;
}

// A portable surface of 32-bit pixels, rows top-down. It copies only from other memory canvases
// of its pixel order. Its pixels are its own, or a caller's storage of width x height colours
// (a display's shared image) that must outlive it. Pixel, SetPixel, the brush and pictures are
// in colours (0x00BBGGRR) whatever the order; Pixels is the storage as it is.
class MemoryCanvas final : public Canvas {
public:
    MemoryCanvas(int32_t width, int32_t height, Color fill = 0x00FFFFFF,
                 PixelOrder order = PixelOrder::Bgr);
    explicit MemoryCanvas(const Image& image, PixelOrder order = PixelOrder::Bgr);
    MemoryCanvas(int32_t width, int32_t height, std::span<Color> storage, PixelOrder order);

    int32_t Width() const override { return width_; }
    int32_t Height() const override { return height_; }
    void CopyRect(const Rect& destRect, Canvas& source, const Rect& sourceRect) override;
    void FillRect(const Rect& rect) override;
    PixelRows DirectPixels() override;

    Color Pixel(int32_t x, int32_t y) const { return FromStored(Data()[Index(x, y)]); }
    void SetPixel(int32_t x, int32_t y, Color color) { Data()[Index(x, y)] = ToStored(color); }
    std::span<const Color> Pixels() const { return {Data(), PixelCount()}; }
    std::span<Color> Pixels() { return {Data(), PixelCount()}; }
    PixelOrder Order() const { return order_; }
    // A canvas over a caller's storage moves to other storage of the same size (further rows of
    // a display's buffer); it then shows the pixels there. Nothing is allocated.
    void Rebind(std::span<Color> storage);
    Image ToImage() const;

private:
    size_t Index(int32_t x, int32_t y) const { return static_cast<size_t>(y) * width_ + x; }
    size_t PixelCount() const { return static_cast<size_t>(width_) * height_; }
    Color* Data() { return external_ != nullptr ? external_ : owned_.data(); }
    const Color* Data() const { return external_ != nullptr ? external_ : owned_.data(); }
    Color ToStored(Color c) const;
    Color FromStored(Color c) const { return ToStored(c); }

    int32_t width_;
    int32_t height_;
    PixelOrder order_;
    std::vector<Color> owned_;
    Color* external_ = nullptr;
};

}  // namespace gfx
