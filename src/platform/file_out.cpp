#include "platform/file_out.h"

#include <SDL.h>
#include <SDL_image.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace eng {

namespace {

void setError(std::string* error, const std::string& why) {
    if (error) *error = why;
}

// An SDL stream that appends whatever is written to a string.
Sint64 sizeOf(SDL_RWops* rw) { return Sint64(static_cast<std::string*>(rw->hidden.unknown.data1)->size()); }
Sint64 seekNowhere(SDL_RWops* rw, Sint64, int) { return sizeOf(rw); }
size_t readNothing(SDL_RWops*, void*, size_t, size_t) { return 0; }
size_t append(SDL_RWops* rw, const void* data, size_t size, size_t count) {
    static_cast<std::string*>(rw->hidden.unknown.data1)->append(static_cast<const char*>(data), size * count);
    return count;
}
int closeStream(SDL_RWops* rw) {
    SDL_FreeRW(rw);
    return 0;
}

}  // namespace

bool writeAll(int fd, const std::string& bytes, std::string* error) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            setError(error, n < 0 ? std::strerror(errno) : "nothing more could be written");
            return false;
        }
        done += size_t(n);
    }
    return true;
}

bool writeWholeFile(const std::string& path, const std::string& bytes, std::string* error) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        setError(error, std::strerror(errno));
        return false;
    }
    bool written = writeAll(fd, bytes, error);
    // Some file systems report a failed write only here (NFS, quotas).
    if (::close(fd) != 0 && written) {
        setError(error, std::strerror(errno));
        written = false;
    }
    if (!written) ::unlink(path.c_str());  // no file cut short is left behind
    return written;
}

bool savePng(SDL_Surface* surface, const std::string& path, std::string* error) {
    std::string png;
    SDL_RWops* rw = SDL_AllocRW();
    if (!rw) {
        setError(error, SDL_GetError());
        return false;
    }
    rw->size = sizeOf;
    rw->seek = seekNowhere;
    rw->read = readNothing;
    rw->write = append;
    rw->close = closeStream;
    rw->hidden.unknown.data1 = &png;
    if (IMG_SavePNG_RW(surface, rw, 1) != 0) {
        setError(error, SDL_GetError());
        return false;
    }
    return writeWholeFile(path, png, error);
}

}  // namespace eng
