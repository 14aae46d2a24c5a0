/*
 * Turns rows of RGB bytes into a PNG in memory and writes an SDL surface out as one. savePng()
 * converts the surface to RGB24 and hands its bytes to encodePng(), which puts a filter byte
 * before each row, packs the rows into a zlib stream, deflated or merely stored, and wraps it in
 * checksummed chunks. An empty string from packing or encoding means failure.
 */
#include "platform/render/png.h"

#include <SDL.h>

#if !defined(__EMSCRIPTEN__)
#include <zlib.h>
#endif

#include <algorithm>
#include <array>
#include <vector>

#include "platform/storage/file_out.h"

namespace eng {

namespace {

// CRC-32 a byte at a time, through a table built on the first call; it starts from all ones and is
// inverted at the end, as PNG asks.
uint32_t crc32Of(const uint8_t* data, size_t size) {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    uint32_t crc = ~0u;
    for (size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xff] ^ (crc >> 8);
    return ~crc;
}

// Most significant byte first, as PNG and the Adler-32 need: 540 goes out as 00 00 02 1C.
void putU32(std::string& out, uint32_t v) {
    out.push_back(char(v >> 24));
    out.push_back(char(v >> 16));
    out.push_back(char(v >> 8));
    out.push_back(char(v));
}

/// A chunk: its length, type, data and the CRC of type and data.
void chunk(std::string& out, const char type[4], const std::string& data) {
    // The length counts the data alone while the CRC also covers the type, so start is taken after
    // the length is written.
    putU32(out, uint32_t(data.size()));
    const size_t start = out.size();
    out.append(type, 4);
    out += data;
    putU32(out, crc32Of(reinterpret_cast<const uint8_t*>(out.data() + start), out.size() - start));
}

/// A zlib stream of stored blocks: the bytes as they are, 65535 a block, and their Adler-32.
std::string storedStream(const std::vector<uint8_t>& raw) {
    std::string z = "\x78\x01";
    constexpr size_t kBlock = 65535;
    size_t at = 0;
    // 70000 bytes make a block of 65535 and a last one of 4465. Each block gives its length, low
    // byte first, then that length's complement.
    do {
        const size_t n = std::min(kBlock, raw.size() - at);
        const bool last = at + n >= raw.size();
        z.push_back(last ? 1 : 0);
        z.push_back(char(n));
        z.push_back(char(n >> 8));
        z.push_back(char(~n));
        z.push_back(char(~n >> 8));
        z.append(reinterpret_cast<const char*>(raw.data() + at), n);
        at += n;
    } while (at < raw.size());
    uint32_t a = 1, b = 0;
    for (uint8_t byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    putU32(z, (b << 16) | a);
    return z;
}

std::string deflateStream(const std::vector<uint8_t>& raw) {
#if defined(__EMSCRIPTEN__)
    return storedStream(raw);
#else
    uLongf packedSize = compressBound(uLong(raw.size()));
    std::string packed(packedSize, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, raw.data(), uLong(raw.size()), 6) != Z_OK)
        return {};
    packed.resize(packedSize);
    return packed;
#endif
}

}  // namespace

std::string encodePng(int width, int height, const uint8_t* rgb, size_t pitch, PngPacking packing) {
    if (width <= 0 || height <= 0 || rgb == nullptr) return {};
    // Deflated rows are filtered by their left neighbour ("Sub"): smooth pictures compress far
    // better. Stored rows gain nothing from it and go as they are.
    const bool sub = packing == PngPacking::deflate;
    const size_t rowBytes = size_t(width) * 3;
    std::vector<uint8_t> filtered;
    filtered.reserve((rowBytes + 1) * size_t(height));
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = rgb + size_t(y) * pitch;
        filtered.push_back(sub ? 1 : 0);
        // Differences wrap modulo 256, and the first pixel has no left neighbour: 10 20 30, 12 19
        // 30 becomes 10 20 30, 2 255 0. Padding between rowBytes and pitch is left out.
        for (size_t i = 0; i < rowBytes; ++i)
            filtered.push_back(sub ? uint8_t(row[i] - (i >= 3 ? row[i - 3] : 0)) : row[i]);
    }
    const std::string packed = sub ? deflateStream(filtered) : storedStream(filtered);
    if (packed.empty()) return {};

    std::string header;
    putU32(header, uint32_t(width));
    putU32(header, uint32_t(height));
    // The braces keep the zero bytes, at which a string literal would end.
    header += std::string{8, 2, 0, 0, 0};  // 8 bits, RGB, deflate, adaptive filters, no interlace
    std::string out = "\x89PNG\r\n\x1a\n";
    chunk(out, "IHDR", header);
    chunk(out, "IDAT", packed);
    chunk(out, "IEND", {});
    return out;
}

bool savePng(SDL_Surface* surface, const std::string& path, std::string* error) {
    SDL_Surface* rgb = surface->format->format == SDL_PIXELFORMAT_RGB24
                           ? surface
                           : SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGB24, 0);
    if (!rgb) {
        if (error) *error = SDL_GetError();
        return false;
    }
    const std::string png = encodePng(rgb->w, rgb->h, static_cast<const uint8_t*>(rgb->pixels), size_t(rgb->pitch));
    // Freed after encoding, which reads its pixels, and only when it is a converted copy: the
    // caller keeps its own surface.
    if (rgb != surface) SDL_FreeSurface(rgb);
    if (png.empty()) {
        if (error) *error = "cannot encode the picture";
        return false;
    }
    return writeWholeFile(path, png, error);
}

}  // namespace eng
