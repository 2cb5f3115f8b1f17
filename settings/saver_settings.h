#pragma once

#include <cstdint>
#include <string>

namespace settings {

// The seventeen user settings, in the order every reader reads them and the dialog writes
// them, and the pixel scale stored beside them. Zero-initialised; the readers fill them from
// the store with their defaults.
struct SaverSettings {
    int32_t BSpeed = 0;
    int32_t PNum = 0;
    int32_t KNum = 0;
    int32_t WNum = 0;
    bool Desktop = false;
    bool Fills = false;
    bool Bitmap = false;
    bool Wood = false;
    bool Kumo = false;
    bool Bigplane = false;
    bool Music = false;
    std::string LMusic;
    uint32_t LBack = 0;  // colour 0x00BBGGRR
    std::string LBitmap;
    std::string LKumo;
    std::string LWood;
    std::string LBplane;
    // Read with the seventeen but never written by the dialog: 1..8 a whole-pixel scale,
    // anything else (0 when missing) the monitor's DPI's.
    int32_t Scale = 0;
};

}  // namespace settings
