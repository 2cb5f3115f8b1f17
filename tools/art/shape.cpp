/*
 * Builds shapes as functions that tell whether a point lies inside. Each one holds its own copy of
 * its geometry, or of the shapes it combines, so it can outlive the values it was made from and be
 * nested in further shapes.
 */
#include "tools/art/shape.h"

#include <algorithm>
#include <utility>

namespace vz::art {

Shape Ellipse(Point centre, double radiusX, double radiusY) {
    return [=](double x, double y) {
        const double u = (x - centre.X) / radiusX;
        const double v = (y - centre.Y) / radiusY;
        return u * u + v * v <= 1.0;
    };
}

Shape Circle(Point centre, double radius) { return Ellipse(centre, radius, radius); }

Shape Box(double left, double top, double right, double bottom) {
    // Left and top belong to the box, right and bottom do not, so boxes that share an edge never
    // both claim a point.
    return [=](double x, double y) { return x >= left && x < right && y >= top && y < bottom; };
}

Shape Polygon(std::vector<Point> corners) {
    return [corners = std::move(corners)](double x, double y) {
        bool inside = false;
        // j trails i and starts at the last corner, which closes the outline. An empty list skips
        // the loop and contains nothing.
        for (size_t i = 0, j = corners.size() - 1; i < corners.size(); j = i++) {
            const Point& a = corners[i];
            const Point& b = corners[j];
            // Counts the edges crossed to the right of the point; an odd number means inside.
            // Comparing the two ends this way skips horizontal edges, so the division is never by
            // zero, and counts a corner shared by two edges properly.
            if ((a.Y > y) != (b.Y > y) && x < (b.X - a.X) * (y - a.Y) / (b.Y - a.Y) + a.X) {
                inside = !inside;
            }
        }
        return inside;
    };
}

namespace {

double SquaredDistanceToSegment(Point p, Point a, Point b) {
    const double dx = b.X - a.X;
    const double dy = b.Y - a.Y;
    const double length2 = dx * dx + dy * dy;
    double t = length2 > 0 ? ((p.X - a.X) * dx + (p.Y - a.Y) * dy) / length2 : 0;
    // Limiting t to the segment measures points beyond an end from that end, which makes the ends
    // and joints round.
    t = std::clamp(t, 0.0, 1.0);
    const double ex = a.X + t * dx - p.X;
    const double ey = a.Y + t * dy - p.Y;
    return ex * ex + ey * ey;
}

}  // namespace

Shape Stroke(std::vector<Point> path, double width) {
    // Half the width, squared, saves a square root per test: width 4.4 gives 4.84.
    const double radius2 = width * width / 4;
    return [path = std::move(path), radius2](double x, double y) {
        for (size_t i = 0; i + 1 < path.size(); ++i) {
            if (SquaredDistanceToSegment({x, y}, path[i], path[i + 1]) <= radius2) return true;
        }
        return false;
    };
}

Shape Union(std::vector<Shape> parts) {
    return [parts = std::move(parts)](double x, double y) {
        // An empty list of parts gives an empty shape.
        return std::any_of(parts.begin(), parts.end(), [&](const Shape& s) { return s(x, y); });
    };
}

Shape Intersection(Shape a, Shape b) {
    return [a = std::move(a), b = std::move(b)](double x, double y) { return a(x, y) && b(x, y); };
}

Shape Difference(Shape a, Shape b) {
    return [a = std::move(a), b = std::move(b)](double x, double y) { return a(x, y) && !b(x, y); };
}

}  // namespace vz::art
