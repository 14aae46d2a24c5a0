#pragma once
// A run recorded the way the game records one: the engine headless, the replays wired in, the
// demo player (or the human-like one) pressing the buttons from the menu on, each frame 1/60 s.

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "connectivity/probe.h"
#include "demo/human.h"
#include "demo/player.h"
#include "game_fixture.h"
#include "platform/world/engine.h"
#include "replay/format.h"
#include "replay/replays.h"
#include "stages/stages.h"

namespace benchsupport {

/// The camera's height at the top of the column.
inline constexpr float kTopCamera = 486.0f;

/// The first run a player plays from the menu, recorded until it is over, the camera reaches the
/// top of the column, or `maxFrames` frames have passed (in the last two it is left for the menu).
/// Player: demo::Player or demo::HumanPlayer.
template <class Player>
std::optional<replay::Replay> recordFirstRun(Player& player, uint64_t seed, int maxFrames) {
    connectivity::setProbeAddress(silentProbeAddress());
    std::optional<replay::Replay> out;
    // The kept files go to a folder of its own, removed at the end.
    char dirName[] = "/tmp/topkule-bench-replay.XXXXXX";
    if (!mkdtemp(dirName)) return out;
    const std::string dir = dirName;
    auto e = std::make_unique<eng::Engine>(dir);
    e->setHeadless(true);
    e->log().setEcho(false);
    e->random().reseed(seed);
    stages::registerAll(*e);
    auto replays = std::make_unique<replay::Replays>(*e);
    replays->storeOpened();
    e->openScene("anamenü");
    for (int i = 0; i < maxFrames && !replays->last(); ++i) {
        replays->beforeFrame();
        player.tick(*e);
        e->frame(kFrame);
        if (e->hasScene() && e->scene().mainCamera() && e->scene().mainCamera()->object().position().y >= kTopCamera)
            break;
    }
    if (replays->last()) {
        out = *replays->last();
    } else {
        // Still climbing: the replays keep it as left as they go (as when the program closes).
        replays.reset();
        replay::Replay r;
        if (replay::readReplayFile(dir + "/" + replay::kLastFile, r, nullptr)) out = std::move(r);
    }
    replays.reset();
    e.reset();
    std::filesystem::remove_all(dir);
    return out;
}

}  // namespace benchsupport
