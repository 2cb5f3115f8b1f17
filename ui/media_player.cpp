/*
 * Drives one MCI device through its life. Open builds a request from the stored type and file
 * name, keeps the id MCI returns and then asks for the length and capabilities; Play and Close
 * address that id. A nonzero deviceId_ is the sole mark of an open device. Commands go through
 * Send, which overwrites error_, so only the latest result can be read. A play is the one command
 * not waited for: its end arrives as a window message, which TakeNotice records.
 */
#include "ui/media_player.h"

#include "base/exception.h"
#include "base/text_conversion.h"
#include "ui/application.h"

namespace ui {

std::string MciErrorText(MCIERROR error) {
    wchar_t text[MAXERRORLENGTH] = {};
    // MCI has no text for some codes; the bare number is given then.
    if (!mciGetErrorStringW(error, text, MAXERRORLENGTH))
        return "MCI error " + std::to_string(error);
    return vz::Narrow(text);
}

MediaPlayer::MediaPlayer(Application& application, MciSendCommand send)
    : send_(std::move(send)),
      window_(application, [this](UINT message, WPARAM wParam, LPARAM lParam, LRESULT&) {
          return TakeNotice(message, wParam, lParam);
      }) {}

// Close runs before the members are destroyed, so send_ and window_ still serve it.
MediaPlayer::~MediaPlayer() { Close(); }

MCIERROR MediaPlayer::Send(UINT command, DWORD flags, void* parameters) {
    error_ = send_(deviceId_, command, flags, reinterpret_cast<DWORD_PTR>(parameters));
    return error_;
}

void MediaPlayer::Open() {
    Close();
    // Both strings must live until the open is sent: the parameters hold only pointers into them.
    const std::wstring deviceType = vz::Widen(deviceType_);
    const std::wstring element = vz::Widen(fileName_);
    MCI_OPEN_PARMSW parameters = {};
    parameters.dwCallback = reinterpret_cast<DWORD_PTR>(window_.Handle());
    DWORD flags = MCI_WAIT;
    if (!deviceType.empty()) {
        parameters.lpstrDeviceType = deviceType.c_str();
        flags |= MCI_OPEN_TYPE;
    }
    if (!element.empty()) {
        parameters.lpstrElementName = element.c_str();
        flags |= MCI_OPEN_ELEMENT;
    }
    // Close has already reset deviceId_, so a failed open leaves the player closed.
    if (Send(MCI_OPEN, flags, &parameters) != 0) throw vz::Exception(MciErrorText(error_));
    deviceId_ = parameters.wDeviceID;
    QueryDevice();
}

// These queries follow the open through Send, so after Open returns, Error() holds the result of
// the last one, the video query.
void MediaPlayer::QueryDevice() {
    length_ = Status(MCI_STATUS_LENGTH).value_or(0);
    canPlay_ = DeviceCapability(MCI_GETDEVCAPS_CAN_PLAY);
    canRecord_ = DeviceCapability(MCI_GETDEVCAPS_CAN_RECORD);
    canEject_ = DeviceCapability(MCI_GETDEVCAPS_CAN_EJECT);
    hasVideo_ = DeviceCapability(MCI_GETDEVCAPS_HAS_VIDEO);
}

std::optional<DWORD> MediaPlayer::Status(DWORD item) {
    MCI_STATUS_PARMS parameters = {};
    parameters.dwCallback = reinterpret_cast<DWORD_PTR>(window_.Handle());
    parameters.dwItem = item;
    if (Send(MCI_STATUS, MCI_STATUS_ITEM | MCI_WAIT, &parameters) != 0) return std::nullopt;
    return static_cast<DWORD>(parameters.dwReturn);
}

bool MediaPlayer::DeviceCapability(DWORD item) {
    MCI_GETDEVCAPS_PARMS parameters = {};
    parameters.dwCallback = reinterpret_cast<DWORD_PTR>(window_.Handle());
    parameters.dwItem = item;
    if (Send(MCI_GETDEVCAPS, MCI_GETDEVCAPS_ITEM | MCI_WAIT, &parameters) != 0) return false;
    return parameters.dwReturn != 0;
}

void MediaPlayer::Play() {
    if (!IsOpen()) throw vz::Exception(MciErrorText(MCIERR_INVALID_DEVICE_ID));
    // A piece played to its end would stop at once; start it over instead.
    const std::optional<DWORD> position = Status(MCI_STATUS_POSITION);
    // With position and length both 5000 the device is rewound; at 4999 it plays on. An unanswered
    // position or length skips the rewind.
    if (position && position == Status(MCI_STATUS_LENGTH)) {
        MCI_SEEK_PARMS seek = {};
        seek.dwCallback = reinterpret_cast<DWORD_PTR>(window_.Handle());
        Send(MCI_SEEK, MCI_SEEK_TO_START | MCI_WAIT, &seek);
    }
    MCI_PLAY_PARMS parameters = {};
    parameters.dwCallback = reinterpret_cast<DWORD_PTR>(window_.Handle());
    // Without MCI_WAIT, error_ tells only whether the play started; how it ended comes later in
    // notifyValue_.
    Send(MCI_PLAY, MCI_NOTIFY, &parameters);
}

void MediaPlayer::Close() {
    if (!IsOpen()) return;
    MCI_GENERIC_PARMS parameters = {};
    parameters.dwCallback = reinterpret_cast<DWORD_PTR>(window_.Handle());
    Send(MCI_CLOSE, MCI_WAIT, &parameters);
    // Cleared even if the close failed; a notice still queued for the old id then no longer
    // matches.
    deviceId_ = 0;
}

bool MediaPlayer::TakeNotice(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != MM_MCINOTIFY) return false;
    // Only the notice of our own device counts; a late one of a closed device is dropped.
    if (static_cast<MCIDEVICEID>(lParam) == deviceId_) notifyValue_ = static_cast<UINT>(wParam);
    return true;
}

}  // namespace ui
