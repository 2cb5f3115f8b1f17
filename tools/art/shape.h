#pragma once

#include <functional>
#include <vector>

namespace vz::art {

struct Point {
    double X, Y;
};

// A region of the plane; a pixel belongs to it when its centre does.
using Shape = std::function<bool(double x, double y)>;

Shape Ellipse(Point centre, double radiusX, double radiusY);
Shape Circle(Point centre, double radius);
Shape Box(double left, double top, double right, double bottom);
// Even-odd rule, so a polygon may be concave.
Shape Polygon(std::vector<Point> corners);
// A stroke of the given width along a polyline, with round joints and ends.
Shape Stroke(std::vector<Point> path, double width);

Shape Union(std::vector<Shape> parts);
Shape Intersection(Shape a, Shape b);
Shape Difference(Shape a, Shape b);

}  // namespace vz::art
