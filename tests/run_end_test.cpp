// The end of a run: the result screen with the height recorded at the contact before the last
// loss and the best height, the restart, and saving the coins to disk.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>

#include "ads/reklam.h"
#include "platform/sdk/ads.h"
#include "platform/world/components.h"
#include "platform/world/engine.h"
#include "run/topkontrolleri.h"
#include "support/game_scene_fixture.h"
#include "support/poll.h"

using testsupport::GameSceneTest;

namespace {

class RunEnd : public GameSceneTest {
protected:
    void touch(const std::string& tag) {
        eng::Object& o = thing(tag, 0.0f, -30.0f);
        ctl().contactStart(eng::Contact{eng::ObjectRef(&o), nullptr});
    }
    bool stored(const std::string& key) { return t.prefs().toJson().contains(key); }
};

TEST_F(RunEnd, ResultScreenShowsTheRecordedHeightAndKeepsTheBest) {
    start();
    struct Case {
        float recorded;
        std::optional<float> best;
        const char* runText;
        const char* bestText;
        std::optional<float> bestAfter;
    };
    // The first row runs while no best height has ever been stored.
    for (Case c : {Case{-3.7f, std::nullopt, "-3", "0", std::nullopt},
                   {37.9f, 20.0f, "37", "37", 37.9f},
                   {20.0f, 20.0f, "20", "20", 20.0f},
                   {19.6f, 20.4f, "19", "20", 20.4f},
                   {0.4f, 0.0f, "0", "0", 0.4f},
                   {3e9f, 20.0f, "2147483647", "2147483647", 3e9f},
                   {std::numeric_limits<float>::quiet_NaN(), 20.0f, "0", "20", 20.0f}}) {
        SCOPED_TRACE(c.recorded);
        ctl().ölümsonrasıekran->setActive(false);
        body().setSimulated(true);
        t.prefs().setFloat("enyüksekskor", c.recorded);
        if (c.best) t.prefs().setFloat("eskiskor", *c.best);
        ctl().başlangıçhakkı = 0;
        ctl().yükseltideğeri = 55.25f;
        ctl().Ölmeekranı();
        EXPECT_TRUE(shown("ölümsonrasıekran"));
        EXPECT_FALSE(body().simulated());
        EXPECT_EQ(text("şimdikiskoruyaz"), c.runText);
        EXPECT_EQ(text("enyüksekskoryaz"), c.bestText);
        EXPECT_EQ(stored("eskiskor"), c.bestAfter.has_value());
        if (c.bestAfter) {
            EXPECT_EQ(t.prefs().getFloat("eskiskor"), *c.bestAfter);
        }
        // The current height is written last, on every call.
        EXPECT_EQ(t.prefs().getFloat("enyüksekskor"), 55.25f);
    }
}

TEST_F(RunEnd, WithLivesLeftOnlyTheCurrentHeightIsRecorded) {
    start();
    for (int lives : {2, 1, -1}) {
        SCOPED_TRACE(lives);
        t.prefs().setFloat("enyüksekskor", 50.0f);
        t.prefs().setFloat("eskiskor", 10.0f);
        ctl().şimdikiskoruyaz->setText("-");
        ctl().enyüksekskoryaz->setText("-");
        ctl().başlangıçhakkı = lives;
        ctl().yükseltideğeri = 12.5f;
        ctl().Ölmeekranı();
        EXPECT_FALSE(shown("ölümsonrasıekran"));
        EXPECT_TRUE(body().simulated());
        EXPECT_EQ(text("şimdikiskoruyaz"), "-");
        EXPECT_EQ(text("enyüksekskoryaz"), "-");
        EXPECT_EQ(t.prefs().getFloat("eskiskor"), 10.0f);
        EXPECT_EQ(t.prefs().getFloat("enyüksekskor"), 12.5f);
    }
}

TEST_F(RunEnd, EachLossShowsTheHeightOfTheContactBeforeItAlsoAfterARevive) {
    start();
    ctl().başlangıçhakkı = 1;
    ctl().yükseltideğeri = 10.5f;
    touch("zemin");
    ctl().yükseltideğeri = 15.5f;
    touch("bomba");
    EXPECT_TRUE(shown("ölümsonrasıekran"));
    EXPECT_EQ(text("şimdikiskoruyaz"), "10");
    EXPECT_EQ(text("enyüksekskoryaz"), "10");
    EXPECT_EQ(t.prefs().getFloat("eskiskor"), 10.5f);
    EXPECT_EQ(t.prefs().getFloat("enyüksekskor"), 15.5f);

    ctl().ödül();
    EXPECT_FALSE(shown("ölümsonrasıekran"));
    ctl().yükseltideğeri = 30.5f;
    touch("sabit");
    ctl().yükseltideğeri = 40.5f;
    touch("diken");
    EXPECT_TRUE(shown("ölümsonrasıekran"));
    EXPECT_EQ(text("şimdikiskoruyaz"), "30");
    EXPECT_EQ(text("enyüksekskoryaz"), "30");
    EXPECT_EQ(t.prefs().getFloat("eskiskor"), 30.5f);
    // The revive disabled both watch-advert buttons; the loss leaves them so.
    EXPECT_FALSE(t.button("reklamizlesimgebutonu")->interactable);
    EXPECT_FALSE(t.button("reklamizleyazıbutonu")->interactable);
}

TEST_F(RunEnd, RealLossOnTheGroundStopsTheBallAndRecordsTheStartHeight) {
    start();
    t.frames(10);
    ctl().başlangıçhakkı = 1;
    solid("bomba", 1.9f, kGroundY - 0.34f + 0.2f, {0.4f, 0.4f});
    place(2.3f, kGroundY + 0.9f);
    for (int i = 0; i < 60 && !shown("ölümsonrasıekran"); ++i) t.frames(1);
    EXPECT_TRUE(shown("ölümsonrasıekran"));
    EXPECT_EQ(ctl().başlangıçhakkı, 0);
    EXPECT_EQ(text("şimdikiskoruyaz"), "0");  // the ground contact before: 0 metres
    const eng::Vec3 stop = ball().position();
    t.frames(30);
    EXPECT_FALSE(body().simulated());
    EXPECT_EQ(ball().position().y, stop.y);  // stopped in the air
    EXPECT_EQ(text("haktexti"), "x0");       // the display goes on
}

TEST_F(RunEnd, RestartWhilePausedReloadsAFreshRunAtTimeScaleOne) {
    start();
    ctl().altınsayısı = 33;
    ctl().Oyunukaydet();
    ctl().başlangıçhakkı = 0;
    ctl().Ölmeekranı();
    ASSERT_TRUE(testsupport::pollUntil([&] { return server.requestsSeen() >= 1; }));
    t.engine.setTimeScale(0.0f);
    const size_t loads = t.engine.scenesLoaded();
    ctl().blokeklemesayısı = 9;  // marks this run's controller

    t.click("Yenidenbaşlatbutonu");
    EXPECT_EQ(t.engine.timeScale(), 1.0f);
    EXPECT_EQ(ctl().blokeklemesayısı, 9);  // the load waits for the end of the frame
    t.frames(1);
    EXPECT_EQ(t.engine.scenesLoaded(), loads + 1);
    EXPECT_EQ(t.engine.activeBuildIndex(), 1);
    t.frames(1);
    EXPECT_EQ(ctl().blokeklemesayısı, 0);
    EXPECT_EQ(ctl().başlangıçhakkı, 3);
    EXPECT_EQ(ctl().altınsayısı, 33);
    EXPECT_FALSE(shown("ölümsonrasıekran"));
    EXPECT_TRUE(body().simulated());
    EXPECT_EQ(t.engine.timeScale(), 1.0f);
    // The probes of the first run and of the new run; the restart's own is cancelled with the
    // scene it started in, mostly before it gets to the server.
    EXPECT_TRUE(testsupport::pollUntil([&] { return server.requestsSeen() >= 2; }));
}

TEST_F(RunEnd, RestartShowsTheFullScreenAdvertWhenLoadedAndReloadsEitherWay) {
    using eng::ads::AdNetwork;
    using eng::ads::Fill;
    AdNetwork& net = AdNetwork::instance();
    beforeBuild = [](eng::Scene& s) { s.create("reklam").add<reklam>(); };
    struct Case {
        Fill fill;
        bool shows;
    };
    for (Case c : {Case{Fill::NoFill, false}, Case{Fill::Fill, true}}) {
        SCOPED_TRACE(int(c.fill));
        net.reset();
        reklam::reklamsınıfı.reset();
        net.setFill(c.fill);
        net.attach(t.engine);
        start();
        t.frames(120);  // long enough for a load to be answered
        const size_t loads = t.engine.scenesLoaded();
        auto logged = [&] {
            const auto& lines = t.engine.log().lines();
            return std::count(lines.begin(), lines.end(), "Tam ekran reklam yüklenemedi");
        };
        const auto before = logged();
        ctl().Yenidenbaşlatbutonu();
        t.frames(1);
        EXPECT_EQ(net.isShowingFullScreen(), c.shows);
        EXPECT_EQ(logged(), before + (c.shows ? 0 : 1));
        EXPECT_EQ(t.engine.scenesLoaded(), loads + 1);
        net.detach();
    }
    net.reset();
}

TEST_F(RunEnd, SavingCoinsFlushesToDiskEvenAZeroBalance) {
    start();
    // Start-up writes keys but flushes nothing: the only flush is the coin save.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(dir) / "prefs.json"));
    ctl().altınsayısı = 0;
    ctl().Oyunukaydet();
    EXPECT_EQ(intOnDisk("altınıkaydet", -1), 0);
    EXPECT_EQ(intOnDisk("başlangıçhakkı", -1), 3);  // the whole store goes with it
    ctl().altınsayısı = 250;
    ctl().Oyunukaydet();
    EXPECT_EQ(intOnDisk("altınıkaydet", -1), 250);
}

}  // namespace

