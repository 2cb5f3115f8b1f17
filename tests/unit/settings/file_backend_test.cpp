/*
 * Checks the settings file backend on real files in a temporary folder: what it reads, which bytes
 * a write changes and what it refuses. The constructor loads the whole file and throws on one it
 * cannot accept, while WriteText answers with a status and has the file rewritten by the time it
 * returns. Tests therefore write a file, open a backend on it, and often open a second backend on
 * the same path to see what reached the disk rather than what the first one holds. Section and
 * value names match in any case.
 */
#include "settings/file_backend.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "base/exception.h"
#include "base/quoted_text.h"
#include "settings/settings_store.h"
#include "settings/settings_table.h"

namespace settings {
namespace {

namespace fs = std::filesystem;

// Gives each test its own folder, named after the process and the test, so runs side by side do
// not share a settings.ini. The file itself is not created here, which lets a test begin without
// one.
class FileBackendTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        directory = fs::temp_directory_path() / ("vz-settings-" + std::to_string(::getpid())) /
                    test->name();
        // Process ids are reused, so a folder left by an earlier run may already be there.
        fs::remove_all(directory);
        // The name of a parameterised test holds a slash, so more than one level may have to be
        // made.
        fs::create_directories(directory);
        path = directory / "settings.ini";
    }
    void TearDown() override { fs::remove_all(directory.parent_path()); }

    // The temporary stream closes at the end of the statement, so the bytes are written before a
    // backend opens the file. Binary mode keeps every line ending as given.
    void WriteFile(const std::string& content) { std::ofstream(path, std::ios::binary) << content; }
    std::string ReadFile() const {
        std::ifstream in(path, std::ios::binary);
        std::stringstream content;
        content << in.rdbuf();
        return content.str();
    }

    fs::path directory;
    fs::path path;
};

TEST_F(FileBackendTest, ReadsTheStoredTextsOfItsSection) {
    WriteFile(
        "; a comment\r\n"
        "[Other]\n"
        "PNum=1\n"
        "\n"
        "[vedadazeraz]\r\n"
        "pnum= 7\n"
        "KNum=7 \n"
        "Desktop=0\n"
        "LBitmap=\n"
        "LKumo=C:\\a=b\\雲.bmp\n");
    FileBackend backend(path);
    SettingsStore store(backend);
    const SaverSettings s = ReadAllSettings(store);
    // The text is " 7": a leading space is accepted in a number, and the lower-case section and
    // name still match. PNum=1 under [Other] must not leak in.
    EXPECT_EQ(s.PNum, 7);
    // A trailing space is not accepted: "7 " is no number, so the default 10 is returned.
    EXPECT_EQ(s.KNum, 10);
    EXPECT_FALSE(s.Desktop);
    EXPECT_EQ(s.LBitmap, "");
    // The line is split at its first "=", so a later one belongs to the text.
    EXPECT_EQ(s.LKumo, "C:\\a=b\\雲.bmp");
    EXPECT_EQ(s.WNum, 30);
}

TEST_F(FileBackendTest, MissingFileIsAnEmptyStoreUntilTheFirstWrite) {
    FileBackend backend(path);
    SettingsStore store(backend);
    EXPECT_EQ(store.ReadInteger(kSection, "BSpeed", 3), 3);
    // Neither opening nor reading creates the file; the first write does.
    EXPECT_FALSE(fs::exists(path));
    store.WriteInteger(kSection, "BSpeed", 5);
    store.WriteString(kSection, "LWood", "/tmp/wood.bmp");
    // The name matches BSpeed in another case, so its line is changed in place and keeps its first
    // spelling. No second entry is added, which the next load would refuse as a repeat.
    store.WriteInteger(kSection, "bspeed", 6);
    EXPECT_EQ(ReadFile(), "[VedadaZeraz]\nBSpeed=6\nLWood=/tmp/wood.bmp\n");
    FileBackend reread(path);
    SettingsStore rereadStore(reread);
    EXPECT_EQ(rereadStore.ReadInteger(kSection, "BSpeed", 3), 6);
}

