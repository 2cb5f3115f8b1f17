#include "tools/art/plane_art.h"

#include <vector>

namespace vz::art {

namespace {

// Maps the design grid (u across from the centre line, v down from the top) into the frame.
class DesignGrid {
public:
    DesignGrid(int32_t width, int32_t height, double scaleX, double scaleY)
        : centreX_(width / 2.0),
          top_((height - 71 * scaleY) / 2),
          scaleX_(scaleX),
          scaleY_(scaleY) {}

    Point At(double u, double v) const { return {centreX_ + u * scaleX_, top_ + v * scaleY_}; }
    Shape Oval(double u, double v, double radiusU, double radiusV) const {
        return Ellipse(At(u, v), radiusU * scaleX_, radiusV * scaleY_);
    }
    Shape Corners(const std::vector<Point>& design) const {
        std::vector<Point> corners;
        for (const Point& p : design) corners.push_back(At(p.X, p.Y));
        return Polygon(std::move(corners));
    }
    Shape Band(double left, double top, double right, double bottom) const {
        const Point a = At(left, top);
        const Point b = At(right, bottom);
        return Box(a.X, a.Y, b.X, b.Y);
    }
    // Mirrored pairs: the same part on the left (u < 0) and right wing.
    Shape Pair(double u, double v, double radiusU, double radiusV) const {
        return Union({Oval(-u, v, radiusU, radiusV), Oval(u, v, radiusU, radiusV)});
    }

private:
    double centreX_, top_, scaleX_, scaleY_;
};

constexpr double kEngineU = 15;
constexpr double kPropellerV = 15.5;

Shape Airframe(const DesignGrid& grid) {
    const Shape nacelles = Union({
        grid.Band(-kEngineU - 3, 20, -kEngineU + 3, 31),
        grid.Band(kEngineU - 3, 20, kEngineU + 3, 31),
        grid.Pair(kEngineU, 20, 3, 2.5),
    });
    const Shape forkedTail = grid.Corners(
        {{-1.5, 53}, {1.5, 53}, {14, 63}, {12, 67.5}, {0, 60.5}, {-12, 67.5}, {-14, 63}});
    return Union({
        grid.Oval(0, 21, 5.5, 17),                                     // nose and cabin
        grid.Corners({{-5.2, 25}, {5.2, 25}, {2.6, 60}, {-2.6, 60}}),  // rear fuselage
        grid.Corners({{-27, 24}, {27, 24}, {27, 37}, {-27, 37}}),      // wings
        grid.Pair(27, 30.5, 2.5, 6.5),                                 // wing tips
        nacelles,                                                      // engines
        forkedTail,                                                    // tailplane
        grid.Oval(0, 61, 1.6, 6),                                      // tail fin
    });
}

// Ailerons along the wings' trailing edge and the ridge of the tail fin.
Shape PanelLines(const DesignGrid& grid) {
    return Union({
        grid.Band(-27, 34.5, -7.5, 35.5),
        grid.Band(7.5, 34.5, 27, 35.5),
        grid.Band(-0.5, 55, 0.5, 66),
    });
}

Shape NoseStripes(const DesignGrid& grid) {
    return Intersection(grid.Oval(0, 21, 5.5, 17),
                        Union({grid.Band(-6, 6, 6, 8), grid.Band(-6, 10, 6, 12)}));
}

Shape Spinner(const DesignGrid& grid, double u) { return grid.Oval(u, kPropellerV + 1, 1.6, 2); }

// Across: the blades flat, a long thin bar; edge-on: the blade seen end on, a short stub.
Shape Propeller(const DesignGrid& grid, double u, bool across) {
    return across ? grid.Oval(u, kPropellerV, 8, 1.1) : grid.Oval(u, kPropellerV, 2, 0.9);
}

}  // namespace

Sprite DrawPlane(const PlaneLook& look, Propellers propellers, int32_t width, int32_t height,
                 double scaleX, double scaleY) {
    const DesignGrid grid(width, height, scaleX, scaleY);
    Sprite plane(width, height);
    plane.Paint(Airframe(grid), Solid(look.Body));
    // A bolder outline on the big plane keeps it as crisp as the small ones.
    plane.Outline(look.Shade, scaleY >= 2 ? 2 : 1);
    plane.Tint(PanelLines(grid), Solid(look.Shade));
    plane.Tint(NoseStripes(grid), Solid(look.Stripe));
    plane.Tint(grid.Oval(0, 27, 3.6, 6.5), Solid(look.Shade));
    plane.Tint(grid.Oval(0, 27, 2.6, 5.5), Solid(look.Canopy));
    plane.Tint(grid.Pair(21, 30.5, 3.5, 3.5), Solid(Ink::White));
    plane.Tint(grid.Pair(21, 30.5, 1.8, 1.8), Solid(Ink::Red));
    plane.Paint(Union({Spinner(grid, -kEngineU), Spinner(grid, kEngineU)}), Solid(Ink::Silver));
    const bool leftAcross = propellers == Propellers::A;
    plane.Paint(Propeller(grid, -kEngineU, leftAcross), Solid(Ink::Olive));
    plane.Paint(Propeller(grid, kEngineU, !leftAcross), Solid(Ink::Olive));
    return plane;
}

}  // namespace vz::art
