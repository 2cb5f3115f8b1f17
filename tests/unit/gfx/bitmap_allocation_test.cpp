// A picture whose header promises more pixels than its file holds is refused before memory is
// set aside for it: the largest single operator new while it decodes stays small.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "allocations.h"
#include "base/exception.h"
#include "gfx/bitmap_file.h"

namespace gfx {
namespace {

void Put(std::vector<uint8_t>& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(v >> (8 * i) & 0xFF);
}

// A 70-byte file: the headers of a width x height picture with a one-colour palette, then
// 12 bytes of pixels.
std::vector<uint8_t> ShortFile(int32_t width, int32_t height, uint16_t bits, uint32_t compression) {
    std::vector<uint8_t> bmp{'B', 'M'};
    Put(bmp, 70, 4);
    Put(bmp, 0, 4);
    Put(bmp, 58, 4);
    Put(bmp, 40, 4);
    Put(bmp, width, 4);
    Put(bmp, height, 4);
    Put(bmp, 1, 2);
    Put(bmp, bits, 2);
    Put(bmp, compression, 4);
    for (int i = 0; i < 3; ++i) Put(bmp, 0, 4);
    Put(bmp, 1, 4);  // colours used
    Put(bmp, 0, 4);
    Put(bmp, 0x00FFFFFF, 4);
    bmp.resize(70, 0);
    return bmp;
}

size_t LargestAllocationWhileDecoding(const std::vector<uint8_t>& bytes, std::string& error) {
    return vz::testing::AllocationsDuring([&] {
               try {
                   DecodeBitmap(bytes, "short.bmp");
               } catch (const vz::Exception& e) {
                   error = e.what();
               }
           })
        .Largest;
}

TEST(BitmapAllocation, ATruncatedLargePictureIsRefusedBeforeItsPixelsAreAllocated) {
    for (uint16_t bits : {1, 8, 24, 32}) {
        std::string error;
        EXPECT_LT(LargestAllocationWhileDecoding(ShortFile(16384, 4096, bits, 0), error), 4096u)
            << bits;
        EXPECT_THAT(error, testing::HasSubstr("is truncated")) << bits;
    }
}

TEST(BitmapAllocation, ARunLengthPictureIsAllocatedOnceAtItsSize) {
    // Run-length data may describe a large picture in a few bytes: it is allocated, once.
    std::string error;
    const size_t biggest = LargestAllocationWhileDecoding(ShortFile(4096, 1024, 8, 1), error);
    EXPECT_EQ(biggest, size_t{4096} * 1024 * sizeof(Color));
    EXPECT_THAT(error, testing::HasSubstr("is truncated"));
}

}  // namespace
}  // namespace gfx
