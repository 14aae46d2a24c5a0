// Where the program finds its fonts: beside an installed program, the source tree's for a program
// of the build tree, and otherwise the installed place (where they are then reported missing).

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/storage/assets.h"

namespace fs = std::filesystem;

TEST(Assets, InstalledBesideTheProgramThenTheBuildTreeThenWhereTheyBelong) {
    const fs::path root = fs::temp_directory_path() / ("topkule-assets-" + std::to_string(::getpid()));
    fs::remove_all(root);
    for (const char* dir : {"usr/bin", "usr/share/topkule/fonts", "bare/bin", "build/sub"})
        fs::create_directories(root / dir);
    std::ofstream(root / "usr/share/topkule/fonts/DejaVuSans.ttf") << "font";
    const std::string src = "/src/assets", build = (root / "build").string();
    // A link to the build folder is the build folder.
    fs::create_directory_symlink(root / "build", root / "link");

    struct Case {
        std::string base;
        std::string want;
    } cases[] = {
        {(root / "usr/bin/").string(), (root / "usr/share/topkule").string()},
        {(root / "build/").string(), src},
        {(root / "build/sub/").string(), src},
        {(root / "link/sub/").string(), src},
        {(root / "bare/bin/").string(), (root / "bare/share/topkule").string()},
        {"", src},
    };
    for (const auto& c : cases) EXPECT_EQ(eng::findAssetDir(c.base, build, src), c.want) << c.base;
    // A folder whose name only starts like the build folder's is not inside it.
    fs::create_directories(root / "build-other/bin");
    EXPECT_EQ(eng::findAssetDir((root / "build-other/bin/").string(), build, src),
              (root / "build-other/share/topkule").string());
    fs::remove_all(root);
}
