// Any bytes as a MIDI file: what the music check lets through, FluidSynth's player reads whole
// and plays, rendered as the program renders it (with the SoundFont), past its first block and
// on to the end of the piece or the time limit. What the check refuses it gives a reason for.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/exception.h"
#include "desktop/music_player.h"
#include "fuzz_check.h"

namespace {

std::filesystem::path FilePath() {
    static const std::filesystem::path path =
        std::filesystem::temp_directory_path() /
        ("vz-midi-check-fuzz-" + std::to_string(getpid()) + ".mid");
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string reason = desktop::WhyMidiWillNotPlay(bytes);
    if (!reason.empty()) {
        VZ_FUZZ_CHECK(reason.find('\n') == std::string::npos);
        return 0;
    }
    const std::filesystem::path path = FilePath();
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    constexpr size_t kRate = 8000;
    std::vector<int16_t> samples;
    try {
        samples = desktop::RenderMusic(path.string(), {}, kRate, 1);
    } catch (const vz::Exception& e) {
        std::fprintf(stderr, "accepted, then refused: %s\n", e.what());
        VZ_FUZZ_CHECK(false);
    }
    // A player that cannot read the piece stops after the first block; one that reads it plays
    // it and then waits for the last notes to fade, beyond the time limit here.
    VZ_FUZZ_CHECK(samples.size() >= 2 * kRate);
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    return 0;
}
