#include "saver/saver_window.h"
#include "settings/registry_backend.h"
#include "settings/settings_store.h"
#include "ui/message_box.h"

namespace {

// A device error; the tick for playing music is being removed (half-width katakana).
constexpr char kDeviceErrorMessage[] =
    "ﾃﾞﾊﾞｲｽｴﾗｰです"
    "\n"
    "音楽をならすのﾁｪｯｸを外します.";

void SwitchMusicOff() {
    settings::RegistryBackend backend;
    settings::SettingsStore store(backend);
    store.WriteBool(settings::kSection, "Music", false);
}

}  // namespace

void TForm1::StartMusic() {
    if (!Music) return;
    bool failed = false;
    try {
        MediaPlayer1.SetFileName(LMusic);
        MediaPlayer1.Open();
        MediaPlayer1.Play();
    } catch (...) {
        failed = true;
    }
    if (!failed) return;
    // Told once, then later runs start silent. The scene goes on without music: a close
    // request here would ask for the password before the saver has even been seen.
    ui::ShowMessage(kDeviceErrorMessage);
    SwitchMusicOff();
}
