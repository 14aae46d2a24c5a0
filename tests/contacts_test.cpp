// The ball's contacts by tag: ground and the jump, spikes and bombs with the knock-aside, chests
// that pay when the ball leaves them, and the trigger pickups; by direct calls of the handlers
// and through the real physics of the game scene.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "level/catalogue.h"
#include "level/column.h"
#include "level/prefabyukle.h"
#include "platform/world/components.h"
#include "platform/world/engine.h"
#include "run/topkontrolleri.h"
#include "support/game_scene_fixture.h"

using testsupport::GameSceneTest;

namespace {

class Contacts : public GameSceneTest {
protected:
    void SetUp() override { start(); }
    void touch(eng::Object& o) {
        ctl().contactStart(eng::Contact{eng::ObjectRef(&o), o.getComponent<eng::Collider>()});
    }
    void leave(eng::Object& o) { ctl().contactEnd(eng::Contact{eng::ObjectRef(&o), o.getComponent<eng::Collider>()}); }
    void enter(eng::Object& trigger) { ctl().triggerEntry(*trigger.getComponent<eng::BoxCollider>()); }
};

// ---------------------------------------------------------------------------------------------
// The knock-aside

using KnockAside = Contacts;

TEST_F(KnockAside, FourTestsInOrderOnTheMovedPosition) {
    struct Case {
        float ball, spike;
        bool moves;
        float to = 0.0f;
    };
    const std::vector<Case> cases = {
        // Middle band: 0.72 beside the spike on the side the ball was.
        {0.5f, 0.2f, true, 0.2f + 0.72f},
        {0.5f, 0.8f, true, 0.8f - 0.72f},
        {-0.5f, -1.0f, true, -1.0f + 0.72f},
        {1.7f, 1.2f, true, 1.2f + 0.72f},  // 1.92: still in the middle band
        // Pushed out of the middle band, then back toward the middle by the outer-band test.
        {1.6f, 1.5f, true, 1.5f - 0.72f},
        {-1.6f, -1.5f, true, -1.5f + 0.72f},
        {1.7f, 1.27f, true, 1.27f - 0.72f},  // 1.99 first
        // Outer bands: toward the middle, whichever side the ball came from.
        {2.2f, 2.0f, true, 2.0f - 0.72f},
        {2.2f, 2.4f, true, 2.4f - 0.72f},
        {-2.2f, -2.0f, true, -2.0f + 0.72f},
        {-2.2f, -2.4f, true, -2.4f + 0.72f},
        // Strict bounds and equal positions move nothing.
        {1.98f, 1.5f, false},
        {-1.98f, -1.5f, false},
        {2.5f, 2.0f, false},
        {2.7f, 2.0f, false},
        {-2.5f, -2.0f, false},
        {-2.9f, -2.6f, false},
        {0.3f, 0.3f, false},
        {2.2f, 2.2f, false},
    };
    for (const char* tag : {"diken", "bomba"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(tag) + " ball " + std::to_string(c.ball) + " spike " + std::to_string(c.spike));
            ctl().başlangıçhakkı = 3;
            ctl().hız = 60.0f;
            ball().setPosition({c.ball, -5.0f, 0.25f});
            eng::Object& spike = thing(tag, c.spike, -5.3f);
            touch(spike);
            EXPECT_EQ(ctl().başlangıçhakkı, 2);
            EXPECT_EQ(t.prefs().getInt("başlangıçhakkı"), 2);
            EXPECT_EQ(text("haktexti"), "2");  // the bare count until the next frame
            EXPECT_EQ(ball().position().x, c.moves ? c.to : c.ball);
            EXPECT_EQ(ball().position().y, -5.0f);
            EXPECT_EQ(ball().position().z, 0.25f);
            EXPECT_EQ(ctl().hız, c.moves ? 0.0f : 60.0f);
            EXPECT_EQ(spike.position().x, c.spike);
            // With lives left the run-end check only records the height.
            EXPECT_FALSE(shown("ölümsonrasıekran"));
            EXPECT_EQ(t.prefs().getFloat("enyüksekskor", -99.0f), ctl().yükseltideğeri);
        }
    }
}

