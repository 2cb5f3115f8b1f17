// Any bytes as the user's ~/.xscreensaver: read without fault, and whatever it holds, a line
// of the preference after it (once any continued line has ended) decides; the same for Xft.dpi, as
// the display's RESOURCE_MANAGER property.
#include <cstdint>
#include <string>

#include "desktop/grab_preference.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    desktop::GrabDesktopImagesIn(text);
    VZ_FUZZ_CHECK(desktop::GrabDesktopImagesIn(text + "\n\ngrabDesktopImages: False\n") == false);
    VZ_FUZZ_CHECK(desktop::GrabDesktopImagesIn(text + "\n\n*grabDesktopImages: True") == true);
    VZ_FUZZ_CHECK(desktop::GrabDesktopImages(text + "\n\ngrabDesktopImages: off\n", "") == false);
    desktop::XftDpiIn(text);
    VZ_FUZZ_CHECK(desktop::XftDpiIn(text + "\n\nXft.dpi: 192\n") == 192);
    return 0;
}
