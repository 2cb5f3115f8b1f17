#pragma once

#include <cstdint>

#include "gfx/canvas.h"

namespace gfx {

// One row of SRCCOPY, SRCAND or SRCPAINT over 32-bit pixels. The operations are bitwise, so any
// pixel layout works as long as both rows share it. memmove and a direction chosen for overlap
// keep a copy within one row correct; the plain loops vectorise.
void RasterRow(uint32_t* dest, const uint32_t* source, int32_t count, RasterOp op);

}  // namespace gfx
