#include "platform/storage/assets.h"

#include <SDL.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace eng {

namespace {

namespace fs = std::filesystem;

bool hasFonts(const fs::path& dir) {
    std::error_code ec;
    return fs::is_regular_file(dir / "fonts" / "DejaVuSans.ttf", ec);
}

// True when `path` lies inside `folder`, both taken as they really are on disk (links resolved).
bool inside(const fs::path& path, const fs::path& folder) {
    std::error_code ec1, ec2;
    const fs::path p = fs::weakly_canonical(path, ec1), f = fs::weakly_canonical(folder, ec2);
    if (ec1 || ec2 || f.empty()) return false;
    auto [end, rest] = std::mismatch(f.begin(), f.end(), p.begin(), p.end());
    return end == f.end();
}

}  // namespace

std::string findAssetDir(const std::string& base, const std::string& buildDir, const std::string& sourceAssets) {
    if (!base.empty()) {
        const fs::path installed = (fs::path(base) / ".." / "share" / "topkule").lexically_normal();
        if (hasFonts(installed)) return installed.string();
        // The source tree only serves a program that was built there: one copied elsewhere or
        // installed without its share folder reports the fonts missing where they belong.
        if (!buildDir.empty() && inside(base, buildDir)) return sourceAssets;
        return installed.string();
    }
    return sourceAssets;
}

const std::string& defaultAssetDir() {
    static const std::string dir = [] {
        std::string base;
        if (char* p = SDL_GetBasePath()) {
            base = p;
            SDL_free(p);
        }
        return findAssetDir(base, TOPKULE_BUILD_DIR, TOPKULE_ASSET_DIR);
    }();
    return dir;
}

}  // namespace eng
