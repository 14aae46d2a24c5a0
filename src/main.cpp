// Topkule: a ball climbs a column of blocks.

#include <memory>
#include <string>
#include <vector>

#include "connectivity/probe.h"
#include "demo/player.h"
#include "platform/ads.h"
#include "platform/app.h"
#include "platform/engine.h"
#include "save/rules.h"
#include "scenes/scenes.h"
#include "scenes/vibration_button.h"
#include "sound/sound_design.h"

namespace {

/// The game's own options, as the command line gave them.
struct GameOptions {
    std::string probeUrl;                       ///< --probe-url; empty: the probe's default address
    eng::ads::Fill ads = eng::ads::Fill::Fill;  ///< --ads fill|nofill|slow
    bool autoplay = false;                      ///< --autoplay
};
GameOptions game;
// The game's sound, listening from set-up to tear-down.
std::unique_ptr<sound::SoundDesign> sounds;

std::vector<eng::OptionDef> gameOptions() {
    return {
        {"--probe-url", "URL", "address of the connectivity probe",
         [](const std::string& v) {
             game.probeUrl = v;
             return !v.empty();
         },
         "--probe-url takes an address"},
        {"--ads", "MODE", "simulated advert network: fill, nofill or slow (default fill)",
         [](const std::string& v) { return eng::ads::AdNetwork::parseFill(v, game.ads); },
         "--ads takes fill, nofill or slow"},
        {"--autoplay", "", "a demo player plays the run",
         [](const std::string&) {
             game.autoplay = true;
             return true;
         },
         ""},
    };
}

}  // namespace

int main(int argc, char** argv) {
    eng::AppHooks hooks;
    hooks.title = "Topkule";
    hooks.command = "topkule";
    hooks.options = gameOptions();
    hooks.prefRules = keys::kurallar();
    hooks.setup = [](eng::Engine& engine) {
        if (!game.probeUrl.empty()) connectivity::setProbeAddress(game.probeUrl);
        auto& ads = eng::ads::AdNetwork::instance();
        ads.setFill(game.ads);
        ads.attach(engine);
        engine.addStateSection("ads", [] { return eng::ads::AdNetwork::instance().state(); });
        scenes::registerAll(engine);
    };
    // The sound and vibration switches are kept in a file beside the preferences.
    hooks.storeOpened = [](eng::Engine& engine) {
        sounds = std::make_unique<sound::SoundDesign>(engine);
        scenes::loadVibrationSwitch(engine);
    };
    // The demo player presses the on-screen buttons before each frame's events, as a finger would.
    static demo::Player demo;
    hooks.beforeFrame = [](eng::Engine& engine) {
        if (game.autoplay) demo.tick(engine);
    };
    // The network's reward thread posts into the engine: it is joined before the engine goes.
    hooks.teardown = [](eng::Engine&) {
        eng::ads::AdNetwork::instance().detach();
        sounds.reset();
    };
    return eng::runApp(argc, argv, hooks);
}
