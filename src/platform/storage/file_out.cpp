#include "platform/storage/file_out.h"

#include <limits.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>

#include "platform/storage/file_ops.h"

namespace eng {

namespace {

void setError(std::string* error, const std::string& why) {
    if (error) *error = why;
}

}  // namespace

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
    // A file of its own beside the target, created afresh, never through a link, never waiting on
    // a pipe. Not synced: a state dump or a screenshot need not outlive a power cut.
    static std::atomic<unsigned> counter{0};
    const auto files = makePosixFileOps(Durability::Unsynced);
    const std::string dir = std::filesystem::path(path).parent_path().string();
    const ReplaceResult replaced =
        replaceFile(*files, dir, path, bytes, [&path] { return tempPathFor(path, ++counter); });
    if (replaced.ok()) return true;
    struct stat now {};
    if (replaced.failed == ReplaceStep::Rename && replaced.err == EEXIST && ::lstat(path.c_str(), &now) == 0 &&
        !S_ISREG(now.st_mode))
        setError(error, "it is " + kindOfFile(now.st_mode) + ", not a regular file; it is left as it is");
    else
        setError(error, errorText(replaced.err));
    return false;
}

}  // namespace eng