TEST_F(KnockAside, RealSpikeOnTheGroundCostsALifeAndMovesTheBallBesideIt) {
    place(-0.4f, kGroundY + 0.01f);  // clear of the floor's own spike
    t.frames(10);
    eng::Object& spike = solid("diken", 0.6f, kGroundY - 0.34f + 0.25f, {0.5f, 0.5f});
    // Dropped onto the spike from a little above, right of its centre.
    place(0.8f, kGroundY + 0.9f);
    for (int i = 0; i < 60 && ctl().başlangıçhakkı == 3; ++i) t.frames(1);
    EXPECT_EQ(ctl().başlangıçhakkı, 2);
    EXPECT_EQ(t.prefs().getInt("başlangıçhakkı"), 2);
    EXPECT_NEAR(ball().position().x, 0.6f + 0.72f, 1e-3f);
    EXPECT_TRUE(spike.activeInHierarchy());  // spikes stay
    t.frames(30);
    EXPECT_EQ(ctl().başlangıçhakkı, 2);  // clear of it: no second loss
    EXPECT_EQ(text("haktexti"), "x2");
}

// One touch, one life: the knock-aside leaves the ball nothing that carries it back, however fast
// it came (thrown at the speed, the steering toward it held), on the floor, on a row of column
// blocks and in the air, at a real spike or bomb of the column, from either side.
TEST_F(KnockAside, OneTouchCostsOneLifeAtAnySpeedTheSteeringReaches) {
    enum class Where { Floor, Blocks, Air };
    struct Case {
        Where where;
        const char* hazard;
        int side;  // the ball comes from the left (-1) or the right (1)
        float speed;
    };
    std::vector<Case> cases;
    for (Where w : {Where::Floor, Where::Blocks, Where::Air})
        for (const char* h : {"diken", "bomba"})
            for (int side : {-1, 1})
                for (float v : {1.0f, 3.5f, 8.0f}) cases.push_back({w, h, side, v});

    // The ledges out of the way: the floor is the floor alone.
    t.scene().destroy(*t.scene().find("başlangıççıkıntıları"));
    prefabyükle& sp = *t.scene().find("prefabyükle")->getComponent<prefabyükle>();
    const float r = ball().getComponent<eng::CircleCollider>()->radius;
    const float blockTop = 100.0f + level::kBlockHeight * 0.5f;
    for (float x : {-1.4f, 0.0f, 1.4f}) t.scene().copy(*sp.maviblok1, {x, 100.0f, level::kBlockDepth});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.hazard) + " from " + (c.side < 0 ? "the left" : "the right") + " at " +
                     std::to_string(c.speed) +
                     (c.where == Where::Floor    ? " on the floor"
                      : c.where == Where::Blocks ? " on blocks"
                                                 : " in the air"));
        // A hazard of the column, copied on its own onto the surface (or into the air).
        eng::Object& source =
            c.hazard == std::string("diken") ? *sp.dikenmaviblok1->child(1) : *sp.bombap_tblok2->child(1);
        const float surface = c.where == Where::Floor ? kGroundY - r : c.where == Where::Blocks ? blockTop : 200.0f;
        const float hazardX = c.where == Where::Floor ? -0.6f : 0.0f;
        eng::Object& hazard =
            t.scene().copy(source, {hazardX, surface + source.localPosition().y - level::kBlockHeight * 0.5f, 0.0f});
        hazard.setActive(true);
        ctl().başlangıçhakkı = 3;
        const float startX = hazardX + float(c.side) * 1.1f;
        if (c.where == Where::Air) {
            place(startX, hazard.position().y);
            body().setVelocity({-float(c.side) * c.speed, 4.0f});
            body().setAngularVelocity(0.0f);
        } else {
            place(startX, surface + r + 0.005f);
            body().setVelocity({-float(c.side) * c.speed, 0.0f});
            // Rolling: the spin that goes with the speed (degrees per second).
            body().setAngularVelocity(float(c.side) * c.speed / r * 57.29578f);
        }
        // The button toward it held all the while, as in play: after the knock it pushes nothing.
        const char* button = c.side < 0 ? "Sağagit" : "Solagit";
        t.press(button);
        int knockedAt = -1;
        for (int f = 0; f < 120; ++f) {
            t.frames(1);
            if (knockedAt < 0 && ctl().başlangıçhakkı < 3) {
                knockedAt = f;
                // Nothing left that moves it back toward what it touched.
                const float toward = (hazard.position().x - ball().position().x) * body().velocity().x;
                EXPECT_LE(toward, 0.0f) << "still moving toward it at " << body().velocity().x;
                EXPECT_EQ(body().angularVelocity(), 0.0f);
            }
        }
        t.release(button);
        EXPECT_GE(knockedAt, 0) << "never touched it";
        EXPECT_EQ(ctl().başlangıçhakkı, 2);
        t.scene().destroy(hazard);
        t.frames(1);
    }
}

