#pragma once

#include <cstdint>
#include <string>

namespace settings {

// The seventeen user settings, in the order every reader reads them and the dialog writes
// them. Zero-initialised; the readers fill them from the store with their defaults.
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
};

}  // namespace settings
