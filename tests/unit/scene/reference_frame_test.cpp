#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "gfx/memory_canvas.h"
#include "gfx/png_file.h"
#include "scene/flight_scene.h"
#include "scene/memory_platform.h"
#include "scene_test_support.h"

namespace scene {
namespace {

// The twelfth frame of a fixed scene, compared pixel for pixel with a picture made once and
// checked by eye. Set VZ_REGENERATE_REFERENCE=1 to write it anew, deliberately.
TEST(ReferenceFrame, TwelfthFrameMatchesThePictureCheckedByEye) {
    settings::SaverSettings settings = testing::AllOn();
    settings.Fills = false;
    settings.Bitmap = true;
    settings.BSpeed = 7;
    settings.PNum = 12;
    settings.KNum = 6;
    settings.WNum = 40;
    FlightScene scene(settings, MakeMemoryPlatform(640, 480, 1700000000),
                      testing::SyntheticPictures());
    scene.SetUp();
    for (int i = 0; i < 12; ++i) scene.Step();
    const gfx::Image frame = dynamic_cast<gfx::MemoryCanvas&>(*scene.WorkBitmap).ToImage();

    const std::string path = std::string(VZ_FIXTURES_DIR) + "/scene_reference_frame.png";
    if (std::getenv("VZ_REGENERATE_REFERENCE") != nullptr) gfx::SavePngFile(path, frame);
    ASSERT_TRUE(std::filesystem::exists(path)) << path << " is missing";
    const gfx::Image reference = gfx::LoadPngFile(path);
    ASSERT_EQ(reference.Width, frame.Width);
    ASSERT_EQ(reference.Height, frame.Height);
    size_t mismatches = 0;
    for (size_t i = 0; i < frame.Pixels.size(); ++i)
        mismatches += frame.Pixels[i] != reference.Pixels[i];
    EXPECT_EQ(mismatches, 0u);
}

}  // namespace
}  // namespace scene
