// Drives ui::MediaPlayer the way the saver does (device type, file name, open, play, a
// completion notice, destruction) over a stand-in for mciSendCommandW that records every
// command, its flags and its parameters, answers as told on the command line, and, with
// --real, passes the command on to winmm. Prints one JSON line per command and event.
//
//   media_player_check [--device TYPE] [--file NAME] [--answer open|status|getdevcaps|seek|
//                      play|close=CODE]... [--position N] [--length N] [--real]
//                      [--notify VALUE [--notify-device ID]]
#include <windows.h>
// mmsystem.h builds on the types of windows.h.
#include <mmsystem.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "base/text_conversion.h"
#include "tests/wine/programs/window_probe/json_line.h"
#include "ui/application.h"
#include "ui/media_player.h"

namespace {

// Runs a media player through its life and prints each command it sends and the state it is left
// in. The player sends its commands through the function that Recorder makes, which describes the
// parameters, gets a result from FakeAnswer or winmm, and prints a line. Step wraps opening and
// playing and prints its own line afterwards, so the commands of a step come before the step's
// line. DeliverNotice posts a completion notice between playing and destruction when one is asked
// for. The options read at the start steer the answers and the notice.
constexpr MCIDEVICEID kFakeDeviceId = 7;

struct Options {
    std::string deviceType = "Sequencer";
    std::string fileName;
    std::map<std::string, MCIERROR> answers;
    DWORD position = 0;
    DWORD length = 1000;
    bool real = false;
    bool notify = false;
    UINT notifyValue = 0;
    bool notifyDeviceGiven = false;
    MCIDEVICEID notifyDevice = 0;
};

void Print(const JsonLine& line) {
    std::printf("%s\n", line.Text().c_str());
    // Flushed line by line, so a reader on a pipe sees each event at once and keeps it if the
    // process dies later.
    std::fflush(stdout);
}

// The names are both printed and used as the keys of --answer, so changing one changes the command
// line too. Other commands get their number, as in "command-" followed by it, and can be answered
// under that name.
std::string CommandName(UINT command) {
    switch (command) {
        case MCI_OPEN:
            return "open";
        case MCI_STATUS:
            return "status";
        case MCI_GETDEVCAPS:
            return "getdevcaps";
        case MCI_SEEK:
            return "seek";
        case MCI_PLAY:
            return "play";
        case MCI_CLOSE:
            return "close";
        default:
            return "command-" + std::to_string(command);
    }
}

// The parameters a command carries, as the recorder saw them on the way in.
void DescribeParameters(JsonLine& line, UINT command, DWORD_PTR parameters) {
    // MCI parameter blocks begin with the callback, so it can be read through the generic type
    // whatever the command is. The block must not be null.
    line.Field("callback",
               static_cast<int64_t>(reinterpret_cast<MCI_GENERIC_PARMS*>(parameters)->dwCallback));
    if (command == MCI_OPEN) {
        auto* open = reinterpret_cast<MCI_OPEN_PARMSW*>(parameters);
        // Whether the pointer is set is reported apart from its text, which tells a null from an
        // empty string and keeps a null from being read.
        line.Field("has_type", open->lpstrDeviceType != nullptr);
        if (open->lpstrDeviceType) line.Field("type", open->lpstrDeviceType);
        line.Field("has_element", open->lpstrElementName != nullptr);
        if (open->lpstrElementName) line.Field("element", open->lpstrElementName);
        line.Field("has_alias", open->lpstrAlias != nullptr);
    } else if (command == MCI_STATUS) {
        line.Field("item",
                   static_cast<int64_t>(reinterpret_cast<MCI_STATUS_PARMS*>(parameters)->dwItem));
    } else if (command == MCI_GETDEVCAPS) {
        line.Field("item", static_cast<int64_t>(
                               reinterpret_cast<MCI_GETDEVCAPS_PARMS*>(parameters)->dwItem));
    } else if (command == MCI_PLAY) {
        auto* play = reinterpret_cast<MCI_PLAY_PARMS*>(parameters);
        // Both values are printed whatever the flags say; MCI heeds them only when MCI_FROM or
        // MCI_TO is set.
        line.Field("from", static_cast<int64_t>(play->dwFrom))
            .Field("to", static_cast<int64_t>(play->dwTo));
    }
}

// What the stand-in answers when it does not pass the command on.
MCIERROR FakeAnswer(const Options& options, UINT command, DWORD_PTR parameters) {
    const auto answer = options.answers.find(CommandName(command));
    const MCIERROR result = answer == options.answers.end() ? 0 : answer->second;
    // A failure leaves the parameter block untouched. An answer of 0 is the same as giving no
    // answer, and the block is filled below.
    if (result != 0) return result;
    if (command == MCI_OPEN) {
        reinterpret_cast<MCI_OPEN_PARMSW*>(parameters)->wDeviceID = kFakeDeviceId;
    } else if (command == MCI_STATUS) {
        auto* status = reinterpret_cast<MCI_STATUS_PARMS*>(parameters);
        // Any item other than the position gets the length. With --position 250 and the default
        // length, a position query returns 250 and the others 1000.
        status->dwReturn =
            status->dwItem == MCI_STATUS_POSITION ? options.position : options.length;
    } else if (command == MCI_GETDEVCAPS) {
        // Every capability asked about is answered with yes.
        reinterpret_cast<MCI_GETDEVCAPS_PARMS*>(parameters)->dwReturn = 1;
    }
    return 0;
}

ui::MciSendCommand Recorder(const Options& options) {
    // The options are captured by reference, so they must outlive the player that holds this
    // function.
    return [&options](MCIDEVICEID device, UINT command, DWORD flags, DWORD_PTR parameters) {
        JsonLine line;
        line.Field("event", L"command")
            .Field("command", vz::Widen(CommandName(command)).c_str())
            .Field("device", static_cast<int64_t>(device))
            .Field("flags", static_cast<int64_t>(flags));
        // Describe the block before the command runs, because the answer is written into the same
        // block.
        DescribeParameters(line, command, parameters);
        const MCIERROR result = options.real ? mciSendCommandW(device, command, flags, parameters)
                                             : FakeAnswer(options, command, parameters);
        line.Field("result", static_cast<int64_t>(result));
        // The device ID is an output of the open command and means something only when that
        // succeeded.
        if (command == MCI_OPEN && result == 0) {
            line.Field("opened", static_cast<int64_t>(
                                     reinterpret_cast<MCI_OPEN_PARMSW*>(parameters)->wDeviceID));
        }
        Print(line);
        return result;
    };
}

Options ReadOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        // A flag that comes last gets an empty value, which reads as 0 for the numeric options.
        const char* value = i + 1 < argc ? argv[i + 1] : "";
        if (flag == "--real") {
            options.real = true;
            continue;
        }
        // Every flag but --real takes a value, so step over it here.
        ++i;
        if (flag == "--device") {
            options.deviceType = value;
        } else if (flag == "--file") {
            options.fileName = value;
        } else if (flag == "--answer") {
            const std::string answer = value;
            const size_t equals = answer.find('=');
            // "open=5" stores 5 under "open". Without an equals sign the whole text is the name,
            // and npos + 1 wraps to 0, so the number is read from the start of the name: "play"
            // gives 0, which means success.
            options.answers[answer.substr(0, equals)] =
                std::strtoul(answer.c_str() + equals + 1, nullptr, 10);
        } else if (flag == "--position") {
            options.position = std::strtoul(value, nullptr, 10);
        } else if (flag == "--length") {
            options.length = std::strtoul(value, nullptr, 10);
        } else if (flag == "--notify") {
            options.notify = true;
            options.notifyValue = std::strtoul(value, nullptr, 10);
        } else if (flag == "--notify-device") {
            // Kept apart from the ID because 0 can be given on purpose and would otherwise look
            // like the default.
            options.notifyDeviceGiven = true;
            options.notifyDevice = std::strtoul(value, nullptr, 10);
        } else {
            std::fprintf(stderr, "unknown option %s\n", flag.c_str());
            std::exit(2);
        }
    }
    return options;
}

