#include "platform/png_file.h"

#include <SDL_image.h>

namespace eng {

bool savePng(SDL_Surface* rgb24, const std::string& path) { return IMG_SavePNG(rgb24, path.c_str()) == 0; }

}  // namespace eng
