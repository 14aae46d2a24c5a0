// Screenshots on the desktop: SDL_image encodes the PNG into memory, then it is written whole.

#include <SDL.h>
#include <SDL_image.h>

#include "platform/file_out.h"

namespace eng {

namespace {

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

bool savePng(SDL_Surface* surface, const std::string& path, std::string* error) {
    std::string png;
    SDL_RWops* rw = SDL_AllocRW();
    if (!rw) {
        if (error) *error = SDL_GetError();
        return false;
    }
    rw->size = sizeOf;
    rw->seek = seekNowhere;
    rw->read = readNothing;
    rw->write = append;
    rw->close = closeStream;
    rw->hidden.unknown.data1 = &png;
    if (IMG_SavePNG_RW(surface, rw, 1) != 0) {
        if (error) *error = SDL_GetError();
        return false;
    }
    return writeWholeFile(path, png, error);
}

}  // namespace eng
