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

}  // namespace
}  // namespace settings
