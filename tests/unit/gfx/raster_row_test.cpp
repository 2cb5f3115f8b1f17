#include "gfx/raster_row.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace gfx {
namespace {

// Every kernel this processor runs gives each pixel dest AND mask OR image, over every length
// up to a few vectors and every alignment, and touches nothing past the row.
TEST(MaskRow, EveryKernelGivesTheMaskedPixelsAndNothingBeyond) {
    std::mt19937 random(7);
    constexpr int32_t kPad = 9;
    for (const MaskRowKernel& kernel : MaskRowKernels()) {
        for (int32_t count = 0; count <= 41; ++count) {
            for (int32_t shift = 0; shift < 8; ++shift) {
                std::vector<uint32_t> dest(count + 2 * kPad + shift), mask(count + shift),
                    image(count + shift);
                for (auto* row : {&dest, &mask, &image}) {
                    for (uint32_t& pixel : *row) pixel = random();
                }
                std::vector<uint32_t> expected = dest;
                for (int32_t i = 0; i < count; ++i) {
                    uint32_t& pixel = expected[kPad + shift + i];
                    pixel = (pixel & mask[shift + i]) | image[shift + i];
                }
                kernel.Run(dest.data() + kPad + shift, mask.data() + shift, image.data() + shift,
                           count);
                ASSERT_EQ(dest, expected)
                    << kernel.Name << ", " << count << " pixels, shifted " << shift;
            }
        }
    }
}

// The widest kernel is taken first and the plain loop is always there; a 64-bit processor has
// SSE2 at the least.
TEST(MaskRow, TheKernelsRunFromTheWidestToThePlainLoop) {
    const auto kernels = MaskRowKernels();
    ASSERT_FALSE(kernels.empty());
    EXPECT_EQ(std::string(kernels.back().Name), "plain");
#ifdef __x86_64__
    bool sse2 = false;
    for (const MaskRowKernel& kernel : kernels) sse2 = sse2 || std::string(kernel.Name) == "sse2";
    EXPECT_TRUE(sse2);
    EXPECT_NE(std::string(kernels.front().Name), "plain");
#endif
    uint32_t dest[3] = {0x00F0F0F0, 0x00123456, 0x00FFFFFF};
    const uint32_t mask[3] = {0x00FFFFFF, 0, 0x000F0F0F};
    const uint32_t image[3] = {0, 0x00ABCDEF, 0x00100000};
    MaskRow(dest, mask, image, 3);
    EXPECT_EQ(dest[0], 0x00F0F0F0u);
    EXPECT_EQ(dest[1], 0x00ABCDEFu);
    EXPECT_EQ(dest[2], 0x001F0F0Fu);
}

}  // namespace
}  // namespace gfx
