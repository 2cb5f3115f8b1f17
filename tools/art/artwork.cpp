/*
 * Composes the finished pictures. Sprites drawn by the plane and nature code are split into an
 * image and a mask, pasted side by side onto a sheet, and passed to the bitmap or icon encoder. A
 * sprite's image is black where nothing was painted and its mask is white there, so an image and
 * the mask used with it must have the same silhouette. Each call draws from scratch and shares no
 * state with the others.
 */
#include "tools/art/artwork.h"

#include "scene/plane_sheet.h"
#include "tools/art/bitmap_writer.h"
#include "tools/art/glyph_art.h"
#include "tools/art/nature_art.h"
#include "tools/art/plane_art.h"

namespace vz::art {

namespace {

constexpr PlaneLook kBluePlane = {Ink::Blue, Ink::Navy, Ink::Aqua, Ink::White};
constexpr PlaneLook kMagentaPlane = {Ink::Fuchsia, Ink::Purple, Ink::Aqua, Ink::White};
constexpr PlaneLook kYellowPlane = {Ink::Yellow, Ink::Olive, Ink::Aqua, Ink::Red};
constexpr PlaneLook kGreenPlane = {Ink::Lime, Ink::Green, Ink::Blue, Ink::White};
// At icon sizes the nose bands would only break up the outline.
constexpr PlaneLook kIconPlane = {Ink::Blue, Ink::Navy, Ink::Aqua, Ink::Blue};

Sprite SmallPlane(const PlaneLook& look, Propellers propellers) {
    return DrawPlane(look, propellers, scene::plane_sheet::kFrameWidth,
                     scene::plane_sheet::kFrameHeight, 1.0, 1.0);
}

// Scaled by 2.3 and 2.0, the 61 x 71 design grid becomes about 140 x 142: it fills the frame's
// height exactly and leaves about 5 columns free on either side. The vertical scale of 2 also
// selects DrawPlane's thicker outline.
Sprite BigPlane(Propellers propellers) {
    return DrawPlane(kYellowPlane, propellers, 150, 142, 2.3, 2.0);
}

// Image on the left, mask on the right; columns beyond both stay black.
IndexedImage HalvesSheet(const Sprite& sprite, int32_t width) {
    // The width must be at least twice the sprite's, or the second Paste throws.
    IndexedImage sheet(width, sprite.Height(), Ink::Black);
    sheet.Paste(sprite.Image(), 0, 0);
    sheet.Paste(sprite.Mask(), sprite.Width(), 0);
    return sheet;
}

// At scale 0.5 the grid is 35.5 rows high, more than the 32 of the frame, so centring puts its top
// at -1.75. The airframe spans only grid rows 4 to 67.5, which land on 0.25 to 32, so nothing is
// cut off.
IconImage Icon(int32_t size, double scale) {
    const Sprite plane = DrawPlane(kIconPlane, Propellers::A, size, size, scale, scale);
    return {plane.Image(), plane.Mask()};
}

}  // namespace

IndexedImage PlaneSheet() {
    using namespace scene::plane_sheet;
    IndexedImage sheet(kSheetWidth, kFrameHeight, Ink::Black);
    const Sprite blueA = SmallPlane(kBluePlane, Propellers::A);
    const Sprite blueB = SmallPlane(kBluePlane, Propellers::B);
    sheet.Paste(blueA.Image(), kBlueA, 0);
    sheet.Paste(blueB.Image(), kBlueB, 0);
    sheet.Paste(SmallPlane(kMagentaPlane, Propellers::A).Image(), kMagentaA, 0);
    sheet.Paste(SmallPlane(kMagentaPlane, Propellers::B).Image(), kMagentaB, 0);
    // Two masks serve all four planes, because the silhouette depends on the propeller position
    // and not on the inks.
    sheet.Paste(blueA.Mask(), kMaskA, 0);
    sheet.Paste(blueB.Mask(), kMaskB, 0);
    return sheet;
}

IndexedImage CloudSheet() { return HalvesSheet(DrawCloud(), 163); }

IndexedImage TreeSheet() { return HalvesSheet(DrawTree(), 150); }

IndexedImage BigPlaneSheet() {
    const Sprite a = BigPlane(Propellers::A);
    const Sprite b = BigPlane(Propellers::B);
    IndexedImage sheet(600, 142, Ink::Black);
    sheet.Paste(a.Image(), 0, 0);
    sheet.Paste(b.Image(), 150, 0);
    sheet.Paste(a.Mask(), 300, 0);
    sheet.Paste(b.Mask(), 450, 0);
    return sheet;
}

IndexedImage PlanePicture() {
    const Sprite plane = SmallPlane(kGreenPlane, Propellers::A);
    const IndexedImage image = plane.Image();
    // Shown on the dialog's face, so the ground around the plane is the face's silver.
    IndexedImage picture(plane.Width(), plane.Height(), Ink::Silver);
    for (int32_t y = 0; y < plane.Height(); ++y) {
        for (int32_t x = 0; x < plane.Width(); ++x) {
            // Image() is black outside the silhouette, so copying every pixel would bring a black
            // ground along; Covers keeps the silver there.
            if (plane.Covers(x, y)) picture.Set(x, y, image.At(x, y));
        }
    }
    return picture;
}

std::vector<ArtFile> DrawArtwork() {
    return {
        {"plane.bmp", EncodeBitmap16(PlaneSheet())},
        {"kumo.bmp", EncodeBitmap16(CloudSheet())},
        {"wood.bmp", EncodeBitmap16(TreeSheet())},
        {"bigplane.bmp", EncodeBitmap16(BigPlaneSheet())},
        {"tile.bmp", EncodeBitmap16(DrawTile())},
        {"plane_picture.bmp", EncodeBitmap16(PlanePicture())},
        {"ok_glyph.bmp", EncodeBitmap16(DrawOkGlyph())},
        {"cancel_glyph.bmp", EncodeBitmap16(DrawCancelGlyph())},
        {"vedadazeraz.ico", EncodeIcon16({Icon(32, 0.5), Icon(16, 0.25)})},
    };
}

}  // namespace vz::art
