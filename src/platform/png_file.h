#pragma once
// Writing a picture as a PNG file (screenshots).

#include <string>

struct SDL_Surface;

namespace eng {

/// Writes an RGB24 surface as a PNG file; false (and SDL's error set) on failure.
bool savePng(SDL_Surface* rgb24, const std::string& path);

}  // namespace eng
