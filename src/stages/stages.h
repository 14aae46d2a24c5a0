#pragma once
// The game's four scenes; their names and build indices are sahneler::hepsi (names/scenes.h). The
// menu, build index 0, is opened first; the store and the connection check are loaded by name.

#include "platform/world/engine.h"

namespace scenes {

void buildMenu(eng::Scene& s);             // sahneler::anamenü
void buildGame(eng::Scene& s);             // sahneler::oyunsahnesi
void buildMarket(eng::Scene& s);           // sahneler::market
void buildConnectionCheck(eng::Scene& s);  // sahneler::girişinternetkontrolü

/// Registers every scene that exists in this build.
void registerAll(eng::Engine& engine);

}  // namespace scenes
