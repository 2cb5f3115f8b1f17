/*
 * Writes a small image to a temporary PNG, reads it back and compares it, and checks that a
 * missing path throws.
 */
#include "gfx/png_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "base/exception.h"

namespace gfx {
namespace {

TEST(PngFile, RoundTripsColours) {
    // Unequal sides and separate pure-channel pixels make swapped dimensions or swapped red and
    // blue show up.
    const Image image{3, 2, {0x000000, 0x0000FF, 0x00FF00, 0xFF0000, 0x123456, 0xFFFFFF}};
    const auto path = std::filesystem::temp_directory_path() /
                      ("scene_png_roundtrip-" + std::to_string(::getpid()) + ".png");
    SavePngFile(path.string(), image);
    const Image back = LoadPngFile(path.string());
    std::filesystem::remove(path);
    EXPECT_EQ(back.Width, 3);
    EXPECT_EQ(back.Height, 2);
    EXPECT_EQ(back.Pixels, image.Pixels);
}

TEST(PngFile, MissingFileRaises) {
    EXPECT_THROW(LoadPngFile("/nonexistent/scene_missing.png"), vz::Exception);
}

}  // namespace
}  // namespace gfx