TEST_F(FileBackendTest, RefusesTextsWithLineBreaks) {
    FileBackend backend(path);
    SettingsStore store(backend);
    // Written as it is, this text would put a line "PNum=50" of its own into the file, so the
    // store turns the backend's refusal into an exception.
    EXPECT_THROW(store.WriteString(kSection, "LMusic", "a\nPNum=50"), vz::Exception);
    EXPECT_EQ(store.ReadInteger(kSection, "PNum", 10), 10);
}

TEST_F(FileBackendTest, MalformedFilesNameTheLine) {
    // In order: a line without "=", a value before any section, an empty name, an unclosed header,
    // a value repeated in another case, and a section repeated in another case. Lines count from
    // 1, and a repeat is reported at its second place.
    const std::pair<const char*, const char*> cases[] = {
        {"[VedadaZeraz]\nPNum 7\n", "line 2"}, {"PNum=7\n", "line 1"},
        {"[VedadaZeraz]\n=7\n", "line 2"},     {"[VedadaZeraz\n", "line 1"},
        {"[A]\nx=1\nX=2\n", "line 3"},         {"[A]\n[a]\n", "line 2"},
    };
    for (const auto& [content, line] : cases) {
        WriteFile(content);
        try {
            FileBackend backend(path);
            // Reached only if the constructor did not throw, since loading and checking happen
            // there.
            ADD_FAILURE() << "accepted: " << content;
        } catch (const vz::Exception& error) {
            EXPECT_NE(error.Message().find(line), std::string::npos) << error.Message();
        }
    }
}

TEST_F(FileBackendTest, WritesTheFileCouldNotHoldAreRefusedAndLeaveItAsItWas) {
    // Each would have written a file that reads back as something else or not at all.
    const struct {
        const char* section;
        const char* name;
        const char* text;
        // A bad section name and a bad value name or text give different statuses. For instance
        // "P=Num" would be read back as a value P with the text "Num=1", and "1\r" followed by a
        // line feed would come back as "1".
        WriteStatus status;
    } cases[] = {
        {"VedadaZeraz]\n[x", "PNum", "1", WriteStatus::SectionNotCreated},
        {"", "PNum", "1", WriteStatus::SectionNotCreated},
        {"Vedada\rZeraz", "PNum", "1", WriteStatus::SectionNotCreated},
        {"VedadaZeraz", "P=Num", "1", WriteStatus::ValueNotSet},
        {"VedadaZeraz", "", "1", WriteStatus::ValueNotSet},
        {"VedadaZeraz", "[PNum]", "1", WriteStatus::ValueNotSet},
        {"VedadaZeraz", ";PNum", "1", WriteStatus::ValueNotSet},
        {"VedadaZeraz", "PNum\nKNum", "1", WriteStatus::ValueNotSet},
        {"VedadaZeraz", "PNum", "1\r", WriteStatus::ValueNotSet},
    };
    const std::string before = "[VedadaZeraz]\nPNum=20\n";
    for (const auto& c : cases) {
        WriteFile(before);
        FileBackend backend(path);
        EXPECT_EQ(backend.WriteText(c.section, c.name, c.text), c.status) << c.name;
        // A refusal must come before the file is touched, so its bytes are compared and not just
        // its values.
        EXPECT_EQ(ReadFile(), before) << c.section << " " << c.name;
        // Nor does the backend itself hold it: it reads as the unchanged file does.
        FileBackend unchanged(path);
        const StoredValue held = backend.ReadValue(c.section, c.name);
        const StoredValue stored = unchanged.ReadValue(c.section, c.name);
        EXPECT_EQ(held.State, stored.State) << c.section << " " << c.name;
        EXPECT_EQ(held.Data, stored.Data) << c.section << " " << c.name;
    }
    // Names that only look odd are held: "=" and "[" inside, ";" after the first character.
    FileBackend backend(path);
    // The line written is "x[;]==;[". Splitting at the first "=" gives back the name "x[;]" and
    // the text "=;[", and the header "[a=b[c]]" keeps its inner bracket.
    EXPECT_EQ(backend.WriteText("a=b[c]", "x[;]", "=;["), WriteStatus::Written);
    FileBackend reread(path);
    EXPECT_EQ(reread.ReadValue("A=B[C]", "X[;]").Data, "=;[");
}

