#pragma once

#include <cstdint>

#include "gfx/rect.h"

namespace gfx {

// Colours at every interface are 0x00BBGGRR: red in the low byte.
using Color = uint32_t;

// Raster operations by their Windows codes, named so as not to clash with the Windows macros.
using RasterOp = uint32_t;
inline constexpr RasterOp kSrcCopy = 0x00CC0020;   // dest = source
inline constexpr RasterOp kSrcAnd = 0x008800C6;    // dest = dest AND source
inline constexpr RasterOp kSrcPaint = 0x00EE0086;  // dest = dest OR source

// The ways surfaces keep their pixels: a memory canvas in either pixel order, a DIB section.
inline constexpr int32_t kMemoryBgrLayout = 1;
inline constexpr int32_t kMemoryRgbLayout = 2;
inline constexpr int32_t kGdiDibLayout = 3;

// A surface's own pixels, for code that composes rows straight on them: Width x Height, rows
// top-down and Width apart. Surfaces of different Layout do not copy among themselves.
struct PixelRows {
    Color* Pixels = nullptr;
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t Layout = 0;
};

// A drawing surface: a copy mode, a rectangle copy from another surface under that mode, and a
// solid brush with a rectangle fill. Every operation clips on every side, negative positions
// included, against both the source and the destination, so nothing outside either is read or
// written.
class Canvas {
public:
    virtual ~Canvas() = default;

    virtual int32_t Width() const = 0;
    virtual int32_t Height() const = 0;

    void SetCopyMode(RasterOp op) { copyMode_ = op; }
    RasterOp CopyMode() const { return copyMode_; }

    // Copies sourceRect of source onto destRect of this surface under the copy mode. Both
    // rectangles have the same size (nothing is scaled; a size mismatch raises vz::Exception,
    // as does a source of another kind of surface). An empty rectangle copies nothing.
    virtual void CopyRect(const Rect& destRect, Canvas& source, const Rect& sourceRect) = 0;

    void SetBrushColor(Color color) { brushColor_ = color; }
    Color BrushColor() const { return brushColor_; }

    // Fills the rectangle with the brush colour; the copy mode plays no part.
    virtual void FillRect(const Rect& rect) = 0;

    // The pixels, ready to be read and written directly, or no pixels when the surface keeps
    // them out of reach.
    virtual PixelRows DirectPixels() { return {}; }

protected:
    Canvas() = default;
    Canvas(const Canvas&) = default;
    Canvas& operator=(const Canvas&) = default;

private:
    RasterOp copyMode_ = kSrcCopy;
    Color brushColor_ = 0x00FFFFFF;
};

}  // namespace gfx
