#pragma once
// The pause screen of the game scene: the pause/continue button in the top right corner of the
// HUD, the panel "durdurmaekranı" with its caption and the back-to-menu button, and the
// durdurmaekranıscripti that serves them.

#include "platform/world/scene.h"
#include "screens/durdurma.h"

namespace stages {

/// Call after the other HUD widgets: the panel is drawn over them and shields them from touches
/// while the game is paused. Below its card the sound switch, and the vibration switch beside it
/// on a phone that can vibrate.
durdurmaekranıscripti& buildPausePanel(eng::Scene& s);

}  // namespace stages
