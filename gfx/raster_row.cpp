/*
 * Combines a row of source pixels into a destination row by copy, AND or OR, walking in the
 * direction that reads overlapping source pixels before they are overwritten.
 */
#include "gfx/raster_row.h"

#include <cstring>

namespace gfx {

void RasterRow(uint32_t* dest, const uint32_t* source, int32_t count, RasterOp op) {
    switch (op) {
        case kSrcCopy:
            std::memmove(dest, source, static_cast<size_t>(count) * sizeof(uint32_t));
            return;
        case kSrcAnd:
            // With dest = source + 1, a forward loop would read at i = 1 the pixel it had just
            // changed at i = 0.
            if (dest > source) {
                for (int32_t i = count - 1; i >= 0; --i) dest[i] &= source[i];
            } else {
                for (int32_t i = 0; i < count; ++i) dest[i] &= source[i];
            }
            return;
        case kSrcPaint:
            if (dest > source) {
                for (int32_t i = count - 1; i >= 0; --i) dest[i] |= source[i];
            } else {
                for (int32_t i = 0; i < count; ++i) dest[i] |= source[i];
            }
            return;
    }
}

}  // namespace gfx
