#include "gfx/memory_canvas.h"

#include <algorithm>

#include "base/exception.h"
#include "gfx/copy_clip.h"
#include "gfx/raster_row.h"

namespace gfx {
namespace {

constexpr Color kColorBits = 0x00FFFFFF;

size_t PixelCount(int32_t width, int32_t height) {
    if (width < 0 || height < 0) throw vz::Exception("A surface cannot have a negative size");
    return static_cast<size_t>(width) * static_cast<size_t>(height);
}

}  // namespace

MemoryCanvas::MemoryCanvas(int32_t width, int32_t height, Color fill)
    : width_(width), height_(height), pixels_(PixelCount(width, height), fill & kColorBits) {}

MemoryCanvas::MemoryCanvas(const Image& image)
    : width_(image.Width), height_(image.Height), pixels_(PixelCount(image.Width, image.Height)) {
    if (image.Pixels.size() != pixels_.size()) {
        throw vz::Exception("A picture's pixels do not match its size");
    }
    std::transform(image.Pixels.begin(), image.Pixels.end(), pixels_.begin(),
                   [](Color c) { return c & kColorBits; });
}

void MemoryCanvas::CopyRect(const Rect& destRect, Canvas& source, const Rect& sourceRect) {
    auto* from = dynamic_cast<MemoryCanvas*>(&source);
    if (from == nullptr) throw vz::Exception("A memory surface copies only from memory surfaces");
    const RasterOp op = CopyMode();
    if (op != kSrcCopy && op != kSrcAnd && op != kSrcPaint) {
        throw vz::Exception("Unsupported raster operation");
    }
    const auto clip = ClipCopy(destRect, width_, height_, sourceRect, from->width_, from->height_);
    if (!clip) return;
    // Within one surface, rows moving down are done bottom-up so none is read after it changed.
    const bool upward = from == this && clip->DestY > clip->SourceY;
    for (int32_t r = 0; r < clip->Height; ++r) {
        const int32_t row = upward ? clip->Height - 1 - r : r;
        RasterRow(&pixels_[Index(clip->DestX, clip->DestY + row)],
                  &from->pixels_[from->Index(clip->SourceX, clip->SourceY + row)], clip->Width, op);
    }
}

void MemoryCanvas::FillRect(const Rect& rect) {
    const auto clip = ClipRect(rect, width_, height_);
    if (!clip) return;
    const Color color = BrushColor() & kColorBits;
    for (int32_t y = clip->Top; y < clip->Bottom; ++y) {
        std::fill_n(&pixels_[Index(clip->Left, y)], clip->Right - clip->Left, color);
    }
}

Image MemoryCanvas::ToImage() const { return Image{width_, height_, pixels_}; }

}  // namespace gfx
