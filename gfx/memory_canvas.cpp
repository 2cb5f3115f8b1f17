/*
 * Implements a surface in plain memory whose pixels sit either in its own vector or in a caller's
 * storage; Data() picks between them, and external_ being null means the vector. Colours pass
 * through ToStored on their way in, so copies can work on stored values without converting.
 * CopyRect and FillRect clip first and then go row by row, so row positions are computed from
 * coordinates already inside the surface.
 */
#include "gfx/memory_canvas.h"

#include <algorithm>

#include "base/exception.h"
#include "gfx/copy_clip.h"
#include "gfx/raster_row.h"

namespace gfx {
namespace {

constexpr Color kColorBits = 0x00FFFFFF;

// Signs are checked before the casts, since a negative side would turn into a huge size_t. A zero
// side is allowed and gives no pixels.
size_t CheckedPixelCount(int32_t width, int32_t height) {
    if (width < 0 || height < 0) throw vz::Exception("A surface cannot have a negative size");
    return static_cast<size_t>(width) * static_cast<size_t>(height);
}

}  // namespace

MemoryCanvas::MemoryCanvas(int32_t width, int32_t height, Color fill, PixelOrder order)
    : width_(width), height_(height), order_(order) {
    // ToStored reads order_, which the initialiser list has already set.
    owned_.assign(CheckedPixelCount(width, height), ToStored(fill));
}

MemoryCanvas::MemoryCanvas(const Image& image, PixelOrder order)
    : width_(image.Width), height_(image.Height), order_(order) {
    owned_.resize(CheckedPixelCount(image.Width, image.Height));
    if (image.Pixels.size() != owned_.size()) {
        throw vz::Exception("A picture's pixels do not match its size");
    }
    std::transform(image.Pixels.begin(), image.Pixels.end(), owned_.begin(),
                   [this](Color c) { return ToStored(c); });
}

MemoryCanvas::MemoryCanvas(int32_t width, int32_t height, std::span<Color> storage,
                           PixelOrder order)
    : width_(width), height_(height), order_(order), external_(storage.data()) {
    if (storage.size() != CheckedPixelCount(width, height)) {
        throw vz::Exception("A surface's storage does not match its size");
    }
}

// A canvas that owns its pixels has a null external_ and is refused, so it can never switch to
// borrowed storage.
void MemoryCanvas::Rebind(std::span<Color> storage) {
    if (external_ == nullptr || storage.size() != PixelCount()) {
        throw vz::Exception("A surface's storage does not match its size");
    }
    external_ = storage.data();
}

// Swapping is its own inverse, which is why FromStored simply calls this. In Rgb order 0x000000FF
// (red) is stored as 0x00FF0000, and passing that through again gives 0x000000FF.
Color MemoryCanvas::ToStored(Color c) const {
    c &= kColorBits;
    return order_ == PixelOrder::Rgb ? SwapRedBlue(c) : c;
}

void MemoryCanvas::CopyRect(const Rect& destRect, Canvas& source, const Rect& sourceRect) {
    auto* from = dynamic_cast<MemoryCanvas*>(&source);
    if (from == nullptr || from->order_ != order_) {
        throw vz::Exception("A memory surface copies only from memory surfaces of its pixel order");
    }
    const RasterOp op = CopyMode();
    if (op != kSrcCopy && op != kSrcAnd && op != kSrcPaint) {
        throw vz::Exception("Unsupported raster operation");
    }
    const auto clip = ClipCopy(destRect, width_, height_, sourceRect, from->width_, from->height_);
    if (!clip) return;
    // Within one surface, rows moving down are done bottom-up so none is read after it changed.
    const bool upward = from == this && clip->DestY > clip->SourceY;
    for (int32_t r = 0; r < clip->Height; ++r) {
        // Copying 3 rows from y = 0 to y = 1 of one surface takes rows 2, 1, 0. Going 0, 1, 2
        // would overwrite source row 1 before it was read.
        const int32_t row = upward ? clip->Height - 1 - r : r;
        RasterRow(&Data()[Index(clip->DestX, clip->DestY + row)],
                  &from->Data()[from->Index(clip->SourceX, clip->SourceY + row)], clip->Width, op);
    }
}

void MemoryCanvas::FillRect(const Rect& rect) {
    const auto clip = ClipRect(rect, width_, height_);
    if (!clip) return;
    // Converted once, so the fill writes stored values directly.
    const Color color = ToStored(BrushColor());
    for (int32_t y = clip->Top; y < clip->Bottom; ++y) {
        std::fill_n(&Data()[Index(clip->Left, y)], clip->Right - clip->Left, color);
    }
}

PixelRows MemoryCanvas::DirectPixels() {
    return {Data(), width_, height_,
            order_ == PixelOrder::Bgr ? kMemoryBgrLayout : kMemoryRgbLayout};
}

Image MemoryCanvas::ToImage() const {
    Image image{width_, height_, std::vector<Color>(Data(), Data() + PixelCount())};
    // Bgr storage already has the picture's order and needs no pass.
    if (order_ == PixelOrder::Rgb)
        std::ranges::transform(image.Pixels, image.Pixels.begin(), SwapRedBlue);
    return image;
}

}  // namespace gfx
