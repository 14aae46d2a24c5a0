// What a run shows of itself: the result screen gives the highest point the run reached and the
// coins it earned beside its height and the best, the menu the highest climb beside the best,
// each kept in keys of their own while the thirteen keep their meanings.

#include <gtest/gtest.h>

#include <string>

#include "ads/reklam.h"
#include "names/tags.h"
#include "run/topkontrolleri.h"
#include "save/keys.h"
#include "stages/stages.h"
#include "support/game_scene_fixture.h"
#include "support/silent_probe.h"
#include "support/test_engine.h"

using testsupport::GameSceneTest;

namespace {

class ClimbRecords : public GameSceneTest {
protected:
    /// The ball carried to a height in metres and left there for a few frames.
    void climbTo(float metres) {
        body().setSimulated(false);
        place(0.0f, metres - Topkontrolleri::kHeightOffset);
        t.frames(3);
        body().setSimulated(true);
    }
    /// The ball's handlers meet a pickup (a trigger), a chest or a hazard (solid), well away from it.
    void meet(const std::string& tag) {
        const bool pickup = tags::worth(tag, tags::coins) > 0;
        touch(solid(tag, ball().position().x, ball().position().y - 30.0f, {0.2f, 0.2f}, pickup));
    }
    float stored(const char* key) { return t.prefs().getFloat(key); }
};

TEST_F(ClimbRecords, TheResultScreenShowsTheRunsHighestPointAndCoinsBesideItsHeightAndTheBest) {
    t.prefs().setInt(keys::altınıkaydet, 120);
    t.prefs().setFloat(keys::eskiskor, 31.5f);
    start();
    EXPECT_NEAR(stored(keys::koşutepesi), 0.0f, 0.01f);
    EXPECT_EQ(t.prefs().getInt(keys::koşualtını, -1), 0);

    climbTo(54.6f);
    meet(tags::altın5dolar);
    meet(tags::altın50dolar);
    meet(tags::altındolusandık2);  // a chest pays as the ball leaves it: 100
    climbTo(32.2f);                // and falls back, landing there
    meet(tags::zemin);
    t.frames(1);
    EXPECT_NEAR(stored(keys::koşutepesi), 54.6f, 0.05f);
    EXPECT_NEAR(stored(keys::enyüksektırmanış), 54.6f, 0.05f);
    EXPECT_EQ(t.prefs().getInt(keys::koşualtını), 155);
    EXPECT_EQ(t.prefs().getInt(keys::altınıkaydet), 275);  // the balance, as before

    // The last life goes on a spike at 32 M: the height (recorded at the landing) and the best
    // are the game's as ever.
    ctl().başlangıçhakkı = 1;
    meet(tags::diken);
    t.frames(1);
    ASSERT_TRUE(shown("ölümsonrasıekran"));
    EXPECT_EQ(text("şimdikiskoruyaz"), "32");
    EXPECT_EQ(text("enyüksekskoryaz"), "32");
    EXPECT_NEAR(stored(keys::eskiskor), 32.2f, 0.05f);
    EXPECT_EQ(text("koşutepesiyaz"), "54");
    EXPECT_EQ(text("koşualtınıyaz"), "155$");
}

TEST_F(ClimbRecords, ARevivedRunKeepsItsRecordsAndANewRunStartsThemAfreshButNotTheHighestClimb) {
    start();
    climbTo(40.3f);
    meet(tags::altın10dolar);
    ctl().başlangıçhakkı = 1;
    meet(tags::bomba);
    t.frames(1);
    ASSERT_TRUE(shown("ölümsonrasıekran"));
    EXPECT_EQ(text("koşutepesiyaz"), "40");
    EXPECT_EQ(text("koşualtınıyaz"), "10$");

    // The video watched: the run goes on, and so do its records.
    ctl().ödül();
    t.frames(2);
    climbTo(45.8f);
    meet(tags::altın5dolar);
    ctl().başlangıçhakkı = 1;
    meet(tags::diken);
    t.frames(1);
    EXPECT_EQ(text("koşutepesiyaz"), "45");
    EXPECT_EQ(text("koşualtınıyaz"), "15$");

    // Play again: a new run from the floor, no coins earned yet; the highest climb stays.
    t.click("Yenidenbaşlatbutonu");
    t.frames(3);
    ASSERT_FALSE(shown("ölümsonrasıekran"));
    EXPECT_LT(stored(keys::koşutepesi), 1.0f);
    EXPECT_EQ(t.prefs().getInt(keys::koşualtını, -1), 0);
    EXPECT_NEAR(stored(keys::enyüksektırmanış), 45.8f, 0.05f);
    climbTo(12.0f);
    EXPECT_NEAR(stored(keys::koşutepesi), 12.0f, 0.05f);
    EXPECT_NEAR(stored(keys::enyüksektırmanış), 45.8f, 0.05f);
}

TEST(ClimbRecordsOnTheMenu, TheMenuShowsTheHighestClimbBesideTheBest) {
    const testsupport::SilentProbe silent;  // the probe waits: the menu stays
    struct Case {
        float climb;  // < 0: never stored
        float best;   // < 0: never stored
        const char* shown;
        const char* bestShown;
    };
    // A save from before the climbs were recorded has a best height and no highest climb.
    for (Case c : {Case{-1.0f, -1.0f, "0", "0"},
                   {54.9f, 31.9f, "54", "31"},
                   {511.2f, 31.9f, "511", "31"},
                   {-1.0f, 187.4f, "187", "187"}}) {
        SCOPED_TRACE(c.shown);
        testsupport::TestEngine t;
        if (c.climb >= 0.0f) t.prefs().setFloat(keys::enyüksektırmanış, c.climb);
        if (c.best >= 0.0f) t.prefs().setFloat(keys::eskiskor, c.best);
        reklam::reklamsınıfı.reset();
        stages::registerAll(t.engine);
        t.engine.openScene("anamenü");
        t.frames(1);
        auto text = [&](const char* name) { return t.scene().find(name)->getComponent<eng::Text>()->text; };
        EXPECT_EQ(text("enyüksektırmanışyazmenüye"), c.shown);
        EXPECT_EQ(text("enyüksekskoryazmenüye"), c.bestShown);
        reklam::reklamsınıfı.reset();
    }
}

}  // namespace
