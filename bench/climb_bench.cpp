// A headless climb played by the demo player, the way the program runs it with --autoplay: from
// the menu, the player ticking before each frame, the simulated advert network attached. Counters:
// frames per second of wall time, the best height shown, the runs lost and the peak resident
// memory of the process. bench/run.sh uses it when the program itself cannot autoplay yet; run it
// on its own (--benchmark_filter=ClimbAutoplay) so that the peak memory is the climb's.
// TOPKULE_CLIMB_FRAMES and TOPKULE_CLIMB_SEED change the run.

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "demo/player.h"
#include "platform/ads.h"
#include "platform/engine.h"
#include "platform/prefs.h"
#include "support/game_fixture.h"

namespace {

long envNumber(const char* name, long fallback) {
    const char* v = std::getenv(name);
    if (!v || !*v) return fallback;
    char* end = nullptr;
    const long n = std::strtol(v, &end, 10);
    return *end == '\0' && n > 0 ? n : fallback;
}

// The ball's y at 0 metres.
constexpr float kGroundY = -17.146f;

void ClimbAutoplay(benchmark::State& state) {
    const long frames = envNumber("TOPKULE_CLIMB_FRAMES", 60000);
    const long seed = envNumber("TOPKULE_CLIMB_SEED", 7);
    connectivity::setProbeAddress(benchsupport::silentProbeAddress());
    for (auto _ : state) {
        eng::Engine e;  // preferences in memory: nothing of the climb is left on disk
        e.setHeadless(true);
        e.log().setEcho(false);
        e.random().reseed(uint64_t(seed));
        auto& ads = eng::ads::AdNetwork::instance();
        ads.attach(e);
        scenes::registerAll(e);
        e.openScene(0);
        demo::Player player;
        float best = kGroundY;
        const auto t0 = std::chrono::steady_clock::now();
        for (long i = 0; i < frames; ++i) {
            player.tick(e);
            e.frame(benchsupport::kFrame);
            if (e.hasScene())
                if (const eng::Object* ball = e.scene().stateBall.get()) best = std::max(best, ball->position().y);
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        ads.detach();
        state.SetIterationTime(seconds);
        state.counters["frames"] = double(frames);
        state.counters["fps"] = double(frames) / seconds;
        state.counters["best height"] = best - kGroundY;
        state.counters["runs lost"] = player.runsLost();
    }
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    state.counters["peak KiB"] = double(ru.ru_maxrss);
}
BENCHMARK(ClimbAutoplay)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

namespace {

// The worst case for memory while the demo player cannot climb the whole column yet: the game
// with the column full (the ball carried to the top), left to run for ten seconds. Run it on its
// own, like ClimbAutoplay.
void FullColumnMemory(benchmark::State& state) {
    for (auto _ : state) {
        auto e = benchsupport::gameEngine();
        const int blocks = benchsupport::climbWholeColumn(*e);
        if (blocks == 0) {
            state.SkipWithError("the climb did not reach the top");
            return;
        }
        for (int i = 0; i < 600; ++i) e->frame(benchsupport::kFrame);
        state.counters["blocks"] = blocks;
        state.counters["objects"] = double(e->scene().objectCount());
    }
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    state.counters["peak KiB"] = double(ru.ru_maxrss);
}
BENCHMARK(FullColumnMemory)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