// A large file: 80,000 values in one section, then 20,000 sections of one value, read back by
// names in another case. Loading costs time in proportion to the file (a fraction of a second
// here, where a search of every earlier name took over a minute).
TEST_F(FileBackendTest, LargeFilesLoadWithEveryValueFoundAndRepeatsStillRefused) {
    constexpr int kValues = 80000, kSections = 20000;
    std::string content = "[VedadaZeraz]\n";
    for (int v = 0; v < kValues; ++v) {
        content += "Value" + std::to_string(v) + "=" + std::to_string(v) + "\n";
    }
    for (int s = 0; s < kSections; ++s) {
        content += "[Section" + std::to_string(s) + "]\nV=" + std::to_string(s) + "\n";
    }
    WriteFile(content);
    // The values alone take about 1.3 MB, far above the default cap of 65536 bytes, so the test
    // passes a file limit of 64 MiB.
    const FileBackend::Limits roomy{std::uintmax_t{64} << 20, 8192};
    FileBackend backend(path, roomy);
    for (int v : {0, 1, 41234, kValues - 1}) {
        const StoredValue value = backend.ReadValue("vedadazeraz", "VALUE" + std::to_string(v));
        EXPECT_EQ(value.State, StoredValue::Status::Found);
        EXPECT_EQ(value.Data, std::to_string(v));
    }
    for (int s : {0, 777, kSections - 1}) {
        const StoredValue value = backend.ReadValue("SECTION" + std::to_string(s), "v");
        EXPECT_EQ(value.State, StoredValue::Status::Found);
        EXPECT_EQ(value.Data, std::to_string(s));
    }
    // The first index past the end tells the two misses apart: here the section exists without the
    // value, and below the section itself is missing.
    EXPECT_EQ(backend.ReadValue("VedadaZeraz", "Value" + std::to_string(kValues)).State,
              StoredValue::Status::NoValue);
    EXPECT_EQ(backend.ReadValue("Section" + std::to_string(kSections), "V").State,
              StoredValue::Status::NoSection);

    // A repeat is still refused, in any case, naming its line: a value of the big section
    // repeated at its end, a section repeated at the end of the file.
    const std::string values = content.substr(0, content.find("[Section0]"));
    const int valueLines = 1 + kValues, allLines = valueLines + 2 * kSections;
    for (const auto& [file, line] : {std::pair{values + "VALUE3=x\n", valueLines + 1},
                                     std::pair{content + "[SECTION7]\n", allLines + 1}}) {
        WriteFile(file);
        try {
            FileBackend repeated(path, roomy);
            ADD_FAILURE() << "accepted a repeat at line " << line;
        } catch (const vz::Exception& error) {
            EXPECT_NE(error.Message().find("line " + std::to_string(line)), std::string::npos)
                << error.Message();
        }
    }
}

// One write, one line: every other byte of the file stays as it was.
struct RewriteCase {
    // Becomes part of the test's name, so it must be unique and made of letters, digits and
    // underscores.
    const char* Name;
    std::string Before;
    // May differ in case from the spelling in Before, which the file keeps.
    const char* Value;
    const char* Text;
    std::string After;
};

