#pragma once
// Where the program's files (the fonts) are: beside an installed program, or in the source tree.

#include <string>

namespace eng {

/// The folder holding fonts/DejaVuSans.ttf and fonts/DejaVuSans-Bold.ttf. An installed program
/// (PREFIX/bin/topkule) uses PREFIX/share/topkule; a program of the build tree uses the source
/// tree's assets/. Found once; a program that is neither gets the installed place (where the
/// fonts are then reported missing).
const std::string& defaultAssetDir();

/// The rule itself: `base` is the folder of the running program (SDL_GetBasePath).
std::string findAssetDir(const std::string& base, const std::string& buildDir, const std::string& sourceAssets);

}  // namespace eng
