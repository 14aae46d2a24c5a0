#include "platform/png.h"

#include <zlib.h>

#include <vector>

namespace eng {

namespace {

// Most significant byte first, as PNG and the zlib trailer want: 258 becomes 0, 0, 1, 2.
void putU32(std::string& out, uint32_t v) {
    out.push_back(char(v >> 24));
    out.push_back(char(v >> 16));
    out.push_back(char(v >> 8));
    out.push_back(char(v));
}

/// A chunk: its length, type, data and the CRC of type and data.
void chunk(std::string& out, const char type[4], const std::string& data) {
    putU32(out, uint32_t(data.size()));
    const size_t start = out.size();
    out.append(type, 4);
    out += data;
    const auto* typed = reinterpret_cast<const Bytef*>(out.data() + start);
    putU32(out, uint32_t(crc32(0L, typed, uInt(out.size() - start))));
}

}  // namespace

std::string encodePng(int width, int height, const uint8_t* rgb, size_t pitch) {
    if (width <= 0 || height <= 0 || rgb == nullptr) return {};
    // Every row filtered by its left neighbour ("Sub"): smooth pictures compress far better.
    const size_t rowBytes = size_t(width) * 3;
    std::vector<uint8_t> filtered;
    filtered.reserve((rowBytes + 1) * size_t(height));
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = rgb + size_t(y) * pitch;
        filtered.push_back(1);
        for (size_t i = 0; i < rowBytes; ++i) filtered.push_back(uint8_t(row[i] - (i >= 3 ? row[i - 3] : 0)));
    }
    uLongf packedSize = compressBound(uLong(filtered.size()));
    std::string packed(packedSize, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, filtered.data(), uLong(filtered.size()), 6) !=
        Z_OK)
        return {};
    packed.resize(packedSize);

    std::string header;
    putU32(header, uint32_t(width));
    putU32(header, uint32_t(height));
    header += std::string{8, 2, 0, 0, 0};  // 8 bits, RGB, deflate, adaptive filters, no interlace
    std::string out = "\x89PNG\r\n\x1a\n";
    chunk(out, "IHDR", header);
    chunk(out, "IDAT", packed);
    chunk(out, "IEND", {});
    return out;
}

}  // namespace eng
