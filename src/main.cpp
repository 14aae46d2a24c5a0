// Topkule: a ball climbs a column of blocks.

#include "connectivity/probe.h"
#include "demo/player.h"
#include "platform/ads.h"
#include "platform/app.h"
#include "platform/engine.h"
#include "scenes/scenes.h"

namespace {
bool autoplay = false;
}

int main(int argc, char** argv) {
    eng::AppHooks hooks;
    hooks.setup = [](eng::Engine& engine, const eng::AppOptions& opt) {
        if (!opt.probeUrl.empty()) connectivity::setProbeAddress(opt.probeUrl);
        autoplay = opt.autoplay;
        auto& ads = eng::ads::AdNetwork::instance();
        eng::ads::Fill fill = eng::ads::Fill::Fill;
        eng::ads::AdNetwork::parseFill(opt.ads, fill);
        ads.setFill(fill);
        ads.attach(engine);
        engine.addStateSection("ads", [] { return eng::ads::AdNetwork::instance().state(); });
        scenes::registerAll(engine);
    };
    // The demo player presses the on-screen buttons before each frame's events, as a finger would.
    static demo::Player demo;
    hooks.beforeFrame = [](eng::Engine& engine) {
        if (autoplay) demo.tick(engine);
    };
    // The network's reward thread posts into the engine: it is joined before the engine goes.
    hooks.teardown = [](eng::Engine&) { eng::ads::AdNetwork::instance().detach(); };
    return eng::runApp(argc, argv, hooks);
}
