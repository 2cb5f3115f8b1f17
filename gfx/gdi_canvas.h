#pragma once

#include <windows.h>

#include <cstdint>

#include "gfx/canvas.h"
#include "gfx/image.h"

namespace gfx {

// A surface over a memory DC holding a 32-bit top-down DIB section, so that GDI draws on it
// (BitBlt, StretchBlt, the desktop snapshot) and its pixels can be read back. It gives the same
// pixels as MemoryCanvas for the same operations, and copies only from other GDI canvases.
class GdiCanvas final : public Canvas {
public:
    GdiCanvas(int32_t width, int32_t height, Color fill = 0x00FFFFFF);
    explicit GdiCanvas(const Image& image);
    ~GdiCanvas() override;
    GdiCanvas(const GdiCanvas&) = delete;
    GdiCanvas& operator=(const GdiCanvas&) = delete;

    int32_t Width() const override { return width_; }
    int32_t Height() const override { return height_; }
    void CopyRect(const Rect& destRect, Canvas& source, const Rect& sourceRect) override;
    void FillRect(const Rect& rect) override;

    HDC Dc() const { return dc_; }
    // The pixel as 0x00BBGGRR, read from the DIB after flushing GDI's queue.
    Color Pixel(int32_t x, int32_t y) const;
    Image ToImage() const;

private:
    int32_t width_;
    int32_t height_;
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ previousBitmap_ = nullptr;
    uint32_t* bits_ = nullptr;  // 0x00RRGGBB per pixel, owned by bitmap_
};

// Stretches the whole of source onto destination's rectangle (0, 0) - (width, height) with
// SRCCOPY. A shrink uses HALFTONE with its brush origin for a smooth preview; a one-to-one
// copy is left to the default mode. The destination's stretch mode is restored afterwards.
void PresentCanvas(HDC destination, int32_t width, int32_t height, const GdiCanvas& source);

}  // namespace gfx