namespace {

// A revive gives a real life: the run ended with the ball on the floor's spike (dropped onto its
// middle, where the knock-aside moves nothing); while the video covers the screen the game stands
// still; once it closes the ball is back at rest with one life, the spike it still touches takes
// nothing, and it rolls again at a press.
TEST_F(RunEnd, ARevivedRunEndedOnTheSpikeKeepsItsLife) {
    using eng::ads::AdNetwork;
    AdNetwork& net = AdNetwork::instance();
    net.reset();
    net.attach(t.engine);
    start();
    t.frames(70);  // the rewarded video has loaded
    ctl().başlangıçhakkı = 1;
    eng::Object& spike = *t.scene().find("diken");
    place(spike.position().x, kGroundY + 1.2f);
    body().setVelocity({0.0f, 0.0f});
    body().setAngularVelocity(0.0f);
    for (int f = 0; f < 60 && !shown("ölümsonrasıekran"); ++f) t.frames(1);
    ASSERT_TRUE(shown("ölümsonrasıekran"));
    ASSERT_EQ(ball().position().x, spike.position().x);  // still on it
    body().setAngularVelocity(300.0f);                   // spin left over from the run, as a roll would leave

    t.click("reklamizleyazıbutonu");
    ASSERT_TRUE(net.isShowingVideo());
    const eng::Vec3 stoodAt = ball().position();
    const size_t steps = t.scene().physics().stepCount();
    t.frames(400);  // past the reward: the game stands still behind the video
    EXPECT_EQ(t.scene().physics().stepCount(), steps);
    EXPECT_TRUE(shown("ölümsonrasıekran"));
    EXPECT_EQ(ctl().başlangıçhakkı, 0);
    ASSERT_TRUE(net.closeShown());

    t.frames(1);
    EXPECT_FALSE(shown("ölümsonrasıekran"));
    EXPECT_TRUE(body().simulated());
    EXPECT_EQ(body().velocity().x, 0.0f);
    EXPECT_EQ(body().angularVelocity(), 0.0f);
    t.frames(300);
    EXPECT_EQ(ctl().başlangıçhakkı, 1);
    EXPECT_EQ(text("haktexti"), "x1");
    EXPECT_FALSE(shown("ölümsonrasıekran"));
    EXPECT_NEAR(ball().position().x, stoodAt.x, 0.01f);
    t.press("Solagit");
    t.frames(10);
    t.release("Solagit");
    EXPECT_LT(ball().position().x, stoodAt.x - 0.2f) << "the ball does not move";
    net.detach();
    net.reset();
}

}  // namespace
