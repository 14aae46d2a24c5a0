#include "screens/pause_in_background.h"

#include "platform/world/engine.h"

void PauseInBackground::startUp() { seen_ = engine().timesInBackground(); }

void PauseInBackground::frameUpdate() {
    const uint64_t now = engine().timesInBackground();
    if (now == seen_) return;
    seen_ = now;
    const bool over = resultScreen && resultScreen->activeInHierarchy();
    // Running is the time scale at exactly 1; a paused run stays paused.
    if (pause && !over && engine().timeScale() == 1.0f) pause->Oyunudurdurvedeametbutonu();
}
