/*
 * Reads real entries of a temporary folder through ReadRegularFile and checks the bytes, the kind
 * of problem and the wording of the reason. The fixture makes a fresh folder for a test and
 * removes it afterwards, with whatever was put in it. The cases go from plain files around the
 * size limit, through entries that are no regular files, to a file far too large to load.
 */
#include "base/regular_file.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>

namespace {

namespace fs = std::filesystem;
using Fault = vz::RegularFile::Fault;

class RegularFileTest : public testing::Test {
protected:
    // The process id and the test's name are both in the folder's name, so tests running side by
    // side in several processes do not share files.
    void SetUp() override {
        folder = fs::temp_directory_path() /
                 ("vz-regular-" + std::to_string(::getpid()) + "-" +
                  testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }
    // The temporary stream is closed at the end of its statement, so the content is written out
    // before the caller gets the path.
    fs::path Write(const std::string& name, const std::string& content) {
        std::ofstream(folder / name, std::ios::binary) << content;
        return folder / name;
    }
    fs::path folder;
};

TEST_F(RegularFileTest, ReadsAWholeFileUpToTheLimit) {
    // The length is given because the text holds a NUL, which must come back like any other byte.
    const std::string content("a\0b\r\n", 5);
    // The limit is inclusive: 5 bytes pass with a limit of 5, and with a limit of 4 give TooLarge
    // and no bytes, not the first four.
    for (const auto& [size, limit, fault] :
         {std::tuple{0, 0, Fault::None}, std::tuple{5, 5, Fault::None},
          std::tuple{5, 4, Fault::TooLarge}}) {
        const fs::path path = Write("file", content.substr(0, size));
        const vz::RegularFile file = vz::ReadRegularFile(path, limit);
        EXPECT_EQ(file.Problem, fault) << size << " " << limit;
        EXPECT_EQ(file.Bytes, fault == Fault::None ? content.substr(0, size) : "");
    }
}

// Whatever is not a regular file is named for what it is, and nothing waits.
TEST_F(RegularFileTest, RefusesWhatIsNotARegularFile) {
    // Nobody opens the other end of this FIFO, so a plain blocking open for reading would hang the
    // test.
    ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
    fs::create_directory(folder / "folder");
    fs::create_symlink("/dev/zero", folder / "zero");
    // Links are followed: the reason expected below names the target, a FIFO, and not the link.
    fs::create_symlink(folder / "fifo", folder / "to-fifo");
    const int unixSocket = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = (folder / "socket").string();
    // The address starts zeroed and its last byte is left alone, so the path stays terminated by a
    // NUL.
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    // Binding is what creates the socket's entry in the folder.
    ASSERT_EQ(::bind(unixSocket, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const std::tuple<const char*, Fault, const char*> cases[] = {
        {"fifo", Fault::NotRegular, "is a FIFO"},
        {"to-fifo", Fault::NotRegular, "is a FIFO"},
        {"folder", Fault::NotRegular, "is a directory"},
        {"zero", Fault::NotRegular, "is a character device"},
        {"socket", Fault::NotRegular, "is a socket"},
        {"missing", Fault::Missing, "does not exist"},
    };
    for (const auto& [name, fault, reason] : cases) {
        const vz::RegularFile file = vz::ReadRegularFile(folder / name, 1 << 20);
        EXPECT_EQ(file.Problem, fault) << name;
        EXPECT_EQ(file.Reason, reason) << name;
    }
    ::close(unixSocket);
}

// A huge file is refused by its size, without a byte of it read.
TEST_F(RegularFileTest, RefusesAHugeFileUnread) {
    const fs::path path = Write("huge", "x");
    // Growing the file sets its size to 1 TiB without writing the content; where sparse files are
    // supported it takes up next to no disk space.
    fs::resize_file(path, std::uintmax_t{1} << 40);
    EXPECT_EQ(vz::ReadRegularFile(path, 1 << 16).Problem, Fault::TooLarge);
}

}  // namespace
