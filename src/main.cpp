// Topkule: a ball climbs a column of blocks.

#include <memory>
#include <string>
#include <vector>

#include "connectivity/probe.h"
#include "demo/player.h"
#include "platform/app/app.h"
#include "platform/sdk/ads.h"
#include "platform/storage/assets.h"
#include "platform/world/engine.h"
#include "replay/replays.h"
#include "save/rules.h"
#include "sound/sound_design.h"
#include "stages/stages.h"
#include "stages/ui.h"
#include "stages/vibration_button.h"

namespace {

/// The game's own options, as the command line gave them.
struct GameOptions {
    std::string probeUrl;                       ///< --probe-url; empty: the probe's default address
    eng::ads::Fill ads = eng::ads::Fill::Fill;  ///< --ads fill|nofill|slow
    bool autoplay = false;                      ///< --autoplay
    std::string replayFile;                     ///< --replay FILE
    bool daily = false;                         ///< --daily
};
GameOptions game;
// The game's sound, listening from set-up to tear-down.
std::unique_ptr<sound::SoundDesign> sounds;
// Every run recorded, the kept replays, watching and the ghost: from set-up to tear-down.
std::unique_ptr<replay::Replays> replays;
// The exit status of a replay checked headless (--replay FILE --headless); -1 when none was.
int verified = -1;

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
        {"--replay", "FILE",
         "watch a replay file; with --headless check it: play it as fast as it goes and print its final hash",
         [](const std::string& v) {
             game.replayFile = v;
             return !v.empty();
         },
         "--replay takes a replay file"},
        {"--daily", "", "climb today's daily column (the same for every player, by the UTC date)",
         [](const std::string&) {
             game.daily = true;
             return true;
         },
         ""},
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
    // What the engine draws in and with: the game's screen and fonts.
    eng::setLogicalScreen(ui::kScreen);
    eng::setFonts({"fonts/DejaVuSans.ttf", "fonts/DejaVuSans-Bold.ttf"});
    eng::AppHooks hooks;
    hooks.title = "Topkule";
    hooks.command = "topkule";
    hooks.version = TOPKULE_VERSION;
    hooks.manual = "topkule(6)";
    hooks.options = gameOptions();
    hooks.prefRules = keys::rules();
    hooks.setup = [](eng::Engine& engine) {
        if (!game.probeUrl.empty()) connectivity::setProbeAddress(game.probeUrl);
        auto& ads = eng::ads::AdNetwork::instance();
        ads.setFill(game.ads);
        // A watched video pays in coins.
        ads.setRewardType("coins");
        ads.attach(engine);
        engine.addStateSection("ads", [] { return eng::ads::AdNetwork::instance().state(); });
        stages::registerAll(engine);
        if (!game.replayFile.empty() && engine.headless()) {
            // Checked before anything else opens; the program then ends with the check's status.
            verified = replay::Replays::verify(game.replayFile);
            engine.quit();
            return;
        }
        replays = std::make_unique<replay::Replays>(engine);
    };
    // The sound and vibration switches are kept in a file beside the preferences.
    hooks.storeOpened = [](eng::Engine& engine) {
        sounds = std::make_unique<sound::SoundDesign>(engine);
        stages::loadVibrationSwitch(engine);
        if (!replays) return;
        replays->storeOpened();
        if (!game.replayFile.empty())
            replays->watchAtStart(game.replayFile);
        else if (game.daily)
            replays->startDaily();
    };
    // The demo player presses the on-screen buttons before each frame's events, as a finger would.
    static demo::Player demo;
    hooks.beforeFrame = [](eng::Engine& engine) {
        if (replays) replays->beforeFrame();
        if (game.autoplay && !(replays && replays->watching())) demo.tick(engine);
    };
    // The network's reward thread posts into the engine: it is joined before the engine goes.
    hooks.teardown = [](eng::Engine&) {
        // A run under way is kept as the last one while its scene is still there.
        replays.reset();
        eng::ads::AdNetwork::instance().detach();
        sounds.reset();
    };
    const int status = eng::runApp(argc, argv, hooks);
    return verified >= 0 && status == 0 ? verified : status;
}
