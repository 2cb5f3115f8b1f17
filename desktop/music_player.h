#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct _fluid_hashtable_t;
struct _fluid_synth_t;
struct _fluid_player_t;
struct _fluid_audio_driver_t;

namespace desktop {

// Where the music goes. The defaults are what the program uses: the system's General MIDI
// SoundFont and the sound server, or ALSA where there is none.
struct MusicOptions {
    std::string SoundFont;    // empty: FindSoundFont()
    std::string AudioDriver;  // a FluidSynth driver name ("alsa", "file", ...); empty: the default
    std::string OutputFile;   // where the "file" driver writes
};

// Plays a standard MIDI file once, in the background, through FluidSynth. The constructor
// throws vz::Exception whose message is the reason when the file, the SoundFont or the sound
// device cannot be had; the destructor stops the music at once. An empty file name opens the
// synthesizer and the device and plays nothing, like the bare sequencer on Windows.
class MusicPlayer {
public:
    explicit MusicPlayer(const std::string& midiFile);
    MusicPlayer(const std::string& midiFile, const MusicOptions& options);
    ~MusicPlayer();

    MusicPlayer(const MusicPlayer&) = delete;
    MusicPlayer& operator=(const MusicPlayer&) = delete;

    // True until the piece has been played to its end.
    bool Playing() const;

private:
    void Release();

    _fluid_hashtable_t* settings_ = nullptr;
    _fluid_synth_t* synth_ = nullptr;
    _fluid_player_t* player_ = nullptr;
    _fluid_audio_driver_t* driver_ = nullptr;
};

// Why FluidSynth's player would not play the standard MIDI file `bytes`, "" when it would: a
// chunk structure that is no MIDI file's ("not a MIDI file"), or a piece the synthesizer cannot
// read. What it lets through is read whole by the player and played.
std::string WhyMidiWillNotPlay(const std::string& bytes);

// The General MIDI SoundFont Debian has chosen (its alternatives link), else the first of the
// packaged ones that exists; empty when there is none.
std::string FindSoundFont();

// Renders the piece as interleaved 16-bit stereo samples at sampleRate, without a sound
// device, through the same synthesizer set-up as MusicPlayer, at most longestSeconds of it.
// Throws as MusicPlayer does.
std::vector<int16_t> RenderMusic(const std::string& midiFile, const MusicOptions& options,
                                 int sampleRate = 44100, int longestSeconds = 600);

}  // namespace desktop
