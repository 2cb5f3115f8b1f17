#include "settings/file_backend.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "base/exception.h"
#include "settings/settings_store.h"
#include "settings/settings_table.h"

namespace settings {
namespace {

namespace fs = std::filesystem;

class FileBackendTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        directory = fs::temp_directory_path() / ("vz-settings-" + std::to_string(::getpid())) /
                    test->name();
        fs::remove_all(directory);
        fs::create_directories(directory);
        path = directory / "settings.ini";
    }
    void TearDown() override { fs::remove_all(directory.parent_path()); }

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
    EXPECT_EQ(s.PNum, 7);
    EXPECT_EQ(s.KNum, 10);
    EXPECT_FALSE(s.Desktop);
    EXPECT_EQ(s.LBitmap, "");
    EXPECT_EQ(s.LKumo, "C:\\a=b\\雲.bmp");
    EXPECT_EQ(s.WNum, 30);
}

TEST_F(FileBackendTest, MissingFileIsAnEmptyStoreUntilTheFirstWrite) {
    FileBackend backend(path);
    SettingsStore store(backend);
    EXPECT_EQ(store.ReadInteger(kSection, "BSpeed", 3), 3);
    EXPECT_FALSE(fs::exists(path));
    store.WriteInteger(kSection, "BSpeed", 5);
    store.WriteString(kSection, "LWood", "/tmp/wood.bmp");
    store.WriteInteger(kSection, "bspeed", 6);
    EXPECT_EQ(ReadFile(), "[VedadaZeraz]\nBSpeed=6\nLWood=/tmp/wood.bmp\n");
    FileBackend reread(path);
    SettingsStore rereadStore(reread);
    EXPECT_EQ(rereadStore.ReadInteger(kSection, "BSpeed", 3), 6);
}

TEST_F(FileBackendTest, RefusesTextsWithLineBreaks) {
    FileBackend backend(path);
    SettingsStore store(backend);
    EXPECT_THROW(store.WriteString(kSection, "LMusic", "a\nPNum=50"), vz::Exception);
    EXPECT_EQ(store.ReadInteger(kSection, "PNum", 10), 10);
}

TEST_F(FileBackendTest, MalformedFilesNameTheLine) {
    const std::pair<const char*, const char*> cases[] = {
        {"[VedadaZeraz]\nPNum 7\n", "line 2"}, {"PNum=7\n", "line 1"},
        {"[VedadaZeraz]\n=7\n", "line 2"},     {"[VedadaZeraz\n", "line 1"},
        {"[A]\nx=1\nX=2\n", "line 3"},         {"[A]\n[a]\n", "line 2"},
    };
    for (const auto& [content, line] : cases) {
        WriteFile(content);
        try {
            FileBackend backend(path);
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
    FileBackend backend(path);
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
            FileBackend repeated(path);
            ADD_FAILURE() << "accepted a repeat at line " << line;
        } catch (const vz::Exception& error) {
            EXPECT_NE(error.Message().find("line " + std::to_string(line)), std::string::npos)
                << error.Message();
        }
    }
}

}  // namespace
}  // namespace settings
