// The ball controller's copy of the connectivity probe: offline, the run is abandoned for the
// connection check screen.

#include "connectivity/probe.h"
#include "platform/engine.h"
#include "run/topkontrolleri.h"

eng::Routine Topkontrolleri::internetbağlantıkontrolü() {
    return connectivity::probe(*this, url, [this](bool online) {
        if (!online) engine().loadScene("girişinternetkontrolü");
    });
}
