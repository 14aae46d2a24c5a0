#pragma once
// A PNG writer of our own, and the screenshots written with it, so that the program does not load an image library for
// the screenshots only some runs take.

#include <cstddef>
#include <cstdint>
#include <string>

struct SDL_Surface;

namespace eng {

/// How the pixel rows are packed: zlib's deflate where zlib is linked (the desktop), or deflate's
/// stored blocks, which need no library (the browser, where screenshots are rare and size does
/// not matter).
enum class PngPacking { deflate, stored };

#if defined(__EMSCRIPTEN__)
inline constexpr PngPacking kPngPacking = PngPacking::stored;
#else
inline constexpr PngPacking kPngPacking = PngPacking::deflate;
#endif

/// The bytes of a PNG file of 8-bit RGB pixels: height rows of width * 3 bytes, `pitch` bytes
/// apart. Empty when the size is empty or the packing fails.
std::string encodePng(int width, int height, const uint8_t* rgb, size_t pitch, PngPacking packing = kPngPacking);

/// Encodes the surface as PNG and writes it whole (see writeWholeFile); false with the reason.
bool savePng(SDL_Surface* surface, const std::string& path, std::string* error);

}  // namespace eng
