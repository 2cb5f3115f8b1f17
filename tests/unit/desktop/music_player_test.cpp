/*
 * Builds small MIDI files byte by byte and passes them to the check, to the renderer and to the
 * player. Rendered pieces are judged by the number of samples and their peak, and played ones by
 * the sound file that FluidSynth's file driver leaves behind. Failures must arrive as one
 * exception whose message gives the reason, with nothing on stderr. The fixture provides a folder
 * for the written files, and most tests also rely on the system having a usable SoundFont.
 */
#include "desktop/music_player.h"

#include <gtest/gtest.h>
#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "base/exception.h"
#include "base/quoted_text.h"

namespace desktop {
namespace {

namespace fs = std::filesystem;

// Gives the lowest `bytes` bytes of the value, highest first, as MIDI files store their numbers:
// 96 in two bytes is 00 60.
std::string BigEndian(uint32_t value, int bytes) {
    std::string out;
    for (int i = bytes - 1; i >= 0; --i) out += static_cast<char>(value >> (8 * i) & 0xFF);
    return out;
}

// A format-0 standard MIDI file at 96 ticks a quarter note (120 beats a minute by default):
// a piano C4 held for `ticks`, then the end of the track.
std::string OneNoteMidi(uint32_t ticks) {
    // A delta time is stored seven bits to a byte, highest first, with the top bit set on every
    // byte but the last. The loop puts the leading bytes in front one by one: 691200 ticks become
    // AA 98 00.
    std::string delta;
    for (uint32_t rest = ticks >> 7; rest != 0; rest >>= 7) {
        delta.insert(delta.begin(), static_cast<char>(0x80 | (rest & 0x7F)));
    }
    // Added outside the loop, so that a delta of 0 still takes its one byte.
    delta += static_cast<char>(ticks & 0x7F);
    // The literals hold zero bytes, so their lengths are given. The events are a program change, a
    // note on, the note off after the delta, and the end-of-track event.
    const std::string track = std::string("\x00\xC0\x00", 3) + std::string("\x00\x90\x3C\x64", 4) +
                              delta + std::string("\x80\x3C\x00", 3) +
                              std::string("\x00\xFF\x2F\x00", 4);
    // The header chunk takes 14 bytes, with its length at offset 4 and the time division at 12,
    // and the track's length is at 18. Tests below cut and patch files at these offsets, so they
    // depend on this layout.
    return "MThd" + BigEndian(6, 4) + BigEndian(0, 2) + BigEndian(1, 2) + BigEndian(96, 2) +
           "MTrk" + BigEndian(track.size(), 4) + track;
}

// The loudest sample in [from, to), cut off at the end of the samples; an empty range gives 0. The
// absolute value is taken as an int, so -32768 does not overflow.
int Peak(const std::vector<int16_t>& samples, size_t from, size_t to) {
    int peak = 0;
    for (size_t i = from; i < to && i < samples.size(); ++i)
        peak = std::max(peak, std::abs(samples[i]));
    return peak;
}

class MusicPlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        // The folder named by the process id is the parent of the test's own folder, and TearDown
        // removes that parent, so nothing is left behind in the temporary directory.
        directory =
            fs::temp_directory_path() / ("vz-music-" + std::to_string(::getpid())) / test->name();
        fs::remove_all(directory);
        fs::create_directories(directory);
    }
    void TearDown() override { fs::remove_all(directory.parent_path()); }

    std::string Write(const std::string& name, const std::string& content) {
        const fs::path path = directory / name;
        std::ofstream(path, std::ios::binary) << content;
        return path.string();
    }

    fs::path directory;
};

TEST_F(MusicPlayerTest, TheSystemHasAGeneralMidiSoundFont) {
    const std::string soundFont = FindSoundFont();
    ASSERT_FALSE(soundFont.empty());
    EXPECT_TRUE(fs::is_regular_file(soundFont)) << soundFont;
}

