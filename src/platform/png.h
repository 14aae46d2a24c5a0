#pragma once
// A PNG writer of our own on zlib, so that the program does not load an image library for the
// screenshots only some runs take.

#include <cstddef>
#include <cstdint>
#include <string>

namespace eng {

/// The bytes of a PNG file of 8-bit RGB pixels: height rows of width * 3 bytes, `pitch` bytes
/// apart. Empty when zlib fails.
std::string encodePng(int width, int height, const uint8_t* rgb, size_t pitch);

}  // namespace eng
