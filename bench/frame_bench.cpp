// One frame of the game scene: logic and physics without drawing, and a drawn frame at
// 540 x 960 offscreen.

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "platform/display.h"
#include "platform/engine.h"
#include "platform/prefs.h"
#include "connectivity/probe.h"
#include "scenes/scenes.h"

namespace {

// A local port that takes connections and never answers: the probe waits for the whole run,
// so the measured frames stay on the game scene.
std::string silentProbeAddress() {
    static int fd = -1;
    static int port = 0;
    if (fd < 0) {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        ::bind(fd, reinterpret_cast<sockaddr*>(&a), len);
        ::listen(fd, 64);
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
    }
    return "http://127.0.0.1:" + std::to_string(port) + "/";
}

std::unique_ptr<eng::Engine> gameEngine() {
    connectivity::setProbeAddress(silentProbeAddress());
    auto e = std::make_unique<eng::Engine>();
    e->setHeadless(true);
    e->log().setEcho(false);
    scenes::registerAll(*e);
    e->openScene("oyunsahnesi");
    for (int i = 0; i < 30; ++i) e->frame(1.0f / 60.0f);  // settled on the floor
    return e;
}

void GameFrameWithoutDrawing(benchmark::State& state) {
    auto e = gameEngine();
    for (auto _ : state) e->frame(1.0f / 60.0f);
    if (e->activeSceneName() != "oyunsahnesi") state.SkipWithError("left the game scene");
}
BENCHMARK(GameFrameWithoutDrawing);

void GameFrameDrawnOffscreen(benchmark::State& state) {
    auto e = gameEngine();
    std::string error;
    e->setDisplay(eng::Display::createOffscreen(&error));
    e->setHeadless(false);  // draw every frame
    for (auto _ : state) e->frame(1.0f / 60.0f);
    if (e->activeSceneName() != "oyunsahnesi") state.SkipWithError("left the game scene");
}
BENCHMARK(GameFrameDrawnOffscreen);

}  // namespace
