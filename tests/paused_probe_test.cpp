// A run left for the connection check screen while paused: the screens after it must not open
// frozen.

#include <gtest/gtest.h>

#include "platform/world/engine.h"
#include "support/game_scene_fixture.h"
#include "support/poll.h"

namespace {

class PausedRunGoesOffline : public testsupport::GameSceneTest {};

TEST_F(PausedRunGoesOffline, TheCheckScreenOpensAtTimeScaleOne) {
    // The probe's answer waits until the run is paused, then comes back empty: offline.
    testsupport::Reply empty;
    empty.status = 204;
    empty.held = true;
    server.route("/", empty);
    t.engine.registerScene({"girişinternetkontrolü", 3, [](eng::Scene& s) { s.create("kontrol"); }});
    start();
    t.click("Oyunudurdurvedeametbutonu");
    t.frames(1);
    ASSERT_EQ(t.engine.timeScale(), 0.0f);
    server.release();
    bool left = testsupport::pollUntil([&] {
        t.frames(1);
        return t.engine.activeSceneName() == "girişinternetkontrolü";
    });
    ASSERT_TRUE(left);
    EXPECT_EQ(t.engine.timeScale(), 1.0f);
}

}  // namespace