TEST_F(KnockAside, LastLifeShowsTheResultScreenInTheSameContact) {
    ctl().başlangıçhakkı = 1;
    touch(thing("bomba", 0.0f, -10.0f));
    EXPECT_EQ(ctl().başlangıçhakkı, 0);
    EXPECT_TRUE(shown("ölümsonrasıekran"));
    EXPECT_FALSE(body().simulated());
}

// ---------------------------------------------------------------------------------------------
// Ground and any other solid

TEST_F(Contacts, GroundAllowsAJumpUntilAnyGroundContactEnds) {
    eng::Object& a = thing("zemin", 0.0f, -20.0f);
    eng::Object& b = thing("zemin", 1.0f, -20.0f);
    ctl().zıpla = false;
    touch(a);
    EXPECT_TRUE(ctl().zıpla);
    touch(b);
    leave(a);  // still touching b, but the permission is gone
    EXPECT_FALSE(ctl().zıpla);
    touch(a);
    EXPECT_TRUE(ctl().zıpla);
    leave(thing("sabit", 0.0f, -20.0f));  // only ground clears it
    EXPECT_TRUE(ctl().zıpla);
}

TEST_F(Contacts, EveryOtherTagOnlyRunsTheRunEndCheck) {
    for (const char* tag : {"zemin", "renkliblok", "sabit", "", "bilinmeyen", "altındolusandık3", "hak"}) {
        SCOPED_TRACE(tag);
        ctl().yükseltideğeri = 41.5f;
        ctl().başlangıçhakkı = 2;
        ctl().altınsayısı = 7;
        eng::Object& o = thing(tag, 0.5f, -10.0f);
        touch(o);
        EXPECT_EQ(t.prefs().getFloat("enyüksekskor"), 41.5f);
        EXPECT_EQ(ctl().başlangıçhakkı, 2);
        EXPECT_EQ(ctl().altınsayısı, 7);
        EXPECT_TRUE(o.activeInHierarchy());
        EXPECT_FALSE(shown("ölümsonrasıekran"));
    }
}

// ---------------------------------------------------------------------------------------------
// Chests

TEST_F(Contacts, ChestsPayWhenTheBallLeavesThemAndAreSavedAtOnce) {
    struct Case {
        const char* tag;
        int pays;
    };
    ctl().altınsayısı = 5;
    int balance = 5;
    for (Case c : {Case{"altındolusandık1", 50},
                   {"altındolusandık2", 100},
                   {"altındolusandık3", 500},
                   {"altındolusandık4", 1000}}) {
        SCOPED_TRACE(c.tag);
        eng::Object& chest = thing(c.tag, 0.0f, -10.0f);
        eng::ObjectRef ref(&chest);
        touch(chest);  // bumping into it pays nothing
        EXPECT_EQ(ctl().altınsayısı, balance);
        EXPECT_TRUE(ref);
        leave(chest);
        balance += c.pays;
        EXPECT_FALSE(ref);  // removed
        EXPECT_EQ(ctl().altınsayısı, balance);
        EXPECT_EQ(intOnDisk("altınıkaydet", -1), balance);
    }
}

TEST_F(Contacts, RealChestPaysOnlyOnceTheBallRollsOffIt) {
    // By the right wall, where nothing is overhead.
    eng::Object& chest = solid("altındolusandık2", 2.5f, kGroundY - 0.34f + 0.3f, {0.6f, 0.6f});
    eng::ObjectRef ref(&chest);
    place(2.5f, kGroundY + 0.7f);
    t.frames(30);  // sitting on it
    EXPECT_TRUE(ref);
    EXPECT_EQ(ctl().altınsayısı, 0);
    t.press("Solagit");
    for (int i = 0; i < 120 && ref; ++i) t.frames(1);
    t.release("Solagit");
    EXPECT_FALSE(ref);
    EXPECT_EQ(ctl().altınsayısı, 100);
    EXPECT_EQ(intOnDisk("altınıkaydet", -1), 100);
}

// ---------------------------------------------------------------------------------------------
// Trigger pickups

