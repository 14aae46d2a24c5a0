// The human-like test player on the game scene, over twenty seeds: how high a person gets and how
// soon, what it earns and what it loses. It reacts a quarter second late and misses its holds by
// up to a tenth of a second, so what it reaches a person can.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ads/reklam.h"
#include "connectivity/probe.h"
#include "demo/human.h"
#include "platform/ads.h"
#include "platform/cues.h"
#include "run/topkontrolleri.h"
#include "save/names.h"
#include "scenes/scenes.h"
#include "support/local_http_server.h"
#include "support/silent_probe.h"
#include "support/test_engine.h"

namespace {

constexpr int kSeeds = 20;
constexpr int kMinutes = 3;
constexpr int kFrames = kMinutes * 60 * 60;
constexpr int kGoal = 40;  // metres

struct Outcome {
    int seed = 0;
    int framesTo40 = -1;  ///< -1: not within three minutes
    int coinsAt40 = -1;   ///< earned in the run that reached 40 M
    int best = 0;         ///< the highest height shown, metres
    int coins = 0;        ///< earned in the three minutes
    int livesLost = 0;
    int runsLost = 0;
    int hits = 0;     ///< lives lost to spikes and bombs
    int repeats = 0;  ///< hits that came within a second of the one before
};

int metresShown(const demo::Screen& s) {
    auto it = s.texts.find("yükselti");
    return it == s.texts.end() ? 0 : std::atoi(it->second.c_str());
}

Outcome play(int seed) {
    Outcome out;
    out.seed = seed;
    testing_support::TestEngine t({}, uint64_t(seed));
    scenes::registerAll(t.engine);
    t.engine.openScene("oyunsahnesi");
    demo::HumanPlayer human(uint64_t(seed) * 7919u);
    // Every hit, by the frame it came in: a hit within a second of the one before is a repeat.
    int frame = 0, lastHit = -1000;
    const eng::Cues::Listening hits = t.engine.cues().listen([&](const eng::Cue& cue) {
        if (cue.name != cues::hit) return;
        ++out.hits;
        if (frame - lastHit <= 60) {
            ++out.repeats;
            if (std::getenv("HITS")) std::printf("repeat seed %d frame %d (%d after) at (%.2f, %.2f)\n", seed, frame, frame - lastHit, cue.where.x, cue.where.y);
        } else if (std::getenv("HITS")) std::printf("hit seed %d frame %d at (%.2f, %.2f)\n", seed, frame, cue.where.x, cue.where.y);
        lastHit = frame;
    });
    int coinsBefore = 0;  // the balance at the start of the run under way
    int coins = 0;
    size_t scenes = t.engine.scenesLoaded();
    for (int f = 0; f < kFrames; ++f) {
        frame = f;
        human.tick(t.engine);
        t.frames(1);
        Topkontrolleri* ctl = t.scene().find("top") ? t.scene().find("top")->getComponent<Topkontrolleri>() : nullptr;
        if (!ctl) continue;
        if (t.engine.scenesLoaded() != scenes) {  // a new run
            scenes = t.engine.scenesLoaded();
            coinsBefore = ctl->altınsayısı;
        }
        coins = ctl->altınsayısı;
        const int metres = metresShown(demo::lookAt(t.engine));
        out.best = std::max(out.best, metres);
        if (metres >= kGoal && out.framesTo40 < 0) {
            out.framesTo40 = f + 1;
            out.coinsAt40 = coins - coinsBefore;
        }
    }
    out.coins = coins;
    out.livesLost = human.livesLost();
    out.runsLost = human.runsLost();
    if (std::getenv("HITS")) std::printf("seed %d hits %d repeats %d\n", seed, out.hits, out.repeats);
    return out;
}

TEST(HumanPlayer, ReachesFortyMetresInTheMedianWithinThreeMinutesAndIsPaidOnTheWay) {
    const testsupport::SilentProbe silent;  // the probe waits: the run stays on the game scene
    eng::ads::AdNetwork::instance().reset();

    std::vector<Outcome> outcomes;
    for (int seed = 1; seed <= kSeeds; ++seed) outcomes.push_back(play(seed));

    std::printf("seed  40 M after (s)  coins then  best (M)  coins in 3 min  lives lost  runs lost\n");
    for (const Outcome& o : outcomes)
        std::printf("%4d  %14s  %10s  %8d  %14d  %10d  %9d\n", o.seed,
                    o.framesTo40 < 0 ? "-" : std::to_string(o.framesTo40 / 60).c_str(),
                    o.coinsAt40 < 0 ? "-" : std::to_string(o.coinsAt40).c_str(), o.best, o.coins, o.livesLost,
                    o.runsLost);
    std::vector<int> times, bests;
    for (const Outcome& o : outcomes) {
        times.push_back(o.framesTo40 < 0 ? kFrames + 1 : o.framesTo40);
        bests.push_back(o.best);
        // Whoever reaches 40 M has earned at least 25 coins in that run.
        if (o.coinsAt40 >= 0) {
            EXPECT_GE(o.coinsAt40, 25) << "seed " << o.seed;
        }
    }
    std::sort(times.begin(), times.end());
    std::sort(bests.begin(), bests.end());
    // The median of twenty: the mean of the tenth and eleventh; both within three minutes.
    const int median = (times[kSeeds / 2 - 1] + times[kSeeds / 2]) / 2;
    std::printf("median: 40 M after %.1f s; best height %d M\n", median / 60.0, (bests[9] + bests[10]) / 2);
    EXPECT_LE(times[kSeeds / 2], kFrames) << "fewer than half the seeds reach 40 M within three minutes";
}

}  // namespace
