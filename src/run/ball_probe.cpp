// The ball controller's copy of the connectivity probe: offline, the run is abandoned for the
// connection check screen.

#include "connectivity/probe.h"
#include "names/scenes.h"
#include "platform/world/engine.h"
#include "run/topkontrolleri.h"

eng::Routine Topkontrolleri::internetbağlantıkontrolü() {
    return connectivity::probe(*this, url, [this](bool online) {
        if (!online) {
            engine().loadScene(scenes::girişinternetkontrolü.ad);
            // Whoever leaves a paused run sets the time scale back to 1, or every later screen
            // would open frozen.
            if (engine().timeScale() == 0.0f) engine().setTimeScale(1.0f);
        }
    });
}
