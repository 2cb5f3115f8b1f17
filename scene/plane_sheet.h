#pragma once

#include <cstdint>

namespace scene::plane_sheet {

// The small-plane sheet's fixed layout, whatever picture it holds: six columns of one frame
// each, the blue plane and the magenta plane with propellers in positions A and B, then the masks
// of A and B, which both colours share.
constexpr int32_t kFrameWidth = 61;
constexpr int32_t kFrameHeight = 71;
constexpr int32_t kBlueA = 0;
constexpr int32_t kBlueB = 61;
constexpr int32_t kMagentaA = 122;
constexpr int32_t kMagentaB = 183;
constexpr int32_t kMaskA = 244;
constexpr int32_t kMaskB = 305;
// The built-in sheet's width: the six columns and one spare.
constexpr int32_t kSheetWidth = 367;

}  // namespace scene::plane_sheet