// A value already there is changed in its own line, with its spelling and ending kept. A new one
// goes after the last value of its section, ahead of any comments and blank lines that follow, or
// straight after the header if there is none. A missing section is added at the end of the file.
// If the line before the new one has no ending, it is completed first: "PNum=1\r" at the end of
// the file gains just the line feed.
const RewriteCase kRewriteCases[] = {
    {"CrlfCommentsAndBlankLinesKept",
     "; Vedadazeraz\r\n\r\n[VedadaZeraz]\r\n; how many planes\r\nPNum=20\r\nMusic=1\r\n"
     "\r\n[Other]\r\nx=y\r\n",
     "Music", "0",
     "; Vedadazeraz\r\n\r\n[VedadaZeraz]\r\n; how many planes\r\nPNum=20\r\nMusic=0\r\n"
     "\r\n[Other]\r\nx=y\r\n"},
    {"MixedEndingsKeptLineByLine", "[VedadaZeraz]\nPNum=20\r\nMusic=1\nKNum=3\r\n", "PNum", "7",
     "[VedadaZeraz]\nPNum=7\r\nMusic=1\nKNum=3\r\n"},
    {"NameKeepsItsSpellingAndTextMayHoldEquals", "[vedadazeraz]\nlkumo=a=b\nunknown=1\n", "LKumo",
     "c=d", "[vedadazeraz]\nlkumo=c=d\nunknown=1\n"},
    {"NewValueAfterTheLastOfItsSectionWithItsEnding",
     "[VedadaZeraz]\r\nPNum=20\r\n; end\r\n\r\n[Other]\nx=y\n", "Music", "0",
     "[VedadaZeraz]\r\nPNum=20\r\nMusic=0\r\n; end\r\n\r\n[Other]\nx=y\n"},
    {"NewValueInASectionWithoutValues", "[VedadaZeraz]\r\n[Other]\r\n", "Music", "0",
     "[VedadaZeraz]\r\nMusic=0\r\n[Other]\r\n"},
    {"NewValueAfterALastLineWithoutEnding", "[VedadaZeraz]\nPNum=1", "Music", "0",
     "[VedadaZeraz]\nPNum=1\nMusic=0\n"},
    {"NewValueAfterALastLineEndingInCarriageReturn", "[VedadaZeraz]\r\nPNum=1\r", "Music", "0",
     "[VedadaZeraz]\r\nPNum=1\r\nMusic=0\r\n"},
    {"NewSectionAtTheEndWithTheFilesEnding", "; only a comment\r\n[Other]\r\nx=y", "Music", "0",
     "; only a comment\r\n[Other]\r\nx=y\r\n[VedadaZeraz]\r\nMusic=0\r\n"},
    {"LastLineWithoutEndingKeepsNone", "[VedadaZeraz]\nMusic=1", "Music", "0",
     "[VedadaZeraz]\nMusic=0"},
    {"OtherCarriageReturnsAreText", "[VedadaZeraz]\r\nLWood=a\rb\r\r\nMusic=1\r\n", "Music", "0",
     "[VedadaZeraz]\r\nLWood=a\rb\r\r\nMusic=0\r\n"},
};

// Takes the folder and file helpers from the fixture above and adds the table row as parameter.
class FileBackendRewriteTest : public FileBackendTest,
                               public ::testing::WithParamInterface<RewriteCase> {};

TEST_P(FileBackendRewriteTest, ChangesOnlyTheLineOfTheValue) {
    const RewriteCase& c = GetParam();
    WriteFile(c.Before);
    FileBackend backend(path);
    // Stops the case here on a refusal, as the comparisons below would only repeat the failure.
    ASSERT_EQ(backend.WriteText(kSection, c.Value, c.Text), WriteStatus::Written);
    EXPECT_EQ(ReadFile(), c.After);
    // The open backend must agree with its own file, so the value is checked in memory here and
    // then from a fresh load.
    EXPECT_EQ(backend.ReadValue(kSection, c.Value).Data, c.Text);
    FileBackend reread(path);
    EXPECT_EQ(reread.ReadValue(kSection, c.Value).Data, c.Text);
}

