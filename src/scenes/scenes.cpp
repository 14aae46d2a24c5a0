#include "scenes/scenes.h"

namespace scenes {

void registerAll(eng::Engine& engine) {
    engine.registerScene({"oyunsahnesi", 1, buildGame});
}

}  // namespace scenes
