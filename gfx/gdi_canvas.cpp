/*
 * Keeps one block of 32-bit pixels that two sides work on: GDI through a memory DC, and the CPU
 * through a pointer into the DIB section. GDI may queue its calls, so handing it the DC sets
 * gdiPending_, and code about to touch the pixels calls SyncWithGdi first, which flushes the queue
 * if the flag is set. Colours are swapped between 0x00BBGGRR and the DIB's order on the way in and
 * out. PresentCanvas puts a surface on another DC, stretching it when the sizes differ.
 */
#include "gfx/gdi_canvas.h"

#include <algorithm>

#include "base/exception.h"
#include "gfx/copy_clip.h"
#include "gfx/raster_row.h"

namespace gfx {
namespace {

// The DIB holds 0x00RRGGBB; the interface speaks 0x00BBGGRR.
uint32_t SwapRedBlue(uint32_t c) {
    // Green stays put while the outer bytes trade places: 0x00112233 becomes 0x00332211. The top
    // byte is dropped. Swapping twice restores the colour, so one function serves both directions.
    return (c & 0x0000FF00) | (c & 0x000000FF) << 16 | (c & 0x00FF0000) >> 16;
}

}  // namespace

GdiCanvas::GdiCanvas(int32_t width, int32_t height, Color fill) : width_(width), height_(height) {
    if (width < 0 || height < 0) throw vz::Exception("A surface cannot have a negative size");
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    // A DIB section cannot have a zero side, so an empty surface gets a side of 1 here while
    // width_ and height_ keep the zero.
    info.bmiHeader.biWidth = std::max(width, 1);
    info.bmiHeader.biHeight = -std::max(height, 1);  // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    dc_ = CreateCompatibleDC(nullptr);
    bitmap_ = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    // The destructor does not run when this constructor throws, so whichever handle was made is
    // released here.
    if (dc_ == nullptr || bitmap_ == nullptr) {
        if (bitmap_ != nullptr) DeleteObject(bitmap_);
        if (dc_ != nullptr) DeleteDC(dc_);
        throw vz::Exception("Cannot create a drawing surface of " + std::to_string(width) + " x " +
                            std::to_string(height) + " pixels");
    }
    bits_ = static_cast<uint32_t*>(bits);
    // From here dc_ and bits_ reach the same pixels. The DC's first bitmap is kept for the
    // destructor.
    previousBitmap_ = SelectObject(dc_, bitmap_);
    std::fill_n(bits_, static_cast<size_t>(std::max(width, 1)) * std::max(height, 1),
                SwapRedBlue(fill & 0x00FFFFFF));
}

GdiCanvas::GdiCanvas(const Image& image) : GdiCanvas(image.Width, image.Height, 0) {
    // The delegated constructor has finished by now, so a throw here does run the destructor and
    // releases the handles. The check must precede the transform, which writes one DIB pixel per
    // picture pixel.
    if (image.Pixels.size() != static_cast<size_t>(width_) * height_) {
        throw vz::Exception("A picture's pixels do not match its size");
    }
    std::transform(image.Pixels.begin(), image.Pixels.end(), bits_,
                   [](Color c) { return SwapRedBlue(c & 0x00FFFFFF); });
}

GdiCanvas::~GdiCanvas() {
    // A bitmap cannot be deleted while it is selected into a DC, so the first one goes back before
    // anything is released.
    SelectObject(dc_, previousBitmap_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
}

void GdiCanvas::CopyRect(const Rect& destRect, Canvas& source, const Rect& sourceRect) {
    auto* from = dynamic_cast<GdiCanvas*>(&source);
    if (from == nullptr) throw vz::Exception("A GDI surface copies only from GDI surfaces");
    const RasterOp op = CopyMode();
    if (op != kSrcCopy && op != kSrcAnd && op != kSrcPaint) {
        throw vz::Exception("Unsupported raster operation");
    }
    // Clipped here, so that neither side is ever read or written outside its pixels.
    const auto clip = ClipCopy(destRect, width_, height_, sourceRect, from->width_, from->height_);
    if (!clip) return;
    if (from == this) {
        // Overlap within one surface is rare and left to GDI.
        BitBlt(dc_, clip->DestX, clip->DestY, clip->Width, clip->Height, dc_, clip->SourceX,
               clip->SourceY, op);
        gdiPending_ = true;
        return;
    }
    // Between two DIB sections the bitwise operation is done on the pixels themselves: the same
    // result as BitBlt's, without its cost per call, which dominates a frame of small sprites.
    SyncWithGdi();
    // The source may have GDI work queued too, and its rows are read directly below.
    from->SyncWithGdi();
    for (int32_t row = 0; row < clip->Height; ++row) {
        RasterRow(
            bits_ + static_cast<size_t>(clip->DestY + row) * width_ + clip->DestX,
            from->bits_ + static_cast<size_t>(clip->SourceY + row) * from->width_ + clip->SourceX,
            clip->Width, op);
    }
}

void GdiCanvas::FillRect(const Rect& rect) {
    const auto clip = ClipRect(rect, width_, height_);
    if (!clip) return;
    // A COLORREF has red in the low byte, as Color does, so no swap is needed. The mask clears the
    // top byte, which GDI would take as a palette flag.
    HBRUSH brush = CreateSolidBrush(BrushColor() & 0x00FFFFFF);
    if (brush == nullptr) throw vz::Exception("Cannot create a brush");
    const RECT area{clip->Left, clip->Top, clip->Right, clip->Bottom};
    ::FillRect(dc_, &area, brush);
    DeleteObject(brush);
    gdiPending_ = true;
}

// Marks the surface before the caller draws. The next sync clears the mark, so a caller that draws
// again after it must call Dc() again rather than reuse a kept handle.
HDC GdiCanvas::Dc() const {
    gdiPending_ = true;
    return dc_;
}

void GdiCanvas::SyncWithGdi() const {
    if (!gdiPending_) return;
    GdiFlush();
    gdiPending_ = false;
}

PixelRows GdiCanvas::DirectPixels() {
    SyncWithGdi();
    return {bits_, width_, height_, kGdiDibLayout};
}

// Nothing is clipped here: x and y must lie inside the surface.
Color GdiCanvas::Pixel(int32_t x, int32_t y) const {
    SyncWithGdi();
    return SwapRedBlue(bits_[static_cast<size_t>(y) * width_ + x] & 0x00FFFFFF);
}

const uint32_t* GdiCanvas::Bits() const {
    SyncWithGdi();
    return bits_;
}

uint32_t* GdiCanvas::Bits() {
    SyncWithGdi();
    return bits_;
}

Image GdiCanvas::ToImage() const {
    SyncWithGdi();
    Image image{width_, height_, std::vector<Color>(static_cast<size_t>(width_) * height_)};
    std::transform(bits_, bits_ + image.Pixels.size(), image.Pixels.begin(),
                   [](uint32_t c) { return SwapRedBlue(c & 0x00FFFFFF); });
    return image;
}

void PresentCanvas(HDC destination, int32_t width, int32_t height, const GdiCanvas& source) {
    PresentCanvas(destination, Rect{0, 0, width, height}, source);
}

void PresentCanvas(HDC destination, const Rect& area, const GdiCanvas& source) {
    const int32_t x = area.Left, y = area.Top;
    const int32_t width = area.Right - area.Left, height = area.Bottom - area.Top;
    if (width == source.Width() && height == source.Height()) {
        BitBlt(destination, x, y, width, height, source.Dc(), 0, 0, SRCCOPY);
        return;
    }
    // One smaller side is enough: 200 x 50 from 100 x 100 counts as a shrink although the width
    // grows.
    const bool shrink = width < source.Width() || height < source.Height();
    const int previousMode = shrink ? SetStretchBltMode(destination, HALFTONE) : 0;
    POINT previousOrigin{};
    // The brush origin has to be set after HALFTONE is chosen, or the halftone brush is
    // misaligned.
    if (shrink) SetBrushOrgEx(destination, x, y, &previousOrigin);
    StretchBlt(destination, x, y, width, height, source.Dc(), 0, 0, source.Width(), source.Height(),
               SRCCOPY);
    if (shrink) {
        SetBrushOrgEx(destination, previousOrigin.x, previousOrigin.y, nullptr);
        SetStretchBltMode(destination, previousMode);
    }
}

}  // namespace gfx
