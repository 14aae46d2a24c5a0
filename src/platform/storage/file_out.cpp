#include "platform/storage/file_out.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace eng {

namespace {

void setError(std::string* error, const std::string& why) {
    if (error) *error = why;
}

}  // namespace

bool writeAll(int fd, const std::string& bytes, std::string* error) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // Only when asked: errno stays as the failed write left it.
            if (error) *error = n < 0 ? std::generic_category().message(errno) : "nothing more could be written";
            return false;
        }
        done += size_t(n);
    }
    return true;
}

bool writeWholeFile(const std::string& path, const std::string& bytes, std::string* error) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        setError(error, std::generic_category().message(errno));
        return false;
    }
    bool written = writeAll(fd, bytes, error);
    // Some file systems report a failed write only here (NFS, quotas).
    if (::close(fd) != 0 && written) {
        setError(error, std::generic_category().message(errno));
        written = false;
    }
    if (!written) ::unlink(path.c_str());  // no file cut short is left behind
    return written;
}

}  // namespace eng
