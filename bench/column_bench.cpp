// The column: the spawner's pass on its own, and whether the demo player climbs the whole tower.
//   ColumnSpawnerPass:   one pass of the spawner (sixteen band tests and 47 resets) above the
//                        bands, where it makes nothing, the column full below it;
//   ColumnSpawnerCopy:   a pass that makes a block, the copy of a template with its parts;
//   ColumnClimbSeeds:    headless climbs of the game scene by the demo player, one per seed
//                        (TOPKULE_COLUMN_SEEDS, default 20, from seed 1), each until the camera
//                        reaches height 486 or twenty minutes of play have passed; counters: the
//                        climbs that reached 486, the wall time and game frames of each on
//                        average, and the frames per second of wall time over them all; the
//                        label names the seeds that did not reach it. bench/run.sh wants at least
//                        18 of 20 at the top and 100,000 frames a second.
// The frame of the game scene with the whole column against the start of a run is
// LimitColumnFrame in limits_bench.cpp.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "demo/player.h"
#include "level/column.h"
#include "level/prefabyukle.h"
#include "platform/storage/prefs.h"
#include "platform/world/components.h"
#include "platform/world/engine.h"
#include "support/game_fixture.h"

namespace {

using benchsupport::kFrame;

long envNumber(const char* name, long fallback) {
    const char* v = std::getenv(name);
    if (!v || !*v) return fallback;
    char* end = nullptr;
    const long n = std::strtol(v, &end, 10);
    return *end == '\0' && n > 0 ? n : fallback;
}

/// A scene holding a camera and the column only; the camera is moved by hand.
struct ColumnOnly {
    eng::Engine engine;
    eng::Object* camera = nullptr;
    prefabyükle* spawner = nullptr;

    ColumnOnly() {
        engine.setHeadless(true);
        engine.log().setEcho(false);
        engine.registerScene({"sütun", 1, [this](eng::Scene& s) {
                                  camera = &s.create("kamera");
                                  camera->add<eng::Camera>();
                                  camera->setLocalPosition({0.0f, -14.5f, 0.0f});
                                  spawner = &level::buildColumn(s).spawner;
                              }});
        engine.openScene("sütun");
        engine.frame(kFrame);
    }
    void climbTo(float top) {
        for (float h = 6.0f; h <= top; h += 1.15f) {
            camera->setPosition({0.0f, h, 0.0f});
            engine.frame(kFrame);
        }
    }
};

void ColumnSpawnerPass(benchmark::State& state) {
    ColumnOnly c;
    c.climbTo(486.0f);
    c.camera->setPosition({0.0f, 490.0f, 0.0f});
    for (auto _ : state) c.spawner->frameUpdate();
    state.counters["blocks"] = double(c.engine.scene().roots().size());
}
BENCHMARK(ColumnSpawnerPass);

void ColumnSpawnerCopy(benchmark::State& state) {
    ColumnOnly c;
    float h = 6.0f;
    for (auto _ : state) {
        c.camera->setPosition({0.0f, h, 0.0f});
        c.spawner->frameUpdate();
        h += 1.15f;
        if (h > 486.0f) {
            state.PauseTiming();
            c.engine.openScene("sütun");  // a fresh column
            c.engine.frame(kFrame);
            h = 6.0f;
            state.ResumeTiming();
        }
    }
}
BENCHMARK(ColumnSpawnerCopy);

void ColumnClimbSeeds(benchmark::State& state) {
    const long seeds = envNumber("TOPKULE_COLUMN_SEEDS", 20);
    constexpr long kMaxFrames = 60L * 60 * 20;  // twenty minutes of play each
    connectivity::setProbeAddress(benchsupport::silentProbeAddress());
    for (auto _ : state) {
        int reached = 0;
        double seconds = 0.0, frames = 0.0;
        std::string missed;
        for (long seed = 1; seed <= seeds; ++seed) {
            eng::Engine e;
            e.setHeadless(true);
            e.log().setEcho(false);
            e.random().reseed(uint64_t(seed));
            stages::registerAll(e);
            e.openScene("oyunsahnesi");
            demo::Player player;
            const auto t0 = std::chrono::steady_clock::now();
            long f = 0;
            bool top = false;
            for (; f < kMaxFrames && !top; ++f) {
                player.tick(e);
                e.frame(kFrame);
                top = e.hasScene() && e.scene().mainCamera() && e.scene().mainCamera()->object().position().y >= 486.0f;
            }
            seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            frames += double(f);
            reached += top ? 1 : 0;
            if (!top) missed += " " + std::to_string(seed);
        }
        state.SetIterationTime(seconds);
        state.counters["seeds"] = double(seeds);
        state.counters["reached 486"] = reached;
        state.counters["s per climb"] = seconds / double(seeds);
        state.counters["frames per climb"] = frames / double(seeds);
        state.counters["fps"] = frames / seconds;
        state.SetLabel(missed.empty() ? "all at the top" : "missed:" + missed);
    }
}
BENCHMARK(ColumnClimbSeeds)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