TEST_F(MusicPlayerTest, ANoteRendersToSoundAndThenSilence) {
    constexpr int kRate = 22050;
    const std::string midi = Write("note.mid", OneNoteMidi(96));  // half a second
    const std::vector<int16_t> samples = RenderMusic(midi, {}, kRate);

    // The note, then the few seconds the player waits after the end of the piece.
    const size_t halfSecond = kRate;  // stereo samples
    // Both channels are counted: 22050 samples are 11025 stereo frames, half a second at this
    // rate. The bounds therefore allow one to six seconds for the note and the wait together.
    EXPECT_GE(samples.size(), 2 * halfSecond);
    EXPECT_LE(samples.size(), 12 * halfSecond);
    EXPECT_GT(Peak(samples, 0, halfSecond), 300);
    // The last quarter of a second must be close to silent, well under the peak asked of the note.
    EXPECT_LT(Peak(samples, samples.size() - halfSecond / 2, samples.size()), 30);
}

TEST_F(MusicPlayerTest, APieceThatClaimsHoursIsCutWhenRendered) {
    // The largest delta that four bytes can hold; at 192 ticks a second it comes to about 388
    // hours.
    const std::string midi = Write("long.mid", OneNoteMidi(0x0FFFFFFF));
    // The last argument limits the rendering to 2 seconds, which is 2 channels * 2 * 8000 = 32000
    // samples. The upper bound leaves room for 1024 frames beyond the limit.
    const size_t samples = RenderMusic(midi, {}, 8000, 2).size();
    EXPECT_GE(samples, 2u * 2 * 8000);
    EXPECT_LE(samples, 2u * (2 * 8000 + 1024));
}

