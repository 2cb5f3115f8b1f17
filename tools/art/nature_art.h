#pragma once

#include "tools/art/indexed_image.h"
#include "tools/art/sprite.h"

namespace vz::art {

// A ragged white cloud with grey shading, 81 x 105.
Sprite DrawCloud();
// A round two-green crown on a short dark red trunk, 75 x 75.
Sprite DrawTree();
// The 200 x 200 ground tile: teal with two dark red ovals dotted with green spots.
IndexedImage DrawTile();

}  // namespace vz::art
