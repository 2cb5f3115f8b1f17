// The small font the frame-rate figures are drawn in.
#include "gfx/tiny_font.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gfx {
namespace {

// A picture as rows of '#' (the pixel drawn) and '.'.
std::vector<std::string> Rows(const std::vector<uint32_t>& pixels, int width) {
    std::vector<std::string> rows;
    for (size_t at = 0; at < pixels.size(); at += width) {
        std::string row;
        for (int x = 0; x < width; ++x) row += pixels[at + x] == 7 ? '#' : '.';
        rows.push_back(row);
    }
    return rows;
}

TEST(TinyFontTest, GlyphsAreDrawnAtTheirPlaceAndCutAtTheEdges) {
    std::vector<uint32_t> pixels(13 * 9, 0);
    DrawText(pixels, 13, 1, 1, "1%?", 7);
    const std::vector<std::string> expected = {
        ".............",  //
        "...#...##....",  //
        "..##...##..#.",  //
        "...#......#..",  //
        "...#.....#...",  //
        "...#....#....",  //
        "...#...#..##.",  //
        "..###.....##.",  //
        ".............",
    };
    EXPECT_EQ(Rows(pixels, 13), expected);
    EXPECT_EQ(TextWidth("FPS"), 17);

    // Partly outside the picture, on every side: only what falls inside is drawn.
    std::vector<uint32_t> small(4 * 3, 0);
    DrawText(small, 4, -2, -3, "8", 7);
    EXPECT_EQ(Rows(small, 4), (std::vector<std::string>{"##..", "..#.", "..#."}));
    DrawText(small, 4, 3, 1, "5", 7);
    EXPECT_EQ(Rows(small, 4), (std::vector<std::string>{"##..", "..##", "..##"}));
}

}  // namespace
}  // namespace gfx
