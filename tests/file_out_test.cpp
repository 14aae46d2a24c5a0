// What the program writes for whoever drives it, on a real disk: a state or screenshot file that
// is written whole beside its place and renamed only over a regular file or nothing, and the
// writes to standard output, which wait for a reader only so long.

#include "platform/storage/file_out.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

/// A folder of its own under the temporary folder, removed with everything in it.
class Folder {
public:
    Folder() {
        // mkdtemp writes the real name over the six X's in place, so the pattern has to be a
        // modifiable string and holds the folder's path afterwards.
        std::string pattern = (fs::temp_directory_path() / "topkule-fileout-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~Folder() {
        // With an error_code remove_all reports a failure instead of throwing, and an exception
        // leaving a destructor would end the whole test run.
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }
    /// The names in the folder, sorted.
    std::vector<std::string> names() const {
        std::vector<std::string> found;
        for (const auto& e : fs::directory_iterator(path_)) found.push_back(e.path().filename().string());
        // directory_iterator gives entries in no set order; sorted, they can be compared with an
        // exact list, where a leftover temporary file shows as an extra name.
        std::sort(found.begin(), found.end());
        return found;
    }

private:
    std::string path_;
};

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

TEST(StateFile, ARegularFileOrNothingIsReplacedWholeAndNothingIsLeftBeside) {
    Folder dir;
    std::string why;
    ASSERT_TRUE(eng::writeWholeFile(dir / "state.json", "first", &why)) << why;
    EXPECT_EQ(readBytes(dir / "state.json"), "first");
    // Another name for the old file keeps the old bytes: the new ones are a file of their own.
    ASSERT_EQ(::link((dir / "state.json").c_str(), (dir / "older").c_str()), 0);
    ASSERT_TRUE(eng::writeWholeFile(dir / "state.json", "second, longer", &why)) << why;
    EXPECT_EQ(readBytes(dir / "state.json"), "second, longer");
    EXPECT_EQ(readBytes(dir / "older"), "first");
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"older", "state.json"}));
}

