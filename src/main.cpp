// Topkule: a ball climbs a column of blocks.

#include "connectivity/probe.h"
#include "platform/ads.h"
#include "platform/app.h"
#include "platform/engine.h"
#include "scenes/scenes.h"

int main(int argc, char** argv) {
    eng::AppHooks hooks;
    hooks.setup = [](eng::Engine& engine, const eng::AppOptions& opt) {
        if (!opt.probeUrl.empty()) connectivity::setProbeAddress(opt.probeUrl);
        auto& ads = eng::ads::AdNetwork::instance();
        ads.setFill(opt.ads == "nofill" ? eng::ads::Fill::NoFill
                    : opt.ads == "slow" ? eng::ads::Fill::Slow
                                        : eng::ads::Fill::Fill);
        ads.attach(engine);
        engine.addStateSection("ads", [] { return eng::ads::AdNetwork::instance().state(); });
        scenes::registerAll(engine);
    };
    return eng::runApp(argc, argv, hooks);
}
