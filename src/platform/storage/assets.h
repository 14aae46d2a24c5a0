#pragma once
// Where the program's files (the fonts) are: beside an installed program, or in the source tree.

#include <string>

namespace eng {

/// The program's two fonts, as paths inside its asset folder. The program names its own with
/// setFonts before the first text is drawn or the asset folder is looked for (the threads that
/// draw read them); until then DejaVu Sans, which every Debian desktop has.
struct FontFiles {
    std::string regular = "fonts/DejaVuSans.ttf";
    std::string bold = "fonts/DejaVuSans-Bold.ttf";
};
void setFonts(FontFiles files);
const FontFiles& fonts();

/// The folder holding the fonts. An installed program
/// (PREFIX/bin/topkule) uses PREFIX/share/topkule; a program of the build tree uses the source
/// tree's assets/. Found once; a program that is neither gets the installed place (where the
/// fonts are then reported missing).
const std::string& defaultAssetDir();

/// The rule itself: `base` is the folder of the running program (SDL_GetBasePath).
std::string findAssetDir(const std::string& base, const std::string& buildDir, const std::string& sourceAssets);

}  // namespace eng
