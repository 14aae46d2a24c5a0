#include "platform/storage/file_out.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <system_error>

namespace eng {

namespace {

void setError(std::string* error, const std::string& why) {
    if (error) *error = why;
}

std::string errorText(int err) { return err != 0 ? std::generic_category().message(err) : "unknown error"; }

}  // namespace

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

bool writeWithin(int fd, const std::string& bytes, std::chrono::milliseconds limit, const std::function<bool()>& stop,
                 std::string* error) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point until = Clock::now() + limit;
    size_t done = 0;
    while (done < bytes.size()) {
        if (stop && stop()) {
            setError(error, "the program was told to end");
            return false;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
        if (left.count() <= 0) {
            setError(error, "nobody took it within " + std::to_string(limit.count() / 1000) + " s");
            return false;
        }
        pollfd ready{fd, POLLOUT, 0};
        const int polled = ::poll(&ready, 1, int(std::min<long long>(left.count(), 100)));
        if (polled < 0 && errno != EINTR) {
            setError(error, errorText(errno));
            return false;
        }
        if (polled <= 0) continue;
        // A pipe whose reader has gone says so here, before a write would raise SIGPIPE.
        if ((ready.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
            setError(error, ready.revents & POLLNVAL ? "it is not open" : "the reader has gone");
            return false;
        }
        // With room for more, a piece this small goes into a pipe without waiting.
        const size_t piece = std::min<size_t>(bytes.size() - done, PIPE_BUF);
        const ssize_t n = ::write(fd, bytes.data() + done, piece);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) {
            setError(error, n < 0 ? errorText(errno) : "nothing more could be written");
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

bool writeWholeFile(const std::string& path, const std::string& bytes, std::string* error) {
    if (path.empty() || path.find('\0') != std::string::npos) {
        setError(error, "the name is empty or holds a NUL byte");
        return false;
    }
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) {
            setError(error, "it is " + kindOfFile(st.st_mode) + ", not a regular file; it is left as it is");
            return false;
        }
    } else if (errno != ENOENT) {
        setError(error, errorText(errno));
        return false;
    }
    // A file of its own beside the target: created afresh, never through a link, never waiting on a pipe.
    static std::atomic<unsigned> counter{0};
    std::string temp;
    int fd = -1;
    for (int tries = 0; tries < 8 && fd < 0; ++tries) {
        temp = tempPathFor(path, ++counter);
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        setError(error, errorText(errno));
        return false;
    }
    bool written = writeAll(fd, bytes, error);
    // Some file systems report a failed write only here (NFS, quotas).
    if (::close(fd) != 0 && written) {
        setError(error, errorText(errno));
        written = false;
    }
    if (written && !renameOverRegular(temp, path)) {
        const int err = errno;
        struct stat now {};
        if (err == EEXIST && ::lstat(path.c_str(), &now) == 0 && !S_ISREG(now.st_mode))
            setError(error, "it is " + kindOfFile(now.st_mode) + ", not a regular file; it is left as it is");
        else
            setError(error, errorText(err));
        written = false;
    }
    if (!written) ::unlink(temp.c_str());  // only the file this call made
    return written;
}

}  // namespace eng
