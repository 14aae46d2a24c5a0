// One frame of the game scene: logic and physics without drawing, and a drawn frame at
// 540 x 960 offscreen.

#include <benchmark/benchmark.h>

#include <string>

#include "platform/render/display.h"
#include "platform/world/engine.h"
#include "support/game_fixture.h"

namespace {

void GameFrameWithoutDrawing(benchmark::State& state) {
    auto e = benchsupport::gameEngine();
    for (auto _ : state) e->frame(1.0f / 60.0f);
    if (e->activeSceneName() != "oyunsahnesi") state.SkipWithError("left the game scene");
}
BENCHMARK(GameFrameWithoutDrawing);

void GameFrameDrawnOffscreen(benchmark::State& state) {
    auto e = benchsupport::gameEngine();
    std::string error;
    e->setDisplay(eng::Display::createOffscreen(&error));
    e->setHeadless(false);  // draw every frame
    for (auto _ : state) e->frame(1.0f / 60.0f);
    if (e->activeSceneName() != "oyunsahnesi") state.SkipWithError("left the game scene");
}
BENCHMARK(GameFrameDrawnOffscreen);

}  // namespace
