#pragma once
// The game's four scenes, in build order: 0 "anamenü", 1 "oyunsahnesi", then "market" and
// "girişinternetkontrolü", which are loaded by name.

#include "platform/engine.h"

namespace scenes {

void buildMenu(eng::Scene& s);             // "anamenü", build index 0
void buildGame(eng::Scene& s);             // "oyunsahnesi", build index 1
void buildMarket(eng::Scene& s);           // "market"
void buildConnectionCheck(eng::Scene& s);  // "girişinternetkontrolü"

/// Registers every scene that exists in this build.
void registerAll(eng::Engine& engine);

}  // namespace scenes
