// Crash-safe file operations: a file replaced whole or not at all, a bounded read.

#include "platform/storage/safe_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <limits>
#include <system_error>
#include "platform/storage/file_out.h"

namespace eng {

namespace {

namespace fs = std::filesystem;

// Thin POSIX calls behind FileOps: a method returns false on failure with errno describing the
// step that failed, which is what replaceFile() copies into its result.
class PosixFileOps final : public FileOps {
public:
    bool makeDirs(const std::string& dir) override {
        std::error_code made;
        fs::create_directories(dir, made);
        std::error_code probe;
        // The folder's existence decides, not the creation's error code, so a folder already there
        // counts as success.
        if (fs::is_directory(dir, probe)) return true;
        errno = made ? made.value() : ENOTDIR;
        return false;
    }

    bool writeFile(const std::string& path, const std::string& bytes) override {
        // Exclusive: a link, a pipe or a file put at the name is never written through or waited on.
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
        if (fd < 0) return false;
        if (!writeAll(fd, bytes, nullptr)) return closeAfterFailure(fd);
        // close() is where some file systems report a failed write (NFS, quotas).
        return ::close(fd) == 0;
    }

    // Opens the file again by name, after writeFile() has closed it; fsync covers the file's data
    // whichever descriptor wrote it.
    bool fsyncFile(const std::string& path) override {
        int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return false;
        if (::fsync(fd) != 0) return closeAfterFailure(fd);
        return ::close(fd) == 0;
    }

    bool renameFile(const std::string& from, const std::string& to) override {
        return std::rename(from.c_str(), to.c_str()) == 0;
    }

    bool fsyncDir(const std::string& dir) override {
        int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return false;
        // EINVAL: the file system cannot sync a folder at all, so there is nothing more to wait for.
        if (::fsync(fd) != 0 && errno != EINVAL) return closeAfterFailure(fd);
        ::close(fd);
        return true;
    }

    bool removeFile(const std::string& path) override { return ::unlink(path.c_str()) == 0 || errno == ENOENT; }

    // Unlike rename, link never replaces what is at the new name, so a taken name fails with
    // EEXIST.
    bool linkFile(const std::string& existing, const std::string& name) override {
        return ::link(existing.c_str(), name.c_str()) == 0;
    }

private:
    // close() may overwrite errno, so the failed step's value is kept across it.
    static bool closeAfterFailure(int fd) {
        int err = errno;
        ::close(fd);
        errno = err;
        return false;
    }
};

}  // namespace

std::unique_ptr<FileOps> makePosixFileOps() { return std::make_unique<PosixFileOps>(); }

ReplaceResult replaceFile(FileOps& ops, const std::string& dir, const std::string& path, const std::string& bytes,
                          const std::function<std::string()>& nextTempName) {
    std::string temp = nextTempName();
    // Captures temp by reference, so after retries it removes the last name tried; errno is saved
    // first because removeFile() may change it.
    auto dropTemp = [&ops, &temp](ReplaceStep step) {
        int err = errno;
        ops.removeFile(temp);
        return ReplaceResult{step, err};
    };
    // Cleared before each step so that a failure leaving no errno reports 0, not a stale value;
    // here a stale EEXIST would also start the retries.
    errno = 0;
    bool written = ops.writeFile(temp, bytes);
    for (int retry = 0; !written && errno == EEXIST && retry < 8; ++retry) {
        temp = nextTempName();  // something sits at that name: never written through, never removed
        errno = 0;
        written = ops.writeFile(temp, bytes);
    }
    // After nine taken names (the first and eight retries) the last one still belongs to something
    // else, so it is not removed; other failures may leave a partial temp file.
    if (!written) return errno == EEXIST ? ReplaceResult{ReplaceStep::Write, EEXIST} : dropTemp(ReplaceStep::Write);
    errno = 0;
    if (!ops.fsyncFile(temp)) return dropTemp(ReplaceStep::SyncFile);
    errno = 0;
    if (!ops.renameFile(temp, path)) return dropTemp(ReplaceStep::Rename);
    errno = 0;
    // The rename has already happened: path holds the new bytes and no temp file remains to drop,
    // yet the result is a failure because the new name may not survive a crash.
    if (!ops.fsyncDir(dir)) return ReplaceResult{ReplaceStep::SyncFolder, errno};
    return {};
}

// Stays in path's folder, since rename cannot cross file systems: "a/prefs.json" with pid 812 and
// n 3 gives "a/prefs.json.812.3.tmp".
std::string tempPathFor(const std::string& path, unsigned n) {
    return path + "." + std::to_string(::getpid()) + "." + std::to_string(n) + ".tmp";
}

bool readBoundedFile(const std::string& path, size_t limit, std::string& out, int& err, bool* opened) {
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (opened) *opened = fd >= 0;
    if (fd < 0) {
        err = errno;
        return false;
    }
    out.clear();
    char buf[16384];
    // Runs on at exactly limit bytes, to tell a full file from a larger one. An oversized file
    // still returns true, so the caller must compare out.size() with limit.
    while (out.size() <= limit) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            err = errno;
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        out.append(buf, size_t(n));
    }
    ::close(fd);
    return true;
}

}  // namespace eng
