#include "saver/saver_window.h"
#include "settings/music_switch.h"
#include "settings/registry_backend.h"
#include "ui/message_box.h"

namespace {

// A device error; the tick for playing music is being removed (half-width katakana).
constexpr char kDeviceErrorMessage[] =
    "ﾃﾞﾊﾞｲｽｴﾗｰです"
    "\n"
    "音楽をならすのﾁｪｯｸを外します.";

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
    settings::RegistryBackend backend;
    settings::SwitchMusicOff(backend);
}
