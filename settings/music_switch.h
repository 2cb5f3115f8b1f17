#pragma once

#include "settings/store_backend.h"

namespace settings {

// Stores Music off after the music device failed, so that later runs start silent; no other
// value changes. Throws vz::Exception with the store's texts when the value cannot be written.
void SwitchMusicOff(StoreBackend& backend);

}  // namespace settings
