#include "desktop/music_player.h"

#include <alsa/asoundlib.h>
#include <fluidsynth.h>
#include <glib.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "base/exception.h"
#include "base/quoted_text.h"
#include "base/regular_file.h"

namespace desktop {
namespace {

// A standard MIDI file is a few kilobytes; anything this large is not one.
constexpr std::uintmax_t kLargestMidiFile = 16u << 20;

constexpr std::array kPackagedSoundFonts = {
    "/usr/share/sounds/sf2/default-GM.sf2",
    "/usr/share/soundfonts/default.sf2",
    "/usr/share/sounds/sf2/FluidR3_GM.sf2",
    "/usr/share/sounds/sf2/TimGM6mb.sf2",
};

// FluidSynth, ALSA and the SoundFont reader (through GLib) print their errors on stderr, where the
// program may say one line only. The last error of the calling thread is kept instead and becomes
// part of the reason.
thread_local std::string lastError;

void KeepLastError(int level, const char* message, void*) {
    if (level <= FLUID_ERR && message != nullptr) lastError = message;
}

void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

void IgnoreGlibMessage(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

void QuietenLibraries() {
    static std::once_flag once;
    std::call_once(once, [] {
        fluid_set_log_function(FLUID_PANIC, KeepLastError, nullptr);
        fluid_set_log_function(FLUID_ERR, KeepLastError, nullptr);
        fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
        fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
        fluid_set_log_function(FLUID_DBG, nullptr, nullptr);
        snd_lib_error_set_handler(IgnoreAlsaError);
        g_log_set_default_handler(IgnoreGlibMessage, nullptr);
    });
}

std::string Because(const std::string& reason) {
    return lastError.empty() ? reason : reason + " (" + lastError + ")";
}

uint32_t BigEndian(const std::string& bytes, size_t at, size_t count) {
    uint32_t value = 0;
    for (size_t i = 0; i < count; ++i) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
    return value;
}

// The chunk structure of a standard MIDI file: a header chunk of six bytes and every track it
// announces complete within the file.
bool IsStandardMidiFile(const std::string& bytes) {
    if (bytes.size() < 14 || bytes.compare(0, 4, "MThd") != 0) return false;
    if (BigEndian(bytes, 4, 4) != 6) return false;
    const uint32_t format = BigEndian(bytes, 8, 2);
    const uint32_t tracks = BigEndian(bytes, 10, 2);
    if (format > 2 || tracks == 0 || BigEndian(bytes, 12, 2) == 0) return false;
    size_t at = 14;
    uint32_t found = 0;
    while (found < tracks) {
        if (bytes.size() - at < 8) return false;
        const uint32_t length = BigEndian(bytes, at + 4, 4);
        if (length > bytes.size() - at - 8) return false;
        if (bytes.compare(at, 4, "MTrk") == 0) ++found;
        at += 8 + length;
    }
    return true;
}

// FluidSynth reads the piece only once it plays, on its own thread, and a piece it cannot read
// (SMPTE time, an event cut short or without a status byte, ...) then plays nothing without a
// word. So its own player reads the piece first, in a synthesizer of its own without sound,
// through the first few samples: a player still playing then has read the piece whole.
//
// That synthesizer is made once and kept: each synthesizer made while no other exists sets up
// the instrument library (libinstpatch) again, which loses a few kilobytes every time.
std::string ReasonFluidSynthRefuses(const std::string& piece) {
    struct Checker {
        fluid_settings_t* Settings = nullptr;
        fluid_synth_t* Synth = nullptr;
        std::mutex Lock;
    };
    static Checker checker;
    const std::lock_guard hold(checker.Lock);
    lastError.clear();
    if (checker.Synth == nullptr) {
        if (checker.Settings == nullptr) checker.Settings = new_fluid_settings();
        if (checker.Settings == nullptr) return "FluidSynth cannot be set up";
        fluid_settings_setint(checker.Settings, "synth.polyphony", 1);
        fluid_settings_setstr(checker.Settings, "player.timing-source", "sample");
        checker.Synth = new_fluid_synth(checker.Settings);
    }
    fluid_player_t* player = checker.Synth == nullptr ? nullptr : new_fluid_player(checker.Synth);
    std::string reason;
    if (player == nullptr) {
        reason = Because("FluidSynth cannot be set up");
    } else if (fluid_player_add_mem(player, piece.data(), piece.size()) != FLUID_OK ||
               fluid_player_play(player) != FLUID_OK) {
        reason = Because("the synthesizer cannot queue it");
    } else {
        std::array<float, 64> left, right;
        fluid_synth_write_float(checker.Synth, left.size(), left.data(), 0, 1, right.data(), 0, 1);
        if (fluid_player_get_status(player) != FLUID_PLAYER_PLAYING) {
            reason = Because("the synthesizer cannot read it");
        }
        fluid_player_stop(player);
    }
    if (player != nullptr) delete_fluid_player(player);
    // Whatever the piece left sounding ends here, not in the next check.
    if (checker.Synth != nullptr) fluid_synth_system_reset(checker.Synth);
    lastError.clear();
    return reason;
}

std::string ReadMidiFile(const std::string& midiFile) {
    const std::string name = vz::QuotedPath(midiFile);
    const vz::RegularFile file = vz::ReadRegularFile(midiFile, kLargestMidiFile);
    switch (file.Problem) {
        case vz::RegularFile::Fault::None:
            break;
        case vz::RegularFile::Fault::Missing:
            throw vz::Exception(name + ": no such file");
        case vz::RegularFile::Fault::TooLarge:
            throw vz::Exception(name + ": not a MIDI file");
        default:
            throw vz::Exception(name + ": " + file.Reason);
    }
    if (const std::string reason = WhyMidiWillNotPlay(file.Bytes); !reason.empty()) {
        throw vz::Exception(name + ": " + reason);
    }
    return file.Bytes;
}

struct Synthesizer {
    fluid_settings_t* Settings = nullptr;
    fluid_synth_t* Synth = nullptr;
    fluid_player_t* Player = nullptr;
};

// Everything up to the sound device: the piece read and checked, the SoundFont loaded, the
// piece queued. On a failure the parts made so far are released and the reason thrown.
Synthesizer MakeSynthesizer(const std::string& midiFile, const MusicOptions& options,
                            int sampleRate) {
    QuietenLibraries();
    lastError.clear();
    const std::string piece = midiFile.empty() ? std::string() : ReadMidiFile(midiFile);
    const std::string soundFont = options.SoundFont.empty() ? FindSoundFont() : options.SoundFont;
    if (soundFont.empty()) {
        throw vz::Exception("no General MIDI SoundFont installed (timgm6mb-soundfont)");
    }

    Synthesizer s;
    s.Settings = new_fluid_settings();
    auto fail = [&](const std::string& reason) {
        if (s.Player != nullptr) delete_fluid_player(s.Player);
        if (s.Synth != nullptr) delete_fluid_synth(s.Synth);
        delete_fluid_settings(s.Settings);
        throw vz::Exception(reason);
    };
    if (s.Settings == nullptr) fail("FluidSynth cannot be set up");
    fluid_settings_setnum(s.Settings, "synth.sample-rate", sampleRate);
    if (!options.OutputFile.empty()) {
        fluid_settings_setstr(s.Settings, "audio.file.name", options.OutputFile.c_str());
    }
    s.Synth = new_fluid_synth(s.Settings);
    if (s.Synth == nullptr) fail(Because("FluidSynth cannot be set up"));
    if (fluid_synth_sfload(s.Synth, soundFont.c_str(), 1) == FLUID_FAILED) {
        fail(Because("the SoundFont " + soundFont + " cannot be loaded"));
    }
    if (!piece.empty()) {
        s.Player = new_fluid_player(s.Synth);
        if (s.Player == nullptr ||
            fluid_player_add_mem(s.Player, piece.data(), piece.size()) != FLUID_OK) {
            fail(Because(vz::QuotedPath(midiFile) + ": cannot be queued"));
        }
    }
    return s;
}

}  // namespace

std::string WhyMidiWillNotPlay(const std::string& bytes) {
    QuietenLibraries();
    if (!IsStandardMidiFile(bytes)) return "not a MIDI file";
    return ReasonFluidSynthRefuses(bytes);
}

std::string FindSoundFont() {
    for (const char* path : kPackagedSoundFonts) {
        std::error_code error;
        if (std::filesystem::is_regular_file(path, error)) return path;
    }
    return {};
}

MusicPlayer::MusicPlayer(const std::string& midiFile) : MusicPlayer(midiFile, MusicOptions{}) {}

MusicPlayer::MusicPlayer(const std::string& midiFile, const MusicOptions& options) {
    const Synthesizer s = MakeSynthesizer(midiFile, options, 44100);
    settings_ = s.Settings;
    synth_ = s.Synth;
    player_ = s.Player;
    // The sound server first, as desktop sessions have one; then ALSA's default device.
    const std::vector<std::string> drivers = options.AudioDriver.empty()
                                                 ? std::vector<std::string>{"pulseaudio", "alsa"}
                                                 : std::vector<std::string>{options.AudioDriver};
    std::string reasons;
    for (const std::string& name : drivers) {
        lastError.clear();
        fluid_settings_setstr(settings_, "audio.driver", name.c_str());
        driver_ = new_fluid_audio_driver(settings_, synth_);
        if (driver_ != nullptr) break;
        reasons += (reasons.empty() ? "" : "; ") + name + ": " +
                   (lastError.empty() ? std::string("cannot be opened") : lastError);
    }
    if (driver_ == nullptr) {
        Release();
        throw vz::Exception("no sound device (" + reasons + ")");
    }
    if (player_ != nullptr && fluid_player_play(player_) != FLUID_OK) {
        const std::string reason = Because(vz::QuotedPath(midiFile) + ": cannot be played");
        Release();
        throw vz::Exception(reason);
    }
}

MusicPlayer::~MusicPlayer() { Release(); }

bool MusicPlayer::Playing() const {
    return player_ != nullptr && fluid_player_get_status(player_) == FLUID_PLAYER_PLAYING;
}

void MusicPlayer::Release() {
    // The device goes first, so that nothing more is heard while the rest is taken apart.
    if (driver_ != nullptr) delete_fluid_audio_driver(driver_);
    if (player_ != nullptr) {
        fluid_player_stop(player_);
        delete_fluid_player(player_);
    }
    if (synth_ != nullptr) delete_fluid_synth(synth_);
    if (settings_ != nullptr) delete_fluid_settings(settings_);
    driver_ = nullptr;
    player_ = nullptr;
    synth_ = nullptr;
    settings_ = nullptr;
}

std::vector<int16_t> RenderMusic(const std::string& midiFile, const MusicOptions& options,
                                 int sampleRate, int longestSeconds) {
    Synthesizer s = MakeSynthesizer(midiFile, options, sampleRate);
    std::vector<int16_t> samples;
    if (s.Player != nullptr && fluid_player_play(s.Player) == FLUID_OK) {
        // The player advances with the samples written, and waits a little after the end of
        // the piece for the last notes to fade. A piece that claims to last for hours is cut.
        constexpr int kBlock = 1024;
        std::array<int16_t, 2 * kBlock> block;
        const int64_t limit = int64_t{sampleRate} * longestSeconds;
        for (int64_t written = 0;
             fluid_player_get_status(s.Player) == FLUID_PLAYER_PLAYING && written < limit;
             written += kBlock) {
            fluid_synth_write_s16(s.Synth, kBlock, block.data(), 0, 2, block.data(), 1, 2);
            samples.insert(samples.end(), block.begin(), block.end());
        }
        fluid_player_stop(s.Player);
        delete_fluid_player(s.Player);
    }
    delete_fluid_synth(s.Synth);
    delete_fluid_settings(s.Settings);
    return samples;
}

}  // namespace desktop
