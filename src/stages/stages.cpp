/*
 * Pairs each scene's name and build index with the function that fills it, and hands the pairs to
 * the engine in one loop.
 */
#include "stages/stages.h"

#include <array>

#include "names/scenes.h"

namespace stages {

namespace {

struct Yapı {
    scenes::Sahne sahne;
    void (*kur)(eng::Scene&);
};

constexpr std::array<Yapı, 4> kYapılar = {{
    {scenes::anamenü, buildMenu},
    {scenes::oyunsahnesi, buildGame},
    {scenes::market, buildMarket},
    {scenes::girişinternetkontrolü, buildConnectionCheck},
}};
// Compares the counts alone, so a scene added to the list stops the build until it has a row
// above.
static_assert(kYapılar.size() == scenes::hepsi.size(), "every scene of the build has its builder");

}  // namespace

void registerAll(eng::Engine& engine) {
    for (const Yapı& y : kYapılar) engine.registerScene({y.sahne.ad, y.sahne.sıra, y.kur});
}

}  // namespace stages
