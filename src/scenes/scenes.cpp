/*
 * Gives the engine each scene's name, build index and builder; the pause screen's step back relies
 * on 1 - 1 = 0, the menu.
 */
#include "scenes/scenes.h"

namespace scenes {

void registerAll(eng::Engine& engine) {
    engine.registerScene({"anamenü", 0, buildMenu});
    engine.registerScene({"oyunsahnesi", 1, buildGame});
    engine.registerScene({"market", 2, buildMarket});
    engine.registerScene({"girişinternetkontrolü", 3, buildConnectionCheck});
}

}  // namespace scenes
