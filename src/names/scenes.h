#pragma once
// The four scenes of the build with their build indices, spelt once here for the code that
// registers them and the code that loads them by name.

#include <array>

namespace scenes {

/// A scene of the build: its name and its build index.
struct Sahne {
    const char* ad;
    int sıra;
};

inline constexpr Sahne anamenü{"anamenü", 0};
inline constexpr Sahne oyunsahnesi{"oyunsahnesi", 1};
inline constexpr Sahne market{"market", 2};
inline constexpr Sahne girişinternetkontrolü{"girişinternetkontrolü", 3};

/// In build order.
inline constexpr std::array<Sahne, 4> hepsi = {anamenü, oyunsahnesi, market, girişinternetkontrolü};

}  // namespace scenes
