#include "tools/art/glyph_art.h"

#include <functional>

#include "tools/art/sprite.h"

namespace vz::art {

namespace {

constexpr int32_t kGlyphSize = 18;

// A glyph's mark as a stroke of the given width, moved by offset pixels down and right.
using Mark = std::function<Shape(double offset, double width)>;

Shape Tick(double offset, double width) {
    const double o = offset;
    return Stroke({{3.5 + o, 9.5 + o}, {7.5 + o, 13.5 + o}, {14.5 + o, 4.5 + o}}, width);
}

Shape Cross(double offset, double width) {
    const double a = 4.5 + offset;
    const double b = 13.5 + offset;
    return Union({Stroke({{a, a}, {b, b}}, width), Stroke({{b, a}, {a, b}}, width)});
}

void Place(IndexedImage& glyph, const Sprite& half, int32_t left) {
    const IndexedImage image = half.Image();
    for (int32_t y = 0; y < kGlyphSize; ++y) {
        for (int32_t x = 0; x < kGlyphSize; ++x) {
            if (half.Covers(x, y)) glyph.Set(left + x, y, image.At(x, y));
        }
    }
}

IndexedImage Glyph(const Mark& mark, Ink face, Ink edge) {
    Sprite normal(kGlyphSize, kGlyphSize);
    normal.Paint(mark(0, 4.4), Solid(edge));
    normal.Paint(mark(0, 2.4), Solid(face));
    // Disabled: the mark engraved in grey with a white highlight below right.
    Sprite disabled(kGlyphSize, kGlyphSize);
    disabled.Paint(mark(1, 3.2), Solid(Ink::White));
    disabled.Paint(mark(0, 3.2), Solid(Ink::Grey));

    IndexedImage glyph(2 * kGlyphSize, kGlyphSize, kGlyphBackground);
    Place(glyph, normal, 0);
    Place(glyph, disabled, kGlyphSize);
    return glyph;
}

}  // namespace

IndexedImage DrawOkGlyph() { return Glyph(Tick, Ink::Lime, Ink::Green); }

IndexedImage DrawCancelGlyph() { return Glyph(Cross, Ink::Red, Ink::Maroon); }

}  // namespace vz::art