TEST_F(Contacts, CoinsAreCollectedAndSavedAtOnce) {
    struct Case {
        const char* tag;
        int worth;
    };
    int balance = 0;
    for (Case c : {Case{"altın1dolar", 1}, {"altın5dolar", 5}, {"altın10dolar", 10}, {"altın50dolar", 50}}) {
        SCOPED_TRACE(c.tag);
        eng::Object& coin = solid(c.tag, 0.0f, 200.0f, {0.4f, 0.4f}, true);
        eng::ObjectRef ref(&coin);
        enter(coin);
        balance += c.worth;
        EXPECT_FALSE(ref);
        EXPECT_EQ(ctl().altınsayısı, balance);
        EXPECT_EQ(intOnDisk("altınıkaydet", -1), balance);
    }
}

TEST_F(Contacts, ExtraLifeRaisesTheLivesButNotTheKey) {
    eng::Object& life = solid("hak", 0.0f, 200.0f, {0.4f, 0.4f}, true);
    eng::ObjectRef ref(&life);
    enter(life);
    EXPECT_FALSE(ref);
    EXPECT_EQ(ctl().başlangıçhakkı, 4);
    EXPECT_EQ(t.prefs().getInt("başlangıçhakkı"), 3);
    t.frames(1);
    EXPECT_EQ(text("haktexti"), "x4");
}

TEST_F(Contacts, BlockPickupShowsTheIndicatorOnlyWhenTheFirstArrives) {
    auto pick = [&] {
        eng::Object& block = solid("renklibloktopla", 0.0f, 200.0f, {0.4f, 0.4f}, true);
        eng::ObjectRef ref(&block);
        enter(block);
        EXPECT_FALSE(ref);
    };
    pick();
    EXPECT_EQ(ctl().blokeklemesayısı, 1);
    EXPECT_TRUE(shown("blokeklemegöstergesi"));
    // With 2 held the indicator is left as it is (hidden here), and the count becomes 3.
    ctl().blokeklemesayısı = 2;
    ctl().blokeklemegöstergesi->setActive(false);
    pick();
    EXPECT_EQ(ctl().blokeklemesayısı, 3);
    EXPECT_FALSE(shown("blokeklemegöstergesi"));
    t.frames(1);
    EXPECT_EQ(text("blokeklemetexti"), "+3");
}

TEST_F(Contacts, RealCoinUnderTheRestingBallIsTakenOnTheNextStep) {
    t.frames(20);
    const eng::Vec3 p = ball().position();
    eng::Object& coin = solid("altın10dolar", p.x, p.y, {0.4f, 0.4f}, true);
    eng::ObjectRef ref(&coin);
    t.press("Solagit");  // the ball must be awake to meet a new trigger
    t.frames(3);
    t.release("Solagit");
    EXPECT_FALSE(ref);
    EXPECT_EQ(ctl().altınsayısı, 10);
    EXPECT_EQ(intOnDisk("altınıkaydet", -1), 10);
    t.frames(1);
    EXPECT_EQ(text("altınsayısıtexti"), "10$");
}

TEST_F(Contacts, TriggersOfOtherTagsStay) {
    for (const char* tag : {"zemin", "diken", "altındolusandık1", "renkliblok", ""}) {
        eng::Object& o = solid(tag, 0.0f, 200.0f, {0.4f, 0.4f}, true);
        enter(o);
        EXPECT_TRUE(o.activeInHierarchy()) << tag;
    }
    EXPECT_EQ(ctl().altınsayısı, 0);
    EXPECT_EQ(ctl().başlangıçhakkı, 3);
    EXPECT_EQ(ctl().blokeklemesayısı, 0);
}

TEST_F(Contacts, TheBalanceStopsAtTheLargestItCanHold) {
    constexpr int32_t kMost = std::numeric_limits<int32_t>::max();
    ctl().altınsayısı = kMost - 3;
    eng::Object& coin = solid("altın5dolar", 0.0f, 200.0f, {0.4f, 0.4f}, true);
    enter(coin);
    EXPECT_EQ(ctl().altınsayısı, kMost);
    eng::Object& chest = thing("altındolusandık4", 0.0f, -10.0f);
    leave(chest);
    EXPECT_EQ(ctl().altınsayısı, kMost);
    EXPECT_EQ(intOnDisk("altınıkaydet", -1), kMost);
    t.frames(1);
    EXPECT_EQ(text("altınsayısıtexti"), "2147483647$");
}

}  // namespace
