// Any bytes as a bitmap file: a picture of the size it says, or a vz::Exception.
#include <cstdint>
#include <span>

#include "base/exception.h"
#include "fuzz_check.h"
#include "gfx/bitmap_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        const gfx::Image image = gfx::DecodeBitmap(std::span(data, size), "fuzz.bmp");
        VZ_FUZZ_CHECK(image.Width > 0 && image.Height > 0);
        VZ_FUZZ_CHECK(image.Width <= gfx::kMaxPictureSide && image.Height <= gfx::kMaxPictureSide);
        VZ_FUZZ_CHECK(image.Pixels.size() == static_cast<size_t>(image.Width) * image.Height);
    } catch (const vz::Exception&) {
    }
    return 0;
}
