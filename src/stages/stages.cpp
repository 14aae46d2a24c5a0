#include "stages/stages.h"

#include <array>

#include "names/scenes.h"

namespace scenes {

namespace {

struct Yapı {
    sahneler::Sahne sahne;
    void (*kur)(eng::Scene&);
};

constexpr std::array<Yapı, 4> kYapılar = {{
    {sahneler::anamenü, buildMenu},
    {sahneler::oyunsahnesi, buildGame},
    {sahneler::market, buildMarket},
    {sahneler::girişinternetkontrolü, buildConnectionCheck},
}};
static_assert(kYapılar.size() == sahneler::hepsi.size(), "every scene of the build has its builder");

}  // namespace

void registerAll(eng::Engine& engine) {
    for (const Yapı& y : kYapılar) engine.registerScene({y.sahne.ad, y.sahne.sıra, y.kur});
}

}  // namespace scenes