// Names each case after its row, where the default would be a bare index.
INSTANTIATE_TEST_SUITE_P(Cases, FileBackendRewriteTest, ::testing::ValuesIn(kRewriteCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// A value reads the same before and after another value's write, whatever its line ends in.
TEST_F(FileBackendTest, ReadingAndWritingAgreeOnEveryLineEnding) {
    // At most one carriage return counts as part of the ending, whether a line feed or the end of
    // the file follows. "PNum=5\r\r\n" therefore holds "5\r", and so does "PNum=5\r\r" at the end
    // of the file.
    const std::pair<std::string, std::string> cases[] = {
        {"PNum=5\n", "5"}, {"PNum=5\r\n", "5"},   {"PNum=5\r\r\n", "5\r"},     {"PNum=5", "5"},
        {"PNum=5\r", "5"}, {"PNum=5\r\r", "5\r"}, {"PNum=5\r\r\r\n", "5\r\r"},
    };
    for (const auto& [line, text] : cases) {
        WriteFile("[VedadaZeraz]\n" + line);
        FileBackend before(path);
        EXPECT_EQ(before.ReadValue(kSection, "PNum").Data, text) << line;
        // Music goes in below PNum, so a PNum line without a line feed has to be completed.
        // "PNum=5\r" becomes "PNum=5\r\n" and still reads as "5"; a full "\r\n" added there would
        // turn the text into "5\r".
        ASSERT_EQ(before.WriteText(kSection, "Music", "0"), WriteStatus::Written);
        FileBackend after(path);
        EXPECT_EQ(after.ReadValue(kSection, "PNum").Data, text) << line;
        EXPECT_EQ(before.ReadValue(kSection, "PNum").Data, text) << line;
    }
}

// Beyond the caps the file is refused whole, naming it; writes that would go beyond them are
// refused and leave it as it was.
TEST_F(FileBackendTest, FilesAndLinesBeyondTheCapsAreRefused) {
    const FileBackend::Limits limits;
    const std::string header = "[VedadaZeraz]\n";
    // The first breaks the file cap and the other two the line cap. The cap covers the whole line,
    // name and "=" included, and comments count as well.
    const std::pair<std::string, std::string> refused[] = {
        {header + "LWood=" + std::string(limits.FileBytes, 'x') + "\n", "is larger than 65536"},
        {header + "LWood=" + std::string(limits.LineBytes, 'x') + "\n", "line 2"},
        {"; " + std::string(limits.LineBytes, 'x') + "\n", "line 1"},
    };
    for (const auto& [content, reason] : refused) {
        WriteFile(content);
        try {
            FileBackend backend(path);
            ADD_FAILURE() << "accepted a file of " << content.size() << " bytes";
        } catch (const vz::Exception& error) {
            EXPECT_NE(error.Message().find(reason), std::string::npos) << error.Message();
            EXPECT_NE(error.Message().find("settings.ini"), std::string::npos) << error.Message();
            // The message must stay short however long the offending line is, so it cannot quote
            // the content.
            EXPECT_LT(error.Message().size(), 200u);
        }
        EXPECT_EQ(ReadFile(), content);
    }

    // "LWood=" is 6 bytes, so this line is exactly LineBytes long and must load. The LKumo line
    // tried next has the same prefix length and one more byte of text, and is refused.
    const std::string longest = "LWood=" + std::string(limits.LineBytes - 6, 'x');
    WriteFile(header + longest + "\n");
    FileBackend backend(path);
    EXPECT_EQ(backend.WriteText(kSection, "LKumo", std::string(limits.LineBytes - 5, 'y')),
              WriteStatus::ValueNotSet);
    // "L0=" is 3 bytes, so each of these lines is again exactly at the line cap. With the 14 byte
    // header the file then holds 14 + 7 * (LineBytes + 1) bytes. One more such line keeps to the
    // line cap but takes the file over its own, which is the refusal checked after the loop.
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(backend.WriteText(kSection, "L" + std::to_string(i),
                                    std::string(limits.LineBytes - 3, 'y')),
                  WriteStatus::Written);
    }
    const std::string full = ReadFile();
    EXPECT_EQ(backend.WriteText(kSection, "L8", std::string(limits.LineBytes - 3, 'y')),
              WriteStatus::ValueNotSet);
    EXPECT_EQ(ReadFile(), full);
}

// The file is written beside itself and put in its place: its permissions stay, a link stays a
// link to the file it names, and no file is left beside it.
TEST_F(FileBackendTest, AWriteKeepsTheFilesModeAndLinks) {
    const fs::path real = directory / "real.ini";
    std::ofstream(real, std::ios::binary) << "[VedadaZeraz]\nMusic=1\n";
    // A narrow mode, unlike the one a new file usually gets, so a replacement that did not copy it
    // would show.
    fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write);
    // The target is relative, so it is resolved from the folder of the link and not from the
    // working directory.
    fs::create_symlink("real.ini", path);
    FileBackend backend(path);
    ASSERT_EQ(backend.WriteText(kSection, "Music", "0"), WriteStatus::Written);
    EXPECT_TRUE(fs::is_symlink(path));
    EXPECT_EQ(ReadFile(), "[VedadaZeraz]\nMusic=0\n");
    EXPECT_EQ(fs::status(real).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    // Two entries, real.ini and the link; a temporary file left behind would make a third.
    EXPECT_EQ(std::distance(fs::directory_iterator(directory), fs::directory_iterator()), 2);
}

// Only a regular file is read; anything else is refused at once, saying what it is.
TEST_F(FileBackendTest, OnlyARegularFileIsRead) {
    const fs::path fifo = directory / "fifo.ini", folder = directory / "folder.ini",
                   endless = directory / "endless.ini", huge = directory / "huge.ini";
    // Opening a FIFO for reading waits for a writer, and none comes here, so the backend must find
    // out the type without such an open or the test would hang.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directory(folder);
    // Reading /dev/zero never ends. The link is followed to learn the type, while the message
    // names the path that was given.
    fs::create_symlink("/dev/zero", endless);
    std::ofstream(huge, std::ios::binary) << "[VedadaZeraz]\n";
    fs::resize_file(huge, std::uintmax_t{1} << 40);  // sparse: refused by its size, unread
    const std::pair<fs::path, std::string> cases[] = {
        {fifo, "is a FIFO"},
        {folder, "is a directory"},
        {endless, "is a character device"},
        {huge, "is larger than"},
    };
    for (const auto& [file, reason] : cases) {
        try {
            FileBackend backend(file);
            ADD_FAILURE() << "accepted " << file;
        } catch (const vz::Exception& error) {
            // The whole message is compared. The size case alone ends in the limit, which is added
            // here because the table holds just its opening words.
            EXPECT_EQ(error.Message(), "the settings file \"" + file.string() + "\" " + reason +
                                           (reason == "is larger than" ? " 65536 bytes" : ""));
        }
    }
}

// Names from the file come back in messages shortened, with their controls escaped.
TEST_F(FileBackendTest, RepeatedNamesAreQuotedShortInTheMessage) {
    // The carriage return stands before "=", inside the line, so it is part of the name and not of
    // the ending.
    const std::string name = std::string(8 << 20, 'N') + "\r";
    // Each line is a little over 8 MiB and the file over 16 MiB, so both limits are raised to let
    // loading get as far as the repeat.
    const FileBackend::Limits roomy{std::uintmax_t{64} << 20, std::size_t{16} << 20};
    for (const std::string& content :
         {"[VedadaZeraz]\n" + name + "=1\n" + name + "=2\n", std::string("[A\rB]\n[a\rb]\n")}) {
        WriteFile(content);
        try {
            FileBackend backend(path, roomy);
            ADD_FAILURE() << "accepted a repeat";
        } catch (const vz::Exception& error) {
            EXPECT_LT(error.Message().size(), 250u);
            // A raw carriage return could make a terminal overwrite the start of the message, so
            // it must appear escaped.
            EXPECT_EQ(error.Message().find('\r'), std::string::npos);
            EXPECT_NE(error.Message().find("repeated in"), std::string::npos);
        }
    }
    WriteFile("[A\rB]\n[a\rb]\n");
    try {
        FileBackend backend(path);
        ADD_FAILURE() << "accepted a repeat";
    } catch (const vz::Exception& error) {
        // The spelling quoted is that of the repeat, "a\rb", not that of the first header, and the
        // line is the one where the repeat stands.
        EXPECT_EQ(error.Message(),
                  "section \"a\\rb\" repeated in " + vz::QuotedPath(path.string()) + " line 2");
    }
}

}  // namespace
}  // namespace settings
