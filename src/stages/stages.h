#pragma once
// The game's four scenes; their names and build indices are scenes::hepsi (names/scenes.h). The
// menu, build index 0, is opened first; the store and the connection check are loaded by name.

#include "platform/world/engine.h"

namespace stages {

void buildMenu(eng::Scene& s);             // scenes::anamenü
void buildGame(eng::Scene& s);             // scenes::oyunsahnesi
void buildMarket(eng::Scene& s);           // scenes::market
void buildConnectionCheck(eng::Scene& s);  // scenes::girişinternetkontrolü

/// Registers every scene that exists in this build.
void registerAll(eng::Engine& engine);

}  // namespace stages
