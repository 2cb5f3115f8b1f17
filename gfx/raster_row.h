#pragma once

#include <cstdint>
#include <span>

#include "gfx/canvas.h"

namespace gfx {

// One row of SRCCOPY, SRCAND or SRCPAINT over 32-bit pixels. The operations are bitwise, so any
// pixel layout works as long as both rows share it. memmove and a direction chosen for overlap
// keep a copy within one row correct; the plain loops vectorise.
void RasterRow(uint32_t* dest, const uint32_t* source, int32_t count, RasterOp op);

// One row of a masked sprite in one pass: dest = dest AND mask OR image, the pixels of SRCAND
// with the mask and then SRCPAINT with the image. dest overlaps neither source row. It runs the
// widest vector kernel the processor has (a 32-bit build may run where there is no SSE2).
void MaskRow(uint32_t* dest, const uint32_t* mask, const uint32_t* image, int32_t count);

using MaskRowFunction = void (*)(uint32_t* dest, const uint32_t* mask, const uint32_t* image,
                                 int32_t count);
struct MaskRowKernel {
    const char* Name;
    MaskRowFunction Run;
};
// The kernels this processor can run, the one MaskRow takes first; the plain loop is last.
std::span<const MaskRowKernel> MaskRowKernels();

}  // namespace gfx
