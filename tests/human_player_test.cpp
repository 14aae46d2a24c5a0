// The human-like test player on the game scene, over twenty seeds: how high a person gets and how
// soon, what it earns and what it loses, and how often a hit comes within a second of another. It
// reacts a quarter second late and misses its holds by up to a tenth of a second, so what it
// reaches a person can.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ads/reklam.h"
#include "connectivity/probe.h"
#include "demo/human.h"
#include "names/cues.h"
#include "platform/core/cues.h"
#include "platform/sdk/ads.h"
#include "run/topkontrolleri.h"
#include "stages/stages.h"
#include "support/local_http_server.h"
#include "support/silent_probe.h"
#include "support/test_engine.h"

namespace {

constexpr int kSeeds = 20;
constexpr int kMinutes = 3;
constexpr int kFrames = kMinutes * 60 * 60;
constexpr int kGoal = 40;  // metres
/// A hit this soon after the one before is a repeat: the ball knocked from one hazard onto
/// another, or straight back into the same one.
constexpr int kRepeatFrames = 60;

struct Outcome {
    int seed = 0;
    int framesTo40 = -1;  ///< -1: not within three minutes
    int coinsAt40 = -1;   ///< earned in the run that reached 40 M
    int best = 0;         ///< the highest height shown, metres
    int atEnd = 0;        ///< the height shown when the three minutes are up
    int coins = 0;        ///< earned in the three minutes
    int livesLost = 0;
    int runsLost = 0;
    int hits = 0;     ///< spikes and bombs touched
    int repeats = 0;  ///< hits within a second of the one before
};

int metresShown(const demo::Screen& s) {
    auto it = s.texts.find("yükselti");
    return it == s.texts.end() ? 0 : std::atoi(it->second.c_str());
}

Outcome play(int seed) {
    Outcome out;
    out.seed = seed;
    testsupport::TestEngine t({}, uint64_t(seed));
    stages::registerAll(t.engine);
    t.engine.openScene("oyunsahnesi");
    demo::HumanPlayer human(uint64_t(seed) * 7919u);
    int frame = 0, lastHit = -kRepeatFrames - 1;
    const eng::Cues::Listening hits = t.engine.cues().listen([&](const eng::Cue& cue) {
        if (cue.name != cues::hit) return;
        ++out.hits;
        if (frame - lastHit <= kRepeatFrames) ++out.repeats;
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
        out.atEnd = metres;
        if (metres >= kGoal && out.framesTo40 < 0) {
            out.framesTo40 = f + 1;
            out.coinsAt40 = coins - coinsBefore;
        }
    }
    out.coins = coins;
    out.livesLost = human.livesLost();
    out.runsLost = human.runsLost();
    return out;
}

int medianOf(std::vector<int> v) {
    std::sort(v.begin(), v.end());
    return (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

TEST(HumanPlayer, ReachesFortyMetresInTheMedianWithinThreeMinutesIsPaidOnTheWayAndRarelyHitTwice) {
    const testsupport::SilentProbe silent;  // the probe waits: the run stays on the game scene
    eng::ads::AdNetwork::instance().reset();

    std::vector<Outcome> outcomes;
    for (int seed = 1; seed <= kSeeds; ++seed) outcomes.push_back(play(seed));

    std::printf(
        "seed  40 M after (s)  coins then  best (M)  at 3 min (M)  coins in 3 min  lives lost  runs lost  hits  "
        "repeat hits\n");
    for (const Outcome& o : outcomes)
        std::printf("%4d  %14s  %10s  %8d  %12d  %14d  %10d  %9d  %4d  %11d\n", o.seed,
                    o.framesTo40 < 0 ? "-" : std::to_string(o.framesTo40 / 60).c_str(),
                    o.coinsAt40 < 0 ? "-" : std::to_string(o.coinsAt40).c_str(), o.best, o.atEnd, o.coins, o.livesLost,
                    o.runsLost, o.hits, o.repeats);
    std::vector<int> times, bests, ends, coins;
    int hits = 0, repeats = 0, lives = 0;
    for (const Outcome& o : outcomes) {
        times.push_back(o.framesTo40 < 0 ? kFrames + 1 : o.framesTo40);
        bests.push_back(o.best);
        ends.push_back(o.atEnd);
        coins.push_back(o.coins);
        hits += o.hits;
        repeats += o.repeats;
        lives += o.livesLost;
        // Whoever reaches 40 M has earned at least 25 coins in that run.
        if (o.coinsAt40 >= 0) {
            EXPECT_GE(o.coinsAt40, 25) << "seed " << o.seed;
        }
    }
    std::sort(times.begin(), times.end());
    // The median of twenty: the mean of the tenth and eleventh; both within three minutes.
    std::printf(
        "median: 40 M after %.1f s; best height %d M; height at 3 min %d M; coins in 3 min %d; lives lost "
        "%.1f a seed; %d of %d hits within a second of another\n",
        (times[kSeeds / 2 - 1] + times[kSeeds / 2]) / 2 / 60.0, medianOf(bests), medianOf(ends), medianOf(coins),
        double(lives) / kSeeds, repeats, hits);
    EXPECT_LE(times[kSeeds / 2], kFrames) << "fewer than half the seeds reach 40 M within three minutes";
    // A hit followed by another within a second: under one in ten.
    EXPECT_GT(hits, 0);
    EXPECT_LT(repeats * 10, hits) << repeats << " of " << hits << " hits came within a second of another";
}

}  // namespace
