#include "tools/art/nature_art.h"

#include <cmath>
#include <vector>

#include "tools/art/jitter.h"

namespace vz::art {

namespace {

struct Puff {
    Point Centre;
    double Radius;
};

// Puffs around an elliptic core, from the top down so the lower ones overlap the upper.
std::vector<Puff> CloudPuffs() {
    Jitter jitter(20240601);
    std::vector<Puff> puffs;
    for (double v = 16; v <= 90; v += 9) {
        const double halfWidth = 30 * std::sqrt(1 - std::pow((v - 53) / 44, 2));
        for (double u = -halfWidth; u <= halfWidth; u += 11) {
            puffs.push_back({{40.5 + u + jitter.Between(-3, 3), v + jitter.Between(-3, 3)},
                             jitter.Between(8, 13)});
        }
    }
    return puffs;
}

}  // namespace

Sprite DrawCloud() {
    Sprite cloud(81, 105);
    for (const Puff& puff : CloudPuffs()) {
        const Point c = puff.Centre;
        const double r = puff.Radius;
        cloud.Paint(Circle(c, r), Solid(Ink::Grey));
        cloud.Paint(Circle({c.X - 1, c.Y - 1.5}, r - 1.2), Dithered(Ink::Grey, Ink::Silver, 0.6));
        cloud.Paint(Circle({c.X - 1.5, c.Y - 2.5}, r - 2.2), Solid(Ink::Silver));
        cloud.Paint(Circle({c.X - 2.5, c.Y - 3.5}, r - 3.5), Dithered(Ink::Silver, Ink::White, 0.6));
        cloud.Paint(Circle({c.X - 3, c.Y - 4.5}, r - 4.8), Solid(Ink::White));
    }
    return cloud;
}

Sprite DrawTree() {
    Sprite tree(75, 75);
    tree.Paint(Box(33, 52, 42, 73), Solid(Ink::Maroon));
    tree.Paint(Circle({37.5, 32}, 29), Solid(Ink::Green));
    Jitter jitter(7);
    for (int i = 0; i < 14; ++i) {
        const double angle = i * 0.449;
        tree.Paint(Circle({37.5 + 27 * std::cos(angle), 32 + 27 * std::sin(angle)},
                          jitter.Between(3, 5)),
                   Solid(Ink::Green));
    }
    tree.Tint(Circle({31, 25}, 19), Dithered(Ink::Green, Ink::Lime, 0.5));
    tree.Tint(Circle({28, 21}, 11), Solid(Ink::Lime));
    return tree;
}

IndexedImage DrawTile() {
    Sprite tile(200, 200);
    tile.Paint(Box(0, 0, 200, 200), Solid(Ink::Teal));
    const std::vector<std::pair<Point, Point>> ovals = {{{62, 64}, {44, 30}},
                                                          {{138, 142}, {46, 32}}};
    Jitter jitter(99);
    for (const auto& [centre, radius] : ovals) {
        tile.Paint(Ellipse(centre, radius.X, radius.Y), Solid(Ink::Maroon));
        for (double y = centre.Y - radius.Y; y < centre.Y + radius.Y; y += 10) {
            for (double x = centre.X - radius.X; x < centre.X + radius.X; x += 11) {
                const Point spot = {x + jitter.Between(0, 6), y + jitter.Between(0, 6)};
                if (Ellipse(centre, radius.X - 5, radius.Y - 5)(spot.X, spot.Y)) {
                    tile.Paint(Circle(spot, jitter.Between(1.8, 3)), Solid(Ink::Green));
                }
            }
        }
    }
    return tile.Image();
}

}  // namespace vz::art
