#pragma once

#include <windows.h>

#include <cstdint>

#include "gfx/canvas.h"
#include "gfx/image.h"

namespace gfx {

// A surface over a memory DC holding a 32-bit top-down DIB section, so that GDI draws on it
// (the desktop snapshot, fills, the presentation) and its pixels can be read and written
// directly. It gives the same pixels as MemoryCanvas for the same operations, and copies only
// from other GDI canvases.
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
    // After GDI's queue has been flushed.
    PixelRows DirectPixels() override;

    // The DC for GDI to draw on or read from; the pixels are touched directly again only after
    // GDI's queue has been flushed.
    HDC Dc() const;
    // The pixel as 0x00BBGGRR, read from the DIB after flushing GDI's queue.
    Color Pixel(int32_t x, int32_t y) const;
    Image ToImage() const;
    // The pixels as 0x00RRGGBB, in rows of Stride(), after flushing GDI's queue: for the
    // presentation's own copies, which need no flush after writing them.
    const uint32_t* Bits() const;
    uint32_t* Bits();
    int32_t Stride() const { return width_ > 0 ? width_ : 1; }

private:
    // Flushes GDI's queue if GDI may have work pending on these pixels.
    void SyncWithGdi() const;

    int32_t width_;
    int32_t height_;
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ previousBitmap_ = nullptr;
    uint32_t* bits_ = nullptr;  // 0x00RRGGBB per pixel, owned by bitmap_
    mutable bool gdiPending_ = false;
};

// Puts the whole of source onto destination's rectangle (0, 0) - (width, height) with SRCCOPY:
// a plain BitBlt one to one; otherwise a stretch, a shrink with HALFTONE and its brush origin for
// a smooth preview, the destination's stretch mode restored afterwards.
void PresentCanvas(HDC destination, int32_t width, int32_t height, const GdiCanvas& source);
// The same onto the rectangle `area` of destination, the halftone brush origin at its corner.
void PresentCanvas(HDC destination, const Rect& area, const GdiCanvas& source);

}  // namespace gfx
