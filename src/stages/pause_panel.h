#pragma once
// The pause screen of the game scene: the pause/continue button in the top right corner of the
// HUD, the panel "durdurmaekranı" with its caption and the back-to-menu button, and the
// durdurmaekranıscripti that serves them.

#include "platform/world/scene.h"

namespace stages {

/// Call after the other HUD widgets: the panel is drawn over them and shields them from touches
/// while the game is paused.
void buildPausePanel(eng::Scene& s);

}  // namespace stages