TEST(StateFile, AnythingButARegularFileIsLeftAsItIsAndSaidWhatItIs) {
    struct Case {
        const char* name;
        // Puts the obstacle at path and returns false where the system refuses, which skips the
        // case. Only the link uses outside, as its target.
        std::function<bool(const std::string& path, const std::string& outside)> make;
        const char* says;
    };
    const Case cases[] = {
        {"a FIFO nobody reads", [](const std::string& p, const std::string&) { return ::mkfifo(p.c_str(), 0644) == 0; },
         "it is a FIFO"},
        {"a link to a file",
         [](const std::string& p, const std::string& outside) {
             // The unnamed stream is closed at the end of this statement, so the bytes are on file
             // before the link is made.
             std::ofstream(outside) << "not yours";
             return ::symlink(outside.c_str(), p.c_str()) == 0;
         },
         "it is a link"},
        {"a folder", [](const std::string& p, const std::string&) { return ::mkdir(p.c_str(), 0755) == 0; },
         "it is a folder"},
        // A private copy of /dev/full: a failed write used to unlink the node.
        {"a device",
         [](const std::string& p, const std::string&) {
             // Making a device node normally takes privileges, so for an ordinary user this case
             // ends in the skip below.
             return ::mknod(p.c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0;
         },
         "it is a device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Folder dir, elsewhere;
        const std::string target = dir / "out";
        if (!c.make(target, elsewhere / "file")) {
            std::printf("[ state ] %s: cannot be made here (%s), skipped\n", c.name, std::strerror(errno));
            continue;
        }
        struct stat before {};
        // lstat looks at the entry itself; stat would follow the link and describe the file
        // outside.
        ASSERT_EQ(::lstat(target.c_str(), &before), 0);
        std::string why;
        const auto started = std::chrono::steady_clock::now();
        EXPECT_FALSE(eng::writeWholeFile(target, "state", &why));
        // Opening a FIFO for writing blocks until a reader comes, unless the open is non-blocking.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5)) << "never waits on a FIFO";
        EXPECT_NE(why.find(c.says), std::string::npos) << why;
        struct stat after {};
        ASSERT_EQ(::lstat(target.c_str(), &after), 0) << "still there";
        // A file renamed over the target would bring another inode; the mode compared next also
        // holds the entry's type.
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(dir.names(), std::vector<std::string>{"out"}) << "nothing left beside it";
        // Only the link case has this file: a write that followed the link would have changed its
        // bytes.
        if (fs::exists(elsewhere / "file")) {
            EXPECT_EQ(readBytes(elsewhere / "file"), "not yours");
        }
    }
}

TEST(StateFile, AFolderThatIsNotThereOrANameWithANulByteIsRefusedLeavingNothing) {
    Folder dir;
    std::string why;
    EXPECT_FALSE(eng::writeWholeFile(dir / "missing/state.json", "x", &why));
    EXPECT_NE(why.find(std::strerror(ENOENT)), std::string::npos) << why;
    // The length 9 counts 3 letters, the NUL and 5 letters. Without it the string would end at
    // "cut", an ordinary name that could be written.
    EXPECT_FALSE(eng::writeWholeFile(dir / std::string("cut\0short", 9), "x", &why));
    EXPECT_NE(why.find("NUL"), std::string::npos) << why;
    EXPECT_TRUE(dir.names().empty());
}

/// A pipe whose reader end the test holds and may never read.
struct Pipe {
    // -1 marks an end as closed. A test that closes one itself must set it, or the destructor
    // closes that number again, perhaps after it was reused.
    int fds[2] = {-1, -1};
    Pipe() {
        if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    }
    ~Pipe() {
        for (int fd : fds)
            if (fd >= 0) ::close(fd);
    }
    /// Fills the pipe to the brim, so the next byte would have to wait.
    void fill() {
        // The flags are kept and put back after filling, so the code under test gets the pipe in
        // its original blocking mode.
        const int flags = ::fcntl(fds[1], F_GETFL);
        ::fcntl(fds[1], F_SETFL, flags | O_NONBLOCK);
        const std::string block(65536, 'f');
        // A large non-blocking write may be taken in part, so this repeats until write returns -1
        // on a full pipe, whatever its capacity.
        while (::write(fds[1], block.data(), block.size()) > 0) {
        }
        ::fcntl(fds[1], F_SETFL, flags);
    }
};

TEST(StandardOutput, AReaderThatNeverReadsHoldsAWriteOnlyForItsLimit) {
    Pipe pipe;
    pipe.fill();
    std::string why;
    const auto started = std::chrono::steady_clock::now();
    // The read end stays open in this process, so the write meets a full pipe, not a broken one,
    // and the 400 ms limit has to end it.
    EXPECT_FALSE(eng::writeWithin(pipe.fds[1], std::string(40000, 's'), milliseconds(400), nullptr, &why));
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_GE(took, milliseconds(390));
    EXPECT_LT(took, std::chrono::seconds(5));
    EXPECT_NE(why.find("nobody took it"), std::string::npos) << why;
}

TEST(StandardOutput, BeingToldToEndCutsTheWaitShort) {
    Pipe pipe;
    pipe.fill();
    std::string why;
    int asked = 0;
    // The callback answers false, false, then true. With 60 s allowed, the third answer is what
    // ends the wait, and a count of exactly 3 shows it is not asked again.
    EXPECT_FALSE(eng::writeWithin(
        pipe.fds[1], "state\n", std::chrono::seconds(60), [&] { return ++asked == 3; }, &why));
    EXPECT_EQ(asked, 3);
    EXPECT_NE(why.find("told to end"), std::string::npos) << why;
}

TEST(StandardOutput, AReaderThatReadsGetsEveryByteAndOneThatLeftIsAFailure) {
    Pipe pipe;
    // 200001 bytes are more than a pipe's usual 65536, so the write can finish only while the
    // reader thread drains it.
    const std::string line = std::string(200000, 'j') + "\n";
    std::string got;
    std::thread reader([&] {
        char buffer[8192];
        // read returns 0 once the write end is closed and the pipe is empty, which ends the loop.
        for (ssize_t n; (n = ::read(pipe.fds[0], buffer, sizeof buffer)) > 0;) got.append(buffer, size_t(n));
    });
    std::string why;
    // EXPECT goes on after a failure; an ASSERT would return with the thread still joinable, and
    // its destructor would terminate the program.
    EXPECT_TRUE(eng::writeWithin(pipe.fds[1], line, std::chrono::seconds(10), nullptr, &why)) << why;
    ::close(pipe.fds[1]);
    pipe.fds[1] = -1;
    // The write end must be closed before this, or the reader waits for more and join never
    // returns. got is compared only after the thread has ended.
    reader.join();
    EXPECT_EQ(got, line);

    Pipe gone;
    ::close(gone.fds[0]);
    gone.fds[0] = -1;
    // Writing to a pipe without a reader raises SIGPIPE, which by default kills the process; here
    // the call must come back with false and a reason.
    EXPECT_FALSE(eng::writeWithin(gone.fds[1], "state\n", std::chrono::seconds(10), nullptr, &why));
    EXPECT_FALSE(why.empty());
}

}  // namespace
