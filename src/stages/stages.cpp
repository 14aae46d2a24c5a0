#include "stages/stages.h"

#include <array>

#include "names/scenes.h"
#include "stages/ui.h"

namespace stages {

namespace {

struct Builder {
    scenes::Sahne sahne;
    void (*kur)(eng::Scene&);
};

constexpr std::array<Builder, 4> kBuilders = {{
    {scenes::anamenü, buildMenu},
    {scenes::oyunsahnesi, buildGame},
    {scenes::market, buildMarket},
    {scenes::girişinternetkontrolü, buildConnectionCheck},
}};
static_assert(kBuilders.size() == scenes::hepsi.size(), "every scene of the build has its builder");

}  // namespace

void registerAll(eng::Engine& engine) {
    engine.setPressedLook(ui::kPressedLook);
    for (const Builder& y : kBuilders) engine.registerScene({y.sahne.ad, y.sahne.sıra, y.kur});
}

}  // namespace stages
