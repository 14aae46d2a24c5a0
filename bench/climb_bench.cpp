// The worst case for memory: the game with the whole column in play (the ball carried to the
// top), left to run for ten seconds. Counter: the peak resident memory of the process, so run it
// on its own (--benchmark_filter=FullColumnMemory), as bench/run.sh does.

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include "platform/world/engine.h"
#include "support/game_fixture.h"

namespace {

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
