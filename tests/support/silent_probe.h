#pragma once
// A connectivity probe that never gets its answer: for the life of this object the probe address
// is a local server that accepts every request and holds it, so no failed check takes the game
// off its scene. The shared advert handler starts afresh.

#include <string>

#include "ads/reklam.h"
#include "connectivity/probe.h"
#include "support/local_http_server.h"

namespace testsupport {

class SilentProbe {
public:
    SilentProbe() : previous_(connectivity::probeAddress()) {
        Reply held;
        held.held = true;
        server_.route("/", held);
        connectivity::setProbeAddress(server_.url("/"));
        reklam::reklamsınıfı.reset();
    }
    ~SilentProbe() {
        server_.release();
        connectivity::setProbeAddress(previous_);
    }
    SilentProbe(const SilentProbe&) = delete;
    SilentProbe& operator=(const SilentProbe&) = delete;

private:
    LocalHttpServer server_;
    std::string previous_;
};

}  // namespace testsupport