TEST_F(MusicPlayerTest, PlaysOnceThroughADeviceAndStopsWhenDestroyed) {
    const std::string output = (directory / "out.wav").string();
    // The file driver writes the sound to the named file, so the test needs no sound card.
    const MusicOptions toFile{"", "file", output};
    {
        MusicPlayer player(Write("note.mid", OneNoteMidi(48)), toFile);
        // The deadline turns a piece that does not end into a failed expectation instead of a
        // hanging test.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (player.Playing() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        EXPECT_FALSE(player.Playing()) << "the piece never ended";
    }
    // The note lasts 48 ticks, a quarter of a second, which at 44100 frames a second of 4 bytes is
    // 44100 bytes; the header and the wait after the piece come on top.
    EXPECT_GT(fs::file_size(output), 44100u);

    // A piece of an hour, ended as soon as its first samples are out.
    fs::remove(output);
    {
        // At 192 ticks a second, 96 * 2 * 3600 ticks make one hour.
        MusicPlayer player(Write("long.mid", OneNoteMidi(96 * 2 * 3600)), toFile);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        std::error_code error;
        while (fs::file_size(output, error) < 8192 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // Still playing at this point, so it is the destructor at the end of the block that ends
        // the piece.
        EXPECT_TRUE(player.Playing());
    }
    // The device was closed: the sound file is finished (its RIFF size is that of the file)
    // and holds far less than the hour.
    std::ifstream wav(output, std::ios::binary);
    std::string header(8, '\0');
    wav.read(header.data(), 8);
    // The size is stored lowest byte first. Going through uint8_t keeps a signed char from
    // spreading its sign bit, and the top byte is widened to 32 bits unsigned because shifting it
    // by 24 could overflow an int.
    const uint32_t riffSize = static_cast<uint8_t>(header[4]) |
                              static_cast<uint8_t>(header[5]) << 8 |
                              static_cast<uint8_t>(header[6]) << 16 |
                              static_cast<uint32_t>(static_cast<uint8_t>(header[7])) << 24;
    EXPECT_EQ(header.substr(0, 4), "RIFF");
    // A RIFF size leaves out the 8 bytes of the tag and of the size itself.
    EXPECT_EQ(riffSize + 8u, fs::file_size(output));
    // One minute of 16-bit stereo sound at 44100 Hz, as a generous bound for a few moments of
    // playing.
    EXPECT_LT(fs::file_size(output), 60u * 44100 * 4);
}

TEST_F(MusicPlayerTest, EachFailureGivesItsReason) {
    const std::string midi = Write("note.mid", OneNoteMidi(96));
    const std::string good = OneNoteMidi(96);
    struct Case {
        std::string File;
        MusicOptions Options;
        std::string Reason;
    };
    // Reasons are searched for as part of the message; those that start with a file's name and the
    // closing quote also tie the reason to the right file. The piece in cut.mid lacks its last 3
    // bytes, so its track claims more than is there, and header.mid ends after 14 bytes although
    // it announces a track.
    const std::vector<Case> cases = {
        {(directory / "missing.mid").string(), {}, "missing.mid\": no such file"},
        {Write("text.mid", "Hello, this is no music.\n"), {}, "text.mid\": not a MIDI file"},
        {Write("empty.mid", ""), {}, "empty.mid\": not a MIDI file"},
        {directory.string(), {}, "\": is a directory"},
        {Write("cut.mid", good.substr(0, good.size() - 3)), {}, "cut.mid\": not a MIDI file"},
        {Write("header.mid", good.substr(0, 14)), {}, "header.mid\": not a MIDI file"},
        {Write("notracks.mid",
               "MThd" + BigEndian(6, 4) + BigEndian(0, 2) + BigEndian(0, 2) + BigEndian(96, 2)),
         {},
         "notracks.mid\": not a MIDI file"},
        {midi, {"/nonexistent/gm.sf2", "", ""}, "SoundFont /nonexistent/gm.sf2 cannot be loaded"},
        {midi, {Write("fake.sf2", "RIFF"), "", ""}, "fake.sf2 cannot be loaded"},
        {midi, {"", "nosuchdriver", ""}, "no sound device (nosuchdriver: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.File);
        ::testing::internal::CaptureStderr();
        try {
            MusicPlayer player(c.File, c.Options);
            ADD_FAILURE() << "played";
        } catch (const vz::Exception& e) {
            // Reason and file arrive together on a single line, fit to be shown as it stands.
            EXPECT_NE(e.Message().find(c.Reason), std::string::npos) << e.Message();
            EXPECT_EQ(e.Message().find('\n'), std::string::npos) << e.Message();
        }
        // The exception is the whole report: the synthesizer's own complaints must not reach
        // stderr.
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    }
}

TEST_F(MusicPlayerTest, EveryCutOfAFileAndChunkLengthsPastItsEndAreNoMidiFile) {
    // Two tracks, so that a cut can fall in either; every shorter prefix is refused before
    // FluidSynth sees it, and so are lengths that would reach past the end or wrap.
    const std::string one = OneNoteMidi(96);
    // Past the 14 header bytes lies the complete track chunk, which is used twice behind a new
    // header of format 1.
    const std::string track = one.substr(14);
    const std::string two = "MThd" + BigEndian(6, 4) + BigEndian(1, 2) + BigEndian(2, 2) +
                            BigEndian(96, 2) + track + track;
    std::vector<std::string> hostile;
    // The loop stops one short of the full size, since the uncut file is a valid piece.
    for (size_t length = 0; length < two.size(); ++length) hostile.push_back(two.substr(0, length));
    // Offset 4 holds the header's length and 18 that of the first track. A track length of 7 puts
    // the next chunk at 22 + 7 = 29, in the middle of the events. With 0xFFFFFFF0 a sum in 32 bits
    // would wrap: 22 + 0xFFFFFFF0 comes to 6, which looks as if it were inside the file.
    for (const uint32_t length : {7u, 0x7FFFFFFFu, 0xFFFFFFF0u, 0xFFFFFFFFu}) {
        std::string header = two;
        header.replace(4, 4, BigEndian(length, 4));
        hostile.push_back(header);
        std::string chunk = two;
        chunk.replace(18, 4, BigEndian(length, 4));
        hostile.push_back(chunk);
    }
    const std::string path = (directory / "hostile.mid").string();
    for (const std::string& bytes : hostile) {
        SCOPED_TRACE(::testing::PrintToString(bytes.size()));
        Write("hostile.mid", bytes);
        try {
            RenderMusic(path, {}, 8000, 1);
            ADD_FAILURE() << "rendered";
        } catch (const vz::Exception& e) {
            EXPECT_EQ(e.Message(), vz::QuotedPath(path) + ": not a MIDI file");
        }
    }
    // The undamaged file renders, so the refusals above come from the damage and not from the way
    // the piece was built.
    Write("hostile.mid", two);
    EXPECT_FALSE(RenderMusic(path, {}, 8000, 1).empty());
}

// A format-0 file at 96 ticks a quarter note with the given track, its header's time division
// given.
std::string WithTrack(const std::string& track, uint32_t division = 96) {
    return "MThd" + BigEndian(6, 4) + BigEndian(0, 2) + BigEndian(1, 2) + BigEndian(division, 2) +
           "MTrk" + BigEndian(track.size(), 4) + track;
}

// What the check lets through, FluidSynth's player reads and plays; what it would read and then
// play nothing of, the check refuses with the reason, as any other music failure.
TEST_F(MusicPlayerTest, TheCheckAgreesWithTheSynthesizer) {
    using namespace std::string_literals;
    const std::string end = "\x00\xFF\x2F\x00"s;
    // The note is held for 0x60 = 96 ticks. The s suffix keeps the zero bytes, which a plain C
    // string would stop at.
    const std::string note = "\x00\xC0\x00\x00\x90\x3C\x64\x60\x80\x3C\x00"s;
    const std::string two = OneNoteMidi(96);
    struct Case {
        const char* What;
        std::string Bytes;
        const char* Reason;  // "" when it plays
        bool Sounds;
    };
    // With running status the second event has no status byte and reuses the note on; its velocity
    // of 0 ends the note. A piece of nothing but its end counts as playable, yet makes no sound.
    // The top bit of 0xE728 marks SMPTE time instead of ticks a quarter note. The meta event
    // claims 0x7F = 127 bytes, more than its track has left.
    const Case cases[] = {
        {"a note", WithTrack(note + end), "", true},
        {"running status", WithTrack("\x00\xC0\x00\x00\x90\x3C\x64\x60\x3C\x00"s + end), "", true},
        {"a system-exclusive message", WithTrack("\x00\xF0\x03\x7E\x7F\xF7"s + note + end), "",
         true},
        {"no end of track", WithTrack(note), "", true},
        {"only the end of track", WithTrack(end), "", false},
        {"SMPTE time division", WithTrack(note + end, 0xE728), "the synthesizer cannot read it",
         false},
        {"a header length of 8",
         "MThd" + BigEndian(8, 4) + two.substr(8, 6) + "\x00\x00"s + two.substr(14),
         "not a MIDI file", false},
        {"an event cut short", WithTrack("\x00\xC0\x00\x00\x90\x3C"s),
         "the synthesizer cannot read it", false},
        {"no status byte at the start", WithTrack("\x00\x3C\x64\x60\x80\x3C\x00"s + end),
         "the synthesizer cannot read it", false},
        {"an undefined status byte", WithTrack("\x00\xF4"s + note + end),
         "the synthesizer cannot read it", false},
        {"a meta event longer than its track", WithTrack("\x00\xFF\x01\x7F\x41"s + note + end),
         "the synthesizer cannot read it", false},
        {"an unknown chunk before the track",
         two.substr(0, 14) + "XXXX" + BigEndian(2, 4) + "ab" + two.substr(14),
         "the synthesizer cannot read it", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // Finding the reason at position 0 means that the message starts with it. An empty Reason
        // matches whatever comes back, so for those cases the rendering below has to show that the
        // piece plays.
        EXPECT_EQ(WhyMidiWillNotPlay(c.Bytes).rfind(c.Reason, 0), 0u)
            << WhyMidiWillNotPlay(c.Bytes);
        const std::string path = Write("piece.mid", c.Bytes);
        ::testing::internal::CaptureStderr();
        try {
            // Rendering stops after 4 seconds at most, and a refused piece throws here, so the
            // lines below run just for what was played.
            const std::vector<int16_t> samples = RenderMusic(path, {}, 8000, 4);
            EXPECT_EQ(*c.Reason, '\0') << "rendered";
            // Played: through to the end of the piece and the wait after it.
            EXPECT_GT(samples.size(), 2u * 8000);
            EXPECT_EQ(Peak(samples, 0, samples.size()) > 300, c.Sounds);
        } catch (const vz::Exception& e) {
            // The renderer must give the check's own wording behind the quoted path, so the two
            // cannot drift apart.
            EXPECT_EQ(e.Message(), vz::QuotedPath(path) + ": " + WhyMidiWillNotPlay(c.Bytes));
            EXPECT_NE(*c.Reason, '\0') << e.Message();
        }
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    }
}

// Found by the fuzz target: every synthesizer the check made set the instrument library up
// again, and lost a few kilobytes each time. Checks many times over hold no more memory.
TEST_F(MusicPlayerTest, CheckingHoldsNoMoreMemoryTheMoreItChecks) {
    const std::string good = OneNoteMidi(96);
    std::string smpte = good;
    // Bytes 12 and 13 are the time division, so this differs from the good file in nothing else
    // and takes the refusing path through the check.
    smpte.replace(12, 2, "\xE7\x28");
    // These two calls also come before the first measurement on purpose of the count: what is
    // allocated once on first use is already in `before`.
    ASSERT_EQ(WhyMidiWillNotPlay(good), "");
    ASSERT_NE(WhyMidiWillNotPlay(smpte), "");
    const size_t before = ::mallinfo2().uordblks;
    for (int i = 0; i < 200; ++i) {
        WhyMidiWillNotPlay(good);
        WhyMidiWillNotPlay(smpte);
    }
    // The loop makes 400 checks, so 64 KiB leaves about 160 bytes for each; losing even one
    // kilobyte a check would come to 400 KiB and fail.
    EXPECT_LT(::mallinfo2().uordblks, before + 64 * 1024);
}

// The environment belongs to the whole process, so both variables are cleared at the end and later
// tests see the machine's own sound set-up again.
TEST_F(MusicPlayerTest, NoSoundServerNorAlsaDeviceIsTheReason) {
    // A sound server that is not there and an ALSA configuration without a device, as on a
    // machine without sound.
    const std::string noAlsa = Write("asound.conf", "");
    ::setenv("PULSE_SERVER", (directory / "no-server").c_str(), 1);
    ::setenv("ALSA_CONFIG_PATH", noAlsa.c_str(), 1);
    ::testing::internal::CaptureStderr();
    try {
        // No options are passed, so the player looks for a sound device by itself.
        MusicPlayer player(Write("note.mid", OneNoteMidi(96)));
        ADD_FAILURE() << "played";
    } catch (const vz::Exception& e) {
        // Both attempts must be in the message, PulseAudio's reason first and ALSA's after it, so
        // that a user learns why neither worked.
        EXPECT_EQ(e.Message().rfind("no sound device (pulseaudio: ", 0), 0u) << e.Message();
        EXPECT_NE(e.Message().find("; alsa: "), std::string::npos) << e.Message();
    }
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    ::unsetenv("PULSE_SERVER");
    ::unsetenv("ALSA_CONFIG_PATH");
}

}  // namespace
}  // namespace desktop
