// The lock in the runtime folder: a safe file name for any name, one holder at a time, let go
// when its holder goes however it ends, and no lock at all where the folder cannot be trusted.
#include "desktop/runtime_lock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace {

using desktop::RuntimeLock;
using desktop::RuntimeLockFileName;
using Outcome = RuntimeLock::Outcome;
namespace fs = std::filesystem;

class RuntimeLockTest : public testing::Test {
protected:
    void SetUp() override {
        // A string of its own, since mkdtemp writes the chosen name over the X's in place.
        std::string pattern = (fs::temp_directory_path() / "vz-lock-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::replace);
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path dir_;
};

// A byte that is not kept becomes an underscore and two hex digits. The underscore is escaped as
// well, or "music-:0" and "music-_3a0" would both end as "music-_3a0". The length given with the
// fourth name keeps its zero byte, which would otherwise end the string after "a".
TEST(RuntimeLockFileName, KeepsEveryNameInsideTheFolderAndApart) {
    const struct {
        std::string Name;
        std::string File;
    } cases[] = {
        {"music-:0", "vedadazeraz-music-_3a0.lock"},
        {"music-_3a0", "vedadazeraz-music-_5f3a0.lock"},
        {"../../etc/passwd", "vedadazeraz-_2e_2e_2f_2e_2e_2fetc_2fpasswd.lock"},
        {std::string("a\0b\n", 4), "vedadazeraz-a_00b_0a.lock"},
        {"", "vedadazeraz-.lock"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RuntimeLockFileName(c.Name), c.File) << c.Name;
    }
    // Names too long for a file are cut, and still apart by what was cut.
    const std::string longName(5000, '/');
    // Escaped in full, 5000 slashes would take 15000 characters. The two names differ only in
    // their last one, far beyond the cut, so the file name has to carry something drawn from the
    // whole name.
    const std::string a = RuntimeLockFileName(longName + "a");
    const std::string b = RuntimeLockFileName(longName + "b");
    EXPECT_LE(a.size(), 255u);
    EXPECT_NE(a, b);
    EXPECT_EQ(a.find('/'), std::string::npos);
}

TEST_F(RuntimeLockTest, OneHolderAtATimeAndFreeOnceItGoes) {
    // Held in an optional so that reset can let the lock go in the middle of the test.
    std::optional<RuntimeLock> first(std::in_place, dir_.c_str(), "music-:0");
    EXPECT_EQ(first->Result(), Outcome::Held);
    // Each unnamed lock lives only to the end of its statement, so it cannot stand in the way of
    // the next check. The second holder is refused even within the same process.
    EXPECT_EQ(RuntimeLock(dir_.c_str(), "music-:0").Result(), Outcome::HeldElsewhere);
    EXPECT_EQ(RuntimeLock(dir_.c_str(), "music-:1").Result(), Outcome::Held);
    first.reset();
    EXPECT_EQ(RuntimeLock(dir_.c_str(), "music-:0").Result(), Outcome::Held);
    // The file is still there after its holders have gone; what counts is the lock on it, not its
    // presence.
    EXPECT_EQ(fs::status(dir_ / RuntimeLockFileName("music-:0")).permissions(),
              fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(RuntimeLockTest, AHolderKilledLetsGo) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child tells through the pipe whether it got the lock, then sleeps for good with the lock
    // in hand. It never returns into the test framework, and SIGKILL runs no destructor, so only
    // the system can let the lock go.
    if (child == 0) {
        const RuntimeLock lock(dir_.c_str(), "music-:0");
        const char held = lock.Result() == Outcome::Held ? 'y' : 'n';
        (void)!write(ready[1], &held, 1);
        for (;;) pause();
    }
    // With the parent's copy of the write end closed, a child that dies early makes the read
    // return 0 instead of blocking for ever.
    close(ready[1]);
    char held = 0;
    ASSERT_EQ(read(ready[0], &held, 1), 1);
    close(ready[0]);
    EXPECT_EQ(held, 'y');
    EXPECT_EQ(RuntimeLock(dir_.c_str(), "music-:0").Result(), Outcome::HeldElsewhere);
    kill(child, SIGKILL);
    int status = 0;
    // Waits until the child is really gone, as kill returns before that and the last check could
    // come too soon.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_EQ(RuntimeLock(dir_.c_str(), "music-:0").Result(), Outcome::Held);
}

TEST_F(RuntimeLockTest, NoLockWhereTheFolderOrTheFileCannotBeTrusted) {
    const fs::path open = dir_ / "open";
    fs::create_directory(open);
    // Set explicitly, because the umask would take rights away from a newly made folder.
    fs::permissions(open, fs::perms::all, fs::perm_options::replace);
    const fs::path file = dir_ / "file";
    std::ofstream(file) << "x";
    const fs::path linked = dir_ / "linked";
    fs::create_directory(linked);
    fs::permissions(linked, fs::perms::owner_all, fs::perm_options::replace);
    // The link points at nothing yet, so a lock that followed it while creating its file would
    // leave "elsewhere" behind; the last check looks for that.
    fs::create_symlink(dir_ / "elsewhere", linked / RuntimeLockFileName("music-:0"));
    const fs::path fifo = dir_ / "fifo";
    fs::create_directory(fifo);
    fs::permissions(fifo, fs::perms::owner_all, fs::perm_options::replace);
    // A plain open of a FIFO can block until someone opens the other end, so a careless one would
    // hang the test here.
    ASSERT_EQ(mkfifo((fifo / RuntimeLockFileName("music-:0")).c_str(), 0600), 0);

    const struct {
        const char* What;
        std::optional<std::string> Dir;
    } cases[] = {
        {"unset", std::nullopt},
        {"empty", ""},
        {"relative", "runtime"},
        {"missing", (dir_ / "missing").string()},
        {"a file", file.string()},
        {"writable by all", open.string()},
        {"a link at the lock's place", linked.string()},
        {"a FIFO at the lock's place", fifo.string()},
    };
    for (const auto& c : cases) {
        const RuntimeLock lock(c.Dir ? c.Dir->c_str() : nullptr, "music-:0");
        EXPECT_EQ(lock.Result(), Outcome::NoPlace) << c.What;
        // A folder named and refused is worth a line; none named (or a relative one) is none.
        const bool named = c.Dir && !c.Dir->empty() && (*c.Dir)[0] == '/';
        EXPECT_EQ(lock.Failure().empty(), !named) << c.What << ": " << lock.Failure();
    }
    EXPECT_FALSE(fs::exists(dir_ / "elsewhere"));
}

}  // namespace
