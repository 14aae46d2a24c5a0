/*
 * Writes bytes to an open descriptor or a named file, and surfaces as PNG files. savePng encodes
 * the picture into one string, writeWholeFile opens the path for it, and writeAll pushes the bytes
 * through. Each returns false on failure, with the reason in error unless that is null.
 */
#include "platform/file_out.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/png.h"

namespace eng {

namespace {

void setError(std::string* error, const std::string& why) {
    if (error) *error = why;
}

}  // namespace

// The descriptor stays open for the caller; empty bytes succeed without a write.
bool writeAll(int fd, const std::string& bytes, std::string* error) {
    size_t done = 0;
    while (done < bytes.size()) {
        // A write may take only part: if 4 of 10 bytes go, the next call offers the last 6.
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
    // The close below runs even after a failed write, whose own reason then stays in error.
    bool written = writeAll(fd, bytes, error);
    // Some file systems report a failed write only here (NFS, quotas).
    if (::close(fd) != 0 && written) {
        setError(error, std::generic_category().message(errno));
        written = false;
    }
    if (!written) ::unlink(path.c_str());  // no file cut short is left behind
    return written;
}

bool savePng(SDL_Surface* surface, const std::string& path, std::string* error) {
    SDL_Surface* rgb = surface->format->format == SDL_PIXELFORMAT_RGB24
                           ? surface
                           : SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGB24, 0);
    if (!rgb) {
        setError(error, SDL_GetError());
        return false;
    }
    const std::string png = encodePng(rgb->w, rgb->h, static_cast<const uint8_t*>(rgb->pixels), size_t(rgb->pitch));
    // Only the converted copy is freed; the caller keeps its surface.
    if (rgb != surface) SDL_FreeSurface(rgb);
    if (png.empty()) {
        setError(error, "cannot encode the picture");
        return false;
    }
    return writeWholeFile(path, png, error);
}

}  // namespace eng
