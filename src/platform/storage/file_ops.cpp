#include "platform/storage/file_ops.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace eng {

namespace {

namespace fs = std::filesystem;

class PosixFileOps final : public PrefFileOps {
public:
    explicit PosixFileOps(Durability durability) : synced_(durability == Durability::Synced) {}

    bool makeDirs(const std::string& dir) override {
        std::error_code made;
        fs::create_directories(dir, made);
        std::error_code probe;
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

    bool fsyncFile(const std::string& path) override {
        if (!synced_) return true;
        int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return false;
        if (::fsync(fd) != 0) return closeAfterFailure(fd);
        return ::close(fd) == 0;
    }

    bool renameFile(const std::string& from, const std::string& to) override { return renameOverRegular(from, to); }

    bool fsyncDir(const std::string& dir) override {
        if (!synced_) return true;
        int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return false;
        // EINVAL: the file system cannot sync a folder at all, so there is nothing more to wait for.
        if (::fsync(fd) != 0 && errno != EINVAL) return closeAfterFailure(fd);
        ::close(fd);
        return true;
    }

    bool removeFile(const std::string& path) override { return ::unlink(path.c_str()) == 0 || errno == ENOENT; }

    bool linkFile(const std::string& existing, const std::string& name) override {
        return ::link(existing.c_str(), name.c_str()) == 0;
    }

private:
    static bool closeAfterFailure(int fd) {
        int err = errno;
        ::close(fd);
        errno = err;
        return false;
    }

    bool synced_;
};

}  // namespace

// std::strerror may share one buffer between threads; the category's message does not.
std::string errorText(int err) { return err != 0 ? std::generic_category().message(err) : "unknown error"; }

std::unique_ptr<PrefFileOps> makePosixFileOps(Durability durability) {
    return std::make_unique<PosixFileOps>(durability);
}

ReplaceResult replaceFile(PrefFileOps& ops, const std::string& dir, const std::string& path, const std::string& bytes,
                          const std::function<std::string()>& nextTempName) {
    std::string temp = nextTempName();
    auto dropTemp = [&ops, &temp](ReplaceStep step) {
        int err = errno;
        ops.removeFile(temp);
        return ReplaceResult{step, err};
    };
    errno = 0;
    bool written = ops.writeFile(temp, bytes);
    for (int retry = 0; !written && errno == EEXIST && retry < 8; ++retry) {
        temp = nextTempName();  // something sits at that name: never written through, never removed
        errno = 0;
        written = ops.writeFile(temp, bytes);
    }
    if (!written) return errno == EEXIST ? ReplaceResult{ReplaceStep::Write, EEXIST} : dropTemp(ReplaceStep::Write);
    errno = 0;
    if (!ops.fsyncFile(temp)) return dropTemp(ReplaceStep::SyncFile);
    errno = 0;
    if (!ops.renameFile(temp, path)) return dropTemp(ReplaceStep::Rename);
    errno = 0;
    if (!ops.fsyncDir(dir)) return ReplaceResult{ReplaceStep::SyncFolder, errno};
    return {};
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

bool writeAll(int fd, const std::string& bytes, std::string* error) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // Only when asked: errno stays as the failed write left it.
            if (error) *error = n < 0 ? errorText(errno) : "nothing more could be written";
            return false;
        }
        done += size_t(n);
    }
    return true;
}

std::string kindOfFile(mode_t mode) {
    if (S_ISREG(mode)) return "a regular file";
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISLNK(mode)) return "a link";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

std::string tempPathFor(const std::string& path, unsigned n) {
    return path + "." + std::to_string(::getpid()) + "." + std::to_string(n) + ".tmp";
}

int renameNoReplace(const std::string& from, const std::string& to) {
#ifdef __linux__
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return errno;
#endif
    // Without an exclusive rename a hard link does the same: it fails when the name is taken.
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return 0;
    }
    // EMLINK: the browser's in-memory file system has no hard links at all.
    if (errno != EPERM && errno != ENOTSUP && errno != EMLINK) return errno;
    // No hard links either (FAT-like file systems): check, then rename. Racy, but only we write here.
    struct stat st {};
    if (::lstat(to.c_str(), &st) == 0) return EEXIST;
    return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

bool renameOverRegular(const std::string& from, const std::string& to) {
    // A few turns at most, for a name that comes and goes while we look.
    for (int turn = 0; turn < 8; ++turn) {
        struct stat st {};
        if (::lstat(to.c_str(), &st) != 0) {
            if (errno != ENOENT) return false;
            const int err = renameNoReplace(from, to);
            if (err == 0) return true;
            if (err != EEXIST) {
                errno = err;
                return false;
            }
            continue;  // something took the name meanwhile: look at it
        }
        if (!S_ISREG(st.st_mode)) {
            errno = EEXIST;
            return false;
        }
#ifdef __linux__
        if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_EXCHANGE) == 0) {
            // `from` now holds what stood at `to`: the regular file looked at, unless something
            // else was put there in between, which then goes back where it was.
            struct stat out {};
            if (::lstat(from.c_str(), &out) == 0 && !S_ISREG(out.st_mode)) {
                const bool back = ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_EXCHANGE) == 0;
                errno = back ? EEXIST : EIO;
                return false;
            }
            ::unlink(from.c_str());  // the old file, replaced as a rename replaces it
            return true;
        }
        if (errno == ENOENT) continue;  // it went away meanwhile
        if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return false;
#endif
        return std::rename(from.c_str(), to.c_str()) == 0;
    }
    errno = EEXIST;
    return false;
}

std::string renameToFreeName(const std::string& from, const std::string& base, int& err) {
    err = EEXIST;
    for (int n = 0; n < 1000 && err == EEXIST; ++n) {
        std::string to = n == 0 ? base : base + "-" + std::to_string(n);
        err = renameNoReplace(from, to);
        if (err == 0) return to;
    }
    return "";
}

void syncFolder(const std::string& dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)::fsync(fd);
    ::close(fd);
}

}  // namespace eng
