// Screenshots in the browser, which has no image library: a PNG of the rows unfiltered, in zlib's
// stored (uncompressed) blocks, written whole. Screenshots there are rare, so their size does not
// matter.

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/file_out.h"

namespace eng {

namespace {

// Works a byte at a time through a table built on the first call and then kept. Passing an earlier
// result as `crc` continues that checksum, since the inversion on entry undoes the one on return.
uint32_t crc32(const uint8_t* data, size_t size, uint32_t crc = 0) {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    crc = ~crc;
    for (size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xff] ^ (crc >> 8);
    return ~crc;
}

void putBig32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
}

// The length counts the data alone, but the CRC covers type and data, so `start` is taken after
// the length is written. `type` must have at least four characters.
void chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    putBig32(out, uint32_t(data.size()));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    putBig32(out, crc32(out.data() + start, out.size() - start));
}

}  // namespace

bool savePng(SDL_Surface* rgb24, const std::string& path, std::string* error) {
    if (rgb24 == nullptr || rgb24->format->format != SDL_PIXELFORMAT_RGB24) {
        if (error) *error = "a PNG is written from an RGB24 surface";
        return false;
    }
    const int w = rgb24->w, h = rgb24->h;
    std::vector<uint8_t> raw;  // each row: filter type 0, then its pixels
    raw.reserve(size_t(h) * (size_t(w) * 3 + 1));
    const auto* pixels = static_cast<const uint8_t*>(rgb24->pixels);
    for (int y = 0; y < h; ++y) {
        raw.push_back(0);
        // Rows are found by pitch because SDL may pad them; the padding is not copied.
        const uint8_t* row = pixels + size_t(y) * size_t(rgb24->pitch);
        raw.insert(raw.end(), row, row + size_t(w) * 3);
    }

    // The two-byte zlib header: read as one big-endian number, 0x7801 = 30721 = 31 * 991, and zlib
    // requires a multiple of 31.
    std::vector<uint8_t> z = {0x78, 0x01};
    // The most a stored block's 16-bit length can hold.
    constexpr size_t kBlock = 65535;
    // 100000 raw bytes give blocks of 65535 and 34465, the second marked last. `at == 0` gives
    // empty input its one final block.
    for (size_t at = 0; at < raw.size() || at == 0; at += kBlock) {
        const size_t n = std::min(kBlock, raw.size() - at);
        const bool last = at + n >= raw.size();
        z.push_back(last ? 1 : 0);
        // Length, then its complement, low byte first: 34465 (0x86a1) becomes a1 86 5e 79.
        z.push_back(uint8_t(n));
        z.push_back(uint8_t(n >> 8));
        z.push_back(uint8_t(~n));
        z.push_back(uint8_t(~n >> 8));
        z.insert(z.end(), raw.begin() + long(at), raw.begin() + long(at + n));
        if (last) break;
    }
    uint32_t a = 1, b = 0;  // Adler-32 of the uncompressed bytes
    for (uint8_t byte : raw) {
        // Reducing at each step keeps both sums within 16 bits, so they pack into one word below.
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    putBig32(z, (b << 16) | a);

    std::vector<uint8_t> header;
    putBig32(header, uint32_t(w));
    putBig32(header, uint32_t(h));
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, no filter choice, no interlace

    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    chunk(png, "IHDR", header);
    chunk(png, "IDAT", z);
    chunk(png, "IEND", {});

    return writeWholeFile(path, std::string(png.begin(), png.end()), error);
}

}  // namespace eng
