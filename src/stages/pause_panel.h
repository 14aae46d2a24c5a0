#pragma once
// The pause screen of the game scene: the pause/continue button in the top right corner of the
// HUD, the panel "durdurmaekranı" with its caption and the back-to-menu button, and the
// durdurmaekranıscripti that serves them.

#include "platform/world/scene.h"
#include "screens/durdurma.h"

namespace stages {

/// Call after the other HUD widgets: the panel is drawn over them and shields them from touches
/// while the game is paused. In its card "durdurmakartı", under the menu button, a row of
/// switches: the sound's, the vibration's beside it on a phone that can vibrate, and room at its
/// right for one more (pauseSwitches().extra).
durdurmaekranıscripti& buildPausePanel(eng::Scene& s);

/// The pause card's row of switches in the card's own coordinates, centred in it: the sound's,
/// the vibration's (where the phone can vibrate; otherwise unused), and the room for one more, a
/// switch with a caption (the replays' ghost switch).
struct PauseSwitches {
    eng::RectF sound, vibration, extra;
};
PauseSwitches pauseSwitches(bool canVibrate);

}  // namespace stages