// Runs one step of the player; an error it raises is printed, not passed on.
template <class F>
void Step(const wchar_t* name, ui::MediaPlayer& player, F&& step) {
    JsonLine line;
    line.Field("event", name);
    try {
        step();
        line.Field("raised", false);
    } catch (const std::exception& error) {
        line.Field("raised", true).Field("message", vz::Widen(error.what()).c_str());
    }
    // Read after the step whether or not it raised, so the line shows the state a failure leaves
    // behind.
    line.Field("error", static_cast<int64_t>(player.Error()))
        .Field("is_open", player.IsOpen())
        .Field("device", static_cast<int64_t>(player.DeviceId()));
    Print(line);
}

void DeliverNotice(const Options& options, ui::MediaPlayer& player) {
    // Without --notify-device the notice carries the player's own device ID; giving another shows
    // how the player takes a notice for a different device.
    const MCIDEVICEID device = options.notifyDeviceGiven ? options.notifyDevice : player.DeviceId();
    // Posting only queues the notice. The loop below dispatches until the queue is empty, without
    // waiting, so the value printed afterwards is read once the notice has been handled.
    PostMessageW(player.Handle(), MM_MCINOTIFY, options.notifyValue, device);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    Print(JsonLine()
              .Field("event", L"notified")
              .Field("notify_value", static_cast<int64_t>(player.NotifyValue())));
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = ReadOptions(argc, argv);
    // The application is initialized before the player is built on it.
    ui::Application::Instance().Initialize(GetModuleHandleW(nullptr));
    auto player = std::make_unique<ui::MediaPlayer>(ui::Application::Instance(), Recorder(options));
    Print(JsonLine()
              .Field("event", L"window")
              .Field("hwnd", static_cast<int64_t>(reinterpret_cast<DWORD_PTR>(player->Handle()))));
    player->SetDeviceType(options.deviceType);
    player->SetFileName(options.fileName);
    Step(L"opened", *player, [&] { player->Open(); });
    // The arguments are evaluated before Print runs, so any command these queries send is printed
    // ahead of this line.
    Print(JsonLine()
              .Field("event", L"queried")
              .Field("length", static_cast<int64_t>(player->Length()))
              .Field("can_play", player->CanPlay())
              .Field("can_record", player->CanRecord())
              .Field("can_eject", player->CanEject())
              .Field("has_video", player->HasVideo()));
    // This runs even when opening raised, since Step does not pass the error on; the output then
    // shows how playing behaves without an open device.
    Step(L"played", *player, [&] { player->Play(); });
    if (options.notify) DeliverNotice(options, *player);
    // Destroyed explicitly here, so that commands sent on destruction are recorded before the last
    // line and while the options still exist.
    player.reset();
    Print(JsonLine().Field("event", L"destroyed"));
    return 0;
}
