/*
 * Stores a picture as one flat array and copies smaller pictures into it.
 */
#include "tools/art/indexed_image.h"

#include "base/exception.h"

namespace vz::art {

IndexedImage::IndexedImage(int32_t width, int32_t height, Ink fill)
    : width_(width), height_(height), pixels_(static_cast<size_t>(width) * height, fill) {}

void IndexedImage::Paste(const IndexedImage& source, int32_t x, int32_t y) {
    // Checked before the first pixel is copied, so a failed paste leaves the sheet unchanged. Set
    // and At do no range check themselves.
    if (x < 0 || y < 0 || x + source.Width() > width_ || y + source.Height() > height_) {
        throw Exception("a frame does not fit on its sheet");
    }
    for (int32_t row = 0; row < source.Height(); ++row) {
        for (int32_t column = 0; column < source.Width(); ++column) {
            Set(x + column, y + row, source.At(column, row));
        }
    }
}

}  // namespace vz::art
