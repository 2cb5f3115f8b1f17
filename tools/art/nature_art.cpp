/*
 * Draws the cloud, the tree and the ground tile by calculation. For the cloud and the tree's
 * crown, fixed core lumps plus a jittered rim form one list, which feeds both the silhouette and
 * the shading so that the two fit. The light at each pixel is rescaled to 0..1 and turned into
 * dithered inks by a Ramp. Each Jitter starts from a constant seed and hands out numbers in call
 * order, so adding, dropping or moving a draw changes the values that follow it.
 */
#include "tools/art/nature_art.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "tools/art/jitter.h"

namespace vz::art {

namespace {

// A soft object is a heap of lumps (half spheres); its shading is the light on the highest
// lump at each pixel, so overlapping lumps show the creases between them.
struct Lump {
    Point Centre;
    double Radius;
};

Shape LumpsShape(const std::vector<Lump>& lumps) {
    return [lumps](double x, double y) {
        return std::any_of(lumps.begin(), lumps.end(), [&](const Lump& lump) {
            return Circle(lump.Centre, lump.Radius)(x, y);
        });
    };
}

// Light on the surface, -1 .. 1, from the upper left and above.
std::function<double(int32_t, int32_t)> LumpsLight(const std::vector<Lump>& lumps) {
    return [lumps](int32_t px, int32_t py) {
        // Measured at the pixel's centre, the same point at which Sprite tests the shape.
        const double x = px + 0.5;
        const double y = py + 0.5;
        double best = -1;
        double light = -1;
        for (const Lump& lump : lumps) {
            const double dx = x - lump.Centre.X;
            const double dy = y - lump.Centre.Y;
            // The squared height of the half sphere above this pixel; negative means the pixel
            // lies outside the lump.
            const double h2 = lump.Radius * lump.Radius - dx * dx - dy * dy;
            if (h2 < 0) continue;
            const double h = std::sqrt(h2);
            if (h > best) {
                best = h;
                // (dx, dy, h) / Radius is the unit normal of the sphere, and the light direction
                // has a length of almost 1, so their product is the cosine of the angle between
                // them. The top of a lump, where dx = dy = 0, gets 0.66.
                light = (-0.45 * dx - 0.6 * dy + 0.66 * h) / lump.Radius;
            }
        }
        return light;
    };
}

// Maps light from dark .. bright onto 0 .. 1, the range of a Ramp.
std::function<double(int32_t, int32_t)> Scaled(std::function<double(int32_t, int32_t)> light,
                                               double dark, double bright) {
    // With the cloud's range of -0.2 to 0.8, light 0.3 becomes 0.5, the middle ink. Values outside
    // 0..1 are left for Ramp to clamp; dark and bright must differ.
    return [=](int32_t x, int32_t y) { return (light(x, y) - dark) / (bright - dark); };
}

// Lumps of random size on an ellipse's rim, kept inside the frame.
void AddRim(std::vector<Lump>& lumps, Jitter& jitter, Point centre, Point radius, int count,
            double smallest, double largest, Point frame) {
    for (int i = 0; i < count; ++i) {
        // The shift is at most 0.3 of a step either way, so neighbours keep their order: with 15
        // lumps, 24 degrees apart give or take 7.2 each.
        const double angle = (i + jitter.Between(-0.3, 0.3)) * 2 * std::numbers::pi / count;
        const double r = jitter.Between(smallest, largest);
        // Moving the centre in by half the lump's radius lets the other half bulge over the rim,
        // which makes the outline ragged.
        const double x = centre.X + (radius.X - r * 0.5) * std::cos(angle);
        const double y = centre.Y + (radius.Y - r * 0.5) * std::sin(angle);
        // Keeps each lump at least one pixel from the frame's edge. The frame must measure at
        // least 2 * r + 2 both ways for the clamp limits to be in order.
        lumps.push_back(
            {{std::clamp(x, r + 1, frame.X - r - 1), std::clamp(y, r + 1, frame.Y - r - 1)}, r});
    }
}

std::vector<Lump> CloudLumps() {
    std::vector<Lump> lumps = {
        {{40, 27}, 17}, {{54, 34}, 13}, {{30, 48}, 19},
        {{51, 52}, 18}, {{38, 72}, 19}, {{48, 85}, 14},
    };
    Jitter jitter(20240601);
    AddRim(lumps, jitter, {40.5, 52.5}, {33, 45}, 15, 8, 12, {81, 105});
    return lumps;
}

std::vector<Lump> CrownLumps() {
    std::vector<Lump> lumps = {{{37.5, 30}, 20}};
    Jitter jitter(7);
    AddRim(lumps, jitter, {37.5, 30}, {27, 27}, 11, 8, 11, {75, 75});
    return lumps;
}

}  // namespace

Sprite DrawCloud() {
    const std::vector<Lump> lumps = CloudLumps();
    Sprite cloud(81, 105);
    cloud.Paint(LumpsShape(lumps),
                Ramp({Ink::Grey, Ink::Silver, Ink::White}, Scaled(LumpsLight(lumps), -0.2, 0.8)));
    return cloud;
}

Sprite DrawTree() {
    const std::vector<Lump> lumps = CrownLumps();
    Sprite tree(75, 75);
    // The trunk goes first: it starts at row 48, and the crown painted afterwards covers its upper
    // end.
    tree.Paint(Box(32, 48, 43, 72), Solid(Ink::Maroon));
    tree.Paint(LumpsShape(lumps),
               Ramp({Ink::Green, Ink::Lime}, Scaled(LumpsLight(lumps), 0.45, 1.0)));
    return tree;
}

IndexedImage DrawTile() {
    Sprite tile(200, 200);
    // Covers the full tile, so no pixel is left unpainted and Image() has no black gaps.
    tile.Paint(Box(0, 0, 200, 200), Solid(Ink::Teal));
    const std::vector<std::pair<Point, Point>> ovals = {{{62, 64}, {44, 30}},
                                                        {{138, 142}, {46, 32}}};
    Jitter jitter(99);
    for (const auto& [centre, radius] : ovals) {
        tile.Paint(Ellipse(centre, radius.X, radius.Y), Solid(Ink::Maroon));
        for (double y = centre.Y - radius.Y; y < centre.Y + radius.Y; y += 10) {
            for (double x = centre.X - radius.X; x < centre.X + radius.X; x += 11) {
                // The braces fix the order of the two draws, x before y, which keeps the tile the
                // same on every compiler.
                const Point spot = {x + jitter.Between(0, 6), y + jitter.Between(0, 6)};
                // The spot's centre must lie in an oval 5 smaller each way, so a spot of radius up
                // to 3 stays on the dark red. A rejected spot draws no radius.
                if (Ellipse(centre, radius.X - 5, radius.Y - 5)(spot.X, spot.Y)) {
                    tile.Paint(Circle(spot, jitter.Between(1.8, 3)), Solid(Ink::Green));
                }
            }
        }
    }
    return tile.Image();
}

}  // namespace vz::art
