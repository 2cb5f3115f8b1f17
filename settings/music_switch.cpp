/*
 * Opens the settings store just long enough to write one boolean.
 */
#include "settings/music_switch.h"

#include "settings/settings_store.h"

namespace settings {

void SwitchMusicOff(StoreBackend& backend) {
    SettingsStore store(backend);
    store.WriteBool(kSection, "Music", false);
}

}  // namespace settings
