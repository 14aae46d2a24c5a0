#pragma once
// What the game benchmarks share: a probe address that never answers, the game scene at the start
// of a run, the same scene after the whole column has been climbed, and a finger on the steering
// buttons.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "connectivity/probe.h"
#include "level/catalogue.h"
#include "level/column.h"
#include "platform/storage/prefs.h"
#include "platform/world/components.h"
#include "platform/world/engine.h"
#include "platform/world/input.h"
#include "platform/world/object.h"
#include "platform/world/scene.h"
#include "stages/stages.h"

namespace benchsupport {

inline constexpr float kFrame = 1.0f / 60.0f;

// A local port that takes connections and never answers: the probe waits for the whole run,
// so the measured frames stay on the game scene.
inline std::string silentProbeAddress() {
    static int fd = -1;
    static int port = 0;
    if (fd < 0) {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        // Without the listener the probe fails and a benchmark would quietly time the connection
        // screen instead of the game: stop instead.
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), len) != 0 || ::listen(fd, 64) != 0 ||
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
            std::perror("bench: the silent probe server on 127.0.0.1");
            std::exit(1);
        }
        port = ntohs(a.sin_port);
    }
    return "http://127.0.0.1:" + std::to_string(port) + "/";
}

/// The game scene at the start of a run, headless, the ball settled on the floor.
inline std::unique_ptr<eng::Engine> gameEngine() {
    connectivity::setProbeAddress(silentProbeAddress());
    auto e = std::make_unique<eng::Engine>();
    e->setHeadless(true);
    e->log().setEcho(false);
    stages::registerAll(*e);
    e->openScene("oyunsahnesi");
    for (int i = 0; i < 30; ++i) e->frame(kFrame);
    return e;
}

/// Blocks the spawner has copied into the column so far.
inline int columnBlocks(const eng::Scene& s) {
    int n = 0;
    for (const auto& r : s.roots())
        if (!r->isTemplateRoot() && r->tag == "zemin" && std::fabs(r->position().z - level::kBlockDepth) < 1e-3f) ++n;
    return n;
}

/// True when something on the block would hurt or move the ball standing on it.
inline bool carriesHazard(const eng::Object& o) {
    for (const auto& c : o.children()) {
        if (!c->activeSelf()) continue;
        std::string_view t = c->tag;
        if (t == "diken" || t == "bomba" || t.rfind("altındolusandık", 0) == 0) return true;
        if (carriesHazard(*c)) return true;
    }
    return false;
}

/// The state after a complete climb: the ball is carried up the tower with its body switched off,
/// a little each frame, so the camera follows it and the spawner fills the whole column as it
/// would for a player; then the ball is put on the highest block without a hazard and left to
/// settle there. Returns the number of blocks in the column (0 when the climb went wrong).
inline int climbWholeColumn(eng::Engine& e) {
    eng::Scene& s = e.scene();
    eng::Object* ball = s.stateBall.get();
    auto* body = ball ? ball->getComponent<eng::RigidBody>() : nullptr;
    if (!body) return 0;
    body->setSimulated(false);
    const eng::Vec3 start = ball->position();
    // 0.05 a frame: blocks come 1.1 to 1.15 apart, as on a climb at a player's pace.
    for (float y = start.y; y < 500.0f && e.activeSceneName() == "oyunsahnesi"; y += 0.05f) {
        ball->setPosition({start.x, y, start.z});
        e.frame(kFrame);
    }
    const eng::Object* highest = nullptr;
    for (const auto& r : s.roots())
        if (!r->isTemplateRoot() && r->tag == "zemin" && std::fabs(r->position().z - level::kBlockDepth) < 1e-3f &&
            !carriesHazard(*r) && (!highest || r->position().y > highest->position().y))
            highest = r.get();
    if (!highest) return 0;
    const eng::Vec3 p = highest->position();
    ball->setPosition({p.x, p.y + level::kBlockHeight * 0.5f + 0.36f, start.z});
    body->setVelocity({0.0f, 0.0f});
    body->setSimulated(true);
    for (int i = 0; i < 120; ++i) e.frame(kFrame);
    if (e.activeSceneName() != "oyunsahnesi" || ball->position().y < p.y) return 0;
    return columnBlocks(s);
}

/// The centre of the named button on the screen (0, 0 when there is none).
inline eng::Vec2 buttonCentre(eng::Engine& e, const char* name) {
    const eng::Object* b = e.scene().find(name);
    if (!b) return {};
    const eng::RectF r = b->screenRect();
    return {r.centerX(), r.centerY()};
}

/// A finger holding one of the steering buttons ("Sağagit", "Solagit") through the real pointer
/// path; dir -1 left, 1 right, 0 lifts it. The buttons are looked up once, so the frames measured
/// pay only for the press and the release.
class SteeringFinger {
public:
    void hold(eng::Engine& e, int dir) {
        if (dir == dir_) return;
        if (!found_) {
            found_ = true;
            left_ = buttonCentre(e, "Solagit");
            right_ = buttonCentre(e, "Sağagit");
        }
        if (dir_ != 0) e.input().pointerUp(kFinger, at_);
        dir_ = 0;
        if (dir == 0) return;
        at_ = dir < 0 ? left_ : right_;
        e.input().pointerDown(kFinger, at_);
        dir_ = dir;
    }
    int dir() const { return dir_; }

private:
    static constexpr int64_t kFinger = 7001;
    int dir_ = 0;
    bool found_ = false;
    eng::Vec2 left_{}, right_{}, at_{};
};

}  // namespace benchsupport
