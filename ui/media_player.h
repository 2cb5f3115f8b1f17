#pragma once

#include <windows.h>
// mmsystem.h builds on the types of windows.h.
#include <mmsystem.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "ui/message_window.h"

namespace ui {

class Application;

// The MCI entry point the player sends its commands through: mciSendCommandW by default, a
// recording stand-in in a test build.
using MciSendCommand = std::function<MCIERROR(MCIDEVICEID, UINT, DWORD_PTR, DWORD_PTR)>;

// A media player over MCI without a button bar: open a device (with a file), play it in the
// background, close it when the player goes. Its own message-only window is the callback
// window of every command, so the completion notice of a play lands here and nowhere else.
class MediaPlayer {
public:
    explicit MediaPlayer(Application& application, MciSendCommand send = mciSendCommandW);
    ~MediaPlayer();
    MediaPlayer(const MediaPlayer&) = delete;
    MediaPlayer& operator=(const MediaPlayer&) = delete;

    // The MCI device type text ("Sequencer"); empty lets MCI choose by the file's extension.
    void SetDeviceType(const std::string& deviceType) { deviceType_ = deviceType; }
    const std::string& DeviceType() const { return deviceType_; }
    // The element to open; an empty name opens the bare device.
    void SetFileName(const std::string& fileName) { fileName_ = fileName; }
    const std::string& FileName() const { return fileName_; }

    // Opens the device for this program alone and waits until it is ready, then asks it for
    // the piece's length and its capabilities. A device already open is closed first.
    // Throws vz::Exception with MCI's error text when the open fails.
    void Open();
    // Starts playing from the current position to the end and returns at once, rewinding
    // first when the position is at the end. The outcome is kept in Error(), not raised;
    // throws vz::Exception only when no device is open.
    void Play();

    bool IsOpen() const { return deviceId_ != 0; }
    MCIDEVICEID DeviceId() const { return deviceId_; }
    HWND Handle() const { return window_.Handle(); }
    // The result of the last command sent (0: success).
    MCIERROR Error() const { return error_; }
    // Learnt after the open; zero when the device would not say.
    DWORD Length() const { return length_; }
    bool CanPlay() const { return canPlay_; }
    bool CanRecord() const { return canRecord_; }
    bool CanEject() const { return canEject_; }
    bool HasVideo() const { return hasVideo_; }
    // The last completion notice (MCI_NOTIFY_SUCCESSFUL, _SUPERSEDED, _ABORTED, _FAILURE);
    // 0 before any.
    UINT NotifyValue() const { return notifyValue_; }

private:
    bool TakeNotice(UINT message, WPARAM wParam, LPARAM lParam);
    MCIERROR Send(UINT command, DWORD flags, void* parameters);
    // The answer to an MCI_STATUS item; nothing when the device would not say.
    std::optional<DWORD> Status(DWORD item);
    bool DeviceCapability(DWORD item);
    void QueryDevice();
    void Close();

    MciSendCommand send_;
    MessageWindow window_;
    std::string deviceType_;
    std::string fileName_;
    MCIDEVICEID deviceId_ = 0;
    MCIERROR error_ = 0;
    DWORD length_ = 0;
    bool canPlay_ = false, canRecord_ = false, canEject_ = false, hasVideo_ = false;
    UINT notifyValue_ = 0;
};

// MCI's own text for an error code, in UTF-8.
std::string MciErrorText(MCIERROR error);

}  // namespace ui
