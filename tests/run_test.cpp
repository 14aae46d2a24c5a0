// The ball controller in the game scene: start-up, the heads-up display, the skin, steering and
// the jump; the camera that follows the ball; and whether the tuned ball can climb the start.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "level/catalogue.h"
#include "level/column.h"
#include "level/prefabyukle.h"
#include "platform/world/components.h"
#include "platform/world/engine.h"
#include "platform/world/widgets.h"
#include "run/kamerakontrolleri.h"
#include "run/topkontrolleri.h"
#include "stages/skins.h"
#include "support/game_scene_fixture.h"
#include "support/poll.h"

using testsupport::GameSceneTest;
using testsupport::TestEngine;

namespace {

// ---------------------------------------------------------------------------------------------
// Start-up

using BallStartUp = GameSceneTest;

TEST_F(BallStartUp, WritesThreeLivesAndStartHeightLoadsCoinsAndHidesScreens) {
    t.prefs().setInt("başlangıçhakkı", 0);  // left over from a lost run
    t.prefs().setFloat("enyüksekskor", 55.5f);
    t.prefs().setInt("altınıkaydet", 120);
    start();
    EXPECT_EQ(t.prefs().getInt("başlangıçhakkı"), 3);
    EXPECT_EQ(t.prefs().getFloat("enyüksekskor", -1.0f), 0.0f);  // the scene's starting height
    EXPECT_EQ(ctl().altınsayısı, 120);
    EXPECT_EQ(ctl().başlangıçhakkı, 3);
    EXPECT_EQ(ctl().Top.get(), &body());
    EXPECT_FALSE(shown("ölümsonrasıekran"));
    EXPECT_FALSE(shown("blokeklemegöstergesi"));
    EXPECT_NE(TopkontrolleriInspector::ödüllüreklam(ctl()), nullptr);
    EXPECT_EQ(TopkontrolleriInspector::url(ctl()), server.url("/"));
    // The probe really went out.
    EXPECT_TRUE(testsupport::pollUntil([&] { return server.requestsSeen() >= 1; }));
}

TEST_F(BallStartUp, AbsentBalanceTakesTheSceneValue) {
    t.open("küçüksahne", 1, [](eng::Scene& s) {
        eng::Object& b = s.create("top");
        b.add<eng::RigidBody>();
        b.add<eng::CircleCollider>();
        b.add<Topkontrolleri>().kaydedilenaltınsayısı = 25;
    });
    t.frames(1);
    EXPECT_EQ(t.scene().find("top")->getComponent<Topkontrolleri>()->altınsayısı, 25);
}

// ---------------------------------------------------------------------------------------------
// The heads-up display

using BallDisplay = GameSceneTest;

TEST_F(BallDisplay, HeightTruncatesTowardZero) {
    start();
    struct Case {
        float metres;
        const char* shown;
    };
    for (Case c : {Case{12.9f, "12M"}, {-0.6f, "0M"}, {-1.2f, "-1M"}, {0.0f, "0M"}, {37.99f, "37M"}}) {
        body().setSimulated(false);
        ball().setPosition({0.0f, c.metres - 17.146f, 0.0f});
        t.frames(1);
        EXPECT_EQ(text("yükselti"), c.shown) << c.metres;
        EXPECT_NEAR(ctl().yükseltideğeri, c.metres, 1e-4f);
    }
}

TEST_F(BallDisplay, LivesCoinsAndBlockCount) {
    start();
    EXPECT_EQ(text("haktexti"), "x3");
    ctl().altınsayısı = 120;
    ctl().blokeklemesayısı = 2;
    t.frames(1);
    EXPECT_EQ(text("altınsayısıtexti"), "120$");
    EXPECT_EQ(text("blokeklemetexti"), "+2");
    // At 1 (and 0) the count text is left as it was: spending a block clears it.
    ctl().blokeklemetexti->setText("kalan");
    ctl().blokeklemesayısı = 1;
    t.frames(1);
    EXPECT_EQ(text("blokeklemetexti"), "kalan");
    ctl().blokeklemesayısı = 0;
    t.frames(1);
    EXPECT_EQ(text("blokeklemetexti"), "kalan");
    ctl().başlangıçhakkı = 7;
    t.frames(1);
    EXPECT_EQ(text("haktexti"), "x7");
}

TEST_F(BallDisplay, SkinFollowsTheKeyEveryFrameAndOnlyForOneToSix) {
    start();
    auto* r = ball().getComponent<eng::SpriteRenderer>();
    struct Case {
        int key;
        int picture;
    };
    // 7 and -1 leave whatever the ball shows; 0 keeps the scene's picture too.
    for (Case c : {Case{0, 0}, {3, 3}, {6, 6}, {7, 6}, {1, 1}, {-1, 1}, {0, 1}}) {
        t.prefs().setInt("topdeğişti", c.key);
        t.frames(1);
        EXPECT_EQ(r->sprite, skins::picture(c.picture)) << c.key;
        EXPECT_EQ(TopkontrolleriInspector::topdeğişti(ctl()), c.key);
    }
    // Assigned again every frame, not only when the key changes.
    t.prefs().setInt("topdeğişti", 4);
    t.frames(1);
    r->sprite = skins::picture(0);
    t.frames(1);
    EXPECT_EQ(r->sprite, skins::picture(4));
}

TEST_F(BallDisplay, OutsideBuildIndexOneOnlyTheSkinKeyIsRead) {
    t.engine.registerScene({"başkasahne", 4, stages::buildGame});
    t.engine.openScene("başkasahne");
    t.frames(1);
    t.prefs().setInt("topdeğişti", 2);
    ctl().altınsayısı = 99;
    place(0.0f, 0.0f);
    t.frames(2);
    EXPECT_EQ(TopkontrolleriInspector::topdeğişti(ctl()), 2);
    EXPECT_EQ(ball().getComponent<eng::SpriteRenderer>()->sprite, skins::picture(0));
    EXPECT_EQ(text("yükselti"), "");
    EXPECT_EQ(text("haktexti"), "");
    EXPECT_EQ(text("altınsayısıtexti"), "");
    EXPECT_EQ(ctl().yükseltideğeri, 0.0f);
}

// ---------------------------------------------------------------------------------------------
// Steering and the jump, measured exactly: a weightless ball of mass 1 with no drag, so every
// step's force shows undiluted in the velocity.

class BallForces : public GameSceneTest {
protected:
    void SetUp() override {
        t.open("boşluk", 1, [this](eng::Scene& s) {
            s.physics().setGravity({0.0f, 0.0f});
            eng::Object& b = s.create("top");
            auto& c = b.add<eng::CircleCollider>();
            c.radius = 0.5f;
            c.density = 1.0f / (3.14159265f * 0.25f);
            rb = &b.add<eng::RigidBody>();
            rb->mass = 1.0f;
            kontrol = &b.add<Topkontrolleri>();
            kontrol->zıplamahızı = 30.0f;
        });
        t.frames(1);
    }
    eng::Vec2 v() const { return rb->velocity(); }
    static constexpr float kStep = 1.0f / 60.0f;
    eng::RigidBody* rb = nullptr;
    Topkontrolleri* kontrol = nullptr;
};

TEST_F(BallForces, HeldButtonsPushSixtyTimesTheStepEveryStepAndBothCancel) {
    struct Case {
        bool left, right;
        float perStep;  // change of velocity per step
    };
    for (Case c : {Case{false, true, 60.0f * kStep * kStep},
                   {true, false, -60.0f * kStep * kStep},
                   {true, true, 0.0f},
                   {false, false, 0.0f}}) {
        rb->setVelocity({0.0f, 0.0f});
        if (c.left) kontrol->Solagit();
        if (c.right) kontrol->Sağagit();
        t.frames(10);
        EXPECT_NEAR(v().x, 10.0f * c.perStep, 1e-5f) << c.left << c.right;
        EXPECT_EQ(v().x == 0.0f, c.perStep == 0.0f);
        EXPECT_EQ(v().y, 0.0f);
        kontrol->Solagitme();
        kontrol->Sağagitme();
    }
    // Released: no more force.
    rb->setVelocity({0.0f, 0.0f});
    t.frames(5);
    EXPECT_EQ(v().x, 0.0f);
    EXPECT_FALSE(TopkontrolleriInspector::sağaktif(*kontrol));
    EXPECT_FALSE(TopkontrolleriInspector::solaktif(*kontrol));
}

TEST_F(BallForces, JumpActsOnceForOneStepOnlyWhileAllowed) {
    kontrol->Zıplaa();  // not allowed yet
    t.frames(3);
    EXPECT_EQ(v().y, 0.0f);

    kontrol->zıpla = true;
    kontrol->Zıplaa();
    kontrol->Zıplaa();  // the second press finds the permission gone
    EXPECT_FALSE(kontrol->zıpla);
    t.frames(3);
    EXPECT_NEAR(v().y, 30.0f * kStep, 1e-5f);
}

TEST_F(BallForces, HazardWhileHeldStopsTheForceUntilPressedAgain) {
    kontrol->Sağagit();
    eng::Object& spike = t.scene().create("diken");
    spike.tag = "diken";
    spike.setLocalPosition({-0.3f, 0.0f, 0.0f});
    kontrol->contactStart(eng::Contact{eng::ObjectRef(&spike), nullptr});
    EXPECT_EQ(kontrol->hız, 0.0f);
    EXPECT_TRUE(TopkontrolleriInspector::sağaktif(*kontrol));  // still held
    rb->setVelocity({0.0f, 0.0f});
    t.frames(10);
    EXPECT_EQ(v().x, 0.0f);
    kontrol->Sağagitme();
    kontrol->Sağagit();
    t.frames(10);
    EXPECT_NEAR(v().x, 10.0f * 60.0f * kStep * kStep, 1e-5f);
}

// ---------------------------------------------------------------------------------------------
// The controls of the game scene, through the real pointer path and the keys.

using BallControls = GameSceneTest;

TEST_F(BallControls, GroundAllowsOneJumpAndLandingAllowsTheNext) {
    start();
    // The starting ledges taken away, so that the ball comes down where it left.
    t.scene().destroy(*t.scene().find("başlangıççıkıntıları"));
    place(0.2f, kGroundY + 0.01f);  // clear of the floor's spike
    t.frames(20);
    ASSERT_TRUE(ctl().zıpla);
    const float y0 = ball().position().y;
    t.press("Zıplaa");
    t.release("Zıplaa");
    t.press("Zıplaa");  // in the same frame, and again in the air below
    t.release("Zıplaa");
    EXPECT_FALSE(ctl().zıpla);
    t.frames(1);
    const float vUp = body().velocity().y;
    EXPECT_GT(vUp, 5.0f);
    t.frames(5);
    t.click("Zıplaa");
    t.frames(1);
    EXPECT_LT(body().velocity().y, vUp);  // only gravity and drag since the take-off
    // Rises well over a block's spacing, lands, and may jump again.
    float top = y0;
    for (int i = 0; i < 120 && !ctl().zıpla; ++i) {
        t.frames(1);
        top = std::max(top, ball().position().y);
    }
    EXPECT_GT(top - y0, 2.2f);
    EXPECT_TRUE(ctl().zıpla);
    EXPECT_NEAR(ball().position().y, y0, 0.05f);
}

TEST_F(BallControls, ButtonsAndKeysDriveTheSameHandlers) {
    start();
    t.press("Sağagit", 1);
    EXPECT_TRUE(TopkontrolleriInspector::sağaktif(ctl()));
    EXPECT_EQ(ctl().hız, 60.0f);
    t.press("Solagit", 2);  // a second finger
    EXPECT_TRUE(TopkontrolleriInspector::solaktif(ctl()));
    t.release("Sağagit", 1);
    EXPECT_FALSE(TopkontrolleriInspector::sağaktif(ctl()));
    EXPECT_TRUE(TopkontrolleriInspector::solaktif(ctl()));
    t.release("Solagit", 2);
    EXPECT_FALSE(TopkontrolleriInspector::solaktif(ctl()));

    t.engine.input().keyEvent("right", true);
    EXPECT_TRUE(TopkontrolleriInspector::sağaktif(ctl()));
    t.engine.input().keyEvent("right", false);
    EXPECT_FALSE(TopkontrolleriInspector::sağaktif(ctl()));
    t.engine.input().keyEvent("left", true);
    EXPECT_TRUE(TopkontrolleriInspector::solaktif(ctl()));
    t.engine.input().keyEvent("left", false);
    EXPECT_FALSE(TopkontrolleriInspector::solaktif(ctl()));
    for (const char* key : {"up", "space"}) {
        ctl().zıpla = true;
        t.engine.input().keyEvent(key, true);
        t.engine.input().keyEvent(key, false);
        EXPECT_FALSE(ctl().zıpla) << key;
    }
    bool escape = false;
    for (const eng::KeyBinding& k : t.engine.keyBindings())
        escape = escape || (k.key == "escape" && k.buttonName == "Oyunudurdurvedeametbutonu");
    EXPECT_TRUE(escape);
    EXPECT_NE(t.button("Oyunudurdurvedeametbutonu"), nullptr);
}

TEST_F(BallControls, BothSteeringButtonsHeldLeaveTheBallStill) {
    start();
    t.frames(30);
    t.press("Sağagit", 1);
    t.press("Solagit", 2);
    t.frames(30);
    EXPECT_NEAR(body().velocity().x, 0.0f, 1e-6f);
    t.release("Solagit", 2);
    t.frames(30);
    EXPECT_GT(body().velocity().x, 1.0f);
    EXPECT_LT(body().angularVelocity(), 0.0f);  // it rolls: clockwise going right
}

// ---------------------------------------------------------------------------------------------
// The camera

class CameraFollow : public ::testing::Test {
protected:
    void SetUp() override {
        t.open("s", 1, [this](eng::Scene& s) {
            target = &s.create("top");
            cam = &s.create("kamera");
            cam->setLocalPosition({0.25f, -13.0f, -10.0f});
            cam->add<eng::Camera>();
            cam->add<Kamerakontrolleri>().topkonumu = target;
        });
    }
    TestEngine t;
    eng::Object* target = nullptr;
    eng::Object* cam = nullptr;
};

TEST_F(CameraFollow, TakesTheBallsHeightFromMinusFourteenPointFiveOnUpAndDown) {
    struct Case {
        float ball, camera;
    };
    const std::vector<Case> cases = {
        {-14.6f, -13.0f}, {-14.5f, -14.5f}, {-15.0f, -14.5f}, {3.0f, 3.0f},       {1.0f, 1.0f},
        {-16.0f, 1.0f},   {-20.0f, 1.0f},   {-14.6f, 1.0f},   {-14.49f, -14.49f}, {480.25f, 480.25f},
    };
    for (Case c : cases) {
        target->setPosition({-2.0f, c.ball, 3.0f});
        t.frames(1);
        EXPECT_EQ(cam->position().y, c.camera) << c.ball;
        EXPECT_EQ(cam->position().x, 0.25f);
        EXPECT_EQ(cam->position().z, -10.0f);
    }
}

TEST_F(BallControls, CameraStartsAtTheFollowLineAndClimbsWithTheBall) {
    start();
    EXPECT_EQ(camera().position().y, -14.5f);
    body().setSimulated(false);
    ball().setPosition({1.0f, 40.0f, 0.0f});
    t.frames(1);
    EXPECT_EQ(camera().position().y, 40.0f);
    EXPECT_EQ(camera().position().x, 0.0f);
}

// ---------------------------------------------------------------------------------------------
// The starting stretch: a player using only the buttons climbs from the ground to the top
// ledge, where the spawned column begins. The bot stands on a ledge, rolls to a take-off point
// beside the next ledge, jumps, and steers onto it once it has risen above it.

struct Ledge {
    float x0, x1, top;
};

TEST_F(BallControls, StartingStretchCanBeClimbedWithTheButtons) {
    start();
    std::vector<Ledge> ledges;
    for (int k = 1;; ++k) {
        eng::Object* o = t.scene().find("çıkıntı" + std::to_string(k));
        if (!o) break;
        auto* c = o->getComponent<eng::BoxCollider>();
        eng::Vec3 p = o->position();
        ledges.push_back({p.x - c->size.x * 0.5f, p.x + c->size.x * 0.5f, p.y + c->size.y * 0.5f});
    }
    ASSERT_GE(ledges.size(), 10u);
    EXPECT_GT(ledges.back().top, 13.0f);  // up to where spawned blocks begin (about y = 15)

    const float r = 0.34f;
    const Ledge ground{-2.9f, 2.9f, kGroundY - r};
    bool left = false, right = false;
    auto steer = [&](int dir) {
        if ((dir < 0) != left) {
            left = dir < 0;
            left ? ctl().Solagit() : ctl().Solagitme();
        }
        if ((dir > 0) != right) {
            right = dir > 0;
            right ? ctl().Sağagit() : ctl().Sağagitme();
        }
    };
    // Rolls toward x = goal and arrives slowly.
    auto approach = [&](float goal) {
        const float x = ball().position().x, vx = body().velocity().x;
        const float want = std::clamp(3.0f * (goal - x), -4.0f, 4.0f);
        steer(std::fabs(want - vx) < 0.3f ? 0 : (want > vx ? 1 : -1));
    };
    int standing = -1;  // the ledge stood on; -1 is the ground
    int best = -1;
    bool jumped = false;
    for (int frame = 0; frame < 60 * 120 && best + 1 < int(ledges.size()); ++frame) {
        const float x = ball().position().x, y = ball().position().y;
        // On something: which ledge, if any (a bump into a ledge's side or underside also
        // allows a jump, but is no place to take off from).
        bool onLedge = false;
        if (ctl().zıpla) {
            if (std::fabs(y - r - ground.top) < 0.08f) {
                standing = -1;
                onLedge = true;
            }
            for (size_t k = 0; k < ledges.size(); ++k) {
                if (std::fabs(y - r - ledges[k].top) < 0.08f && x > ledges[k].x0 - 0.1f && x < ledges[k].x1 + 0.1f) {
                    standing = int(k);
                    onLedge = true;
                }
            }
            best = std::max(best, standing);
        }
        const Ledge& cur = standing < 0 ? ground : ledges[size_t(standing)];
        const Ledge& L = ledges[size_t(std::min(standing + 1, int(ledges.size()) - 1))];
        const float cx = (L.x0 + L.x1) * 0.5f;
        if (!onLedge) {
            // In the air: toward the middle of the next ledge, as a player holds the button.
            if (jumped) approach(cx);
        } else {
            jumped = false;
            // Take off from the current ledge a little way clear of either edge of the next one.
            auto onCur = [&](float v) { return std::clamp(v, cur.x0 + 0.12f, cur.x1 - 0.12f); };
            auto clear = [&](float v) { return v < L.x0 - r - 0.2f || v > L.x1 + r + 0.2f; };
            const float a = onCur(L.x0 - r - 0.4f), b = onCur(L.x1 + r + 0.4f);
            const float takeOff = (clear(a) && (!clear(b) || std::fabs(a - x) < std::fabs(b - x))) ? a : b;
            if (std::fabs(x - takeOff) < 0.15f && std::fabs(body().velocity().x) < 0.6f) {
                ctl().Zıplaa();
                jumped = true;
                approach(cx);
            } else {
                approach(takeOff);
            }
        }
        t.frames(1);
    }
    EXPECT_EQ(best + 1, int(ledges.size()))
        << "highest ledge reached " << best << ", ball at " << ball().position().x << ", " << ball().position().y;
    EXPECT_EQ(ctl().başlangıçhakkı, 3);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Tuned for a hand: measured through the real physics of the game scene, with the buttons.

namespace {

class TunedForAHand : public GameSceneTest {
protected:
    void SetUp() override {
        start();
        sp = t.scene().find("prefabyükle")->getComponent<prefabyükle>();
    }
    /// A row of column blocks across the tower at y, their tops level.
    float blockRow(float y) {
        for (float x = -2.8f; x <= 2.9f; x += level::kBlockWidth)
            t.scene().copy(*sp->maviblok1, {x, y, level::kBlockDepth});
        return y + level::kBlockHeight * 0.5f;
    }
    float radius() { return ball().getComponent<eng::CircleCollider>()->radius; }
    prefabyükle* sp = nullptr;
};

TEST_F(TunedForAHand, NoStartingLedgeWedgesTheBallAgainstAWall) {
    // A gap narrower than the ball between a ledge's end and a wall holds the ball on the ledge's
    // corner, where steering cannot roll it out; such a ledge runs into the wall instead. Each of
    // those is tried for real: the ball dropped against the wall above it, let settle, then
    // steered away from the wall, must roll off along the ledge.
    const float r = radius(), wall = 3.3f;
    for (int k = 1;; ++k) {
        eng::Object* o = t.scene().find("çıkıntı" + std::to_string(k));
        if (!o) break;
        SCOPED_TRACE("çıkıntı" + std::to_string(k));
        const auto* c = o->getComponent<eng::BoxCollider>();
        const eng::Vec3 p = o->position();
        const float top = p.y + c->size.y * 0.5f;
        for (int side : {-1, 1}) {
            const float end = p.x + float(side) * c->size.x * 0.5f;
            const float gap = wall - std::fabs(end);
            if (gap > 2.0f * r + 0.05f) continue;  // the ball falls past it
            ASSERT_LT(gap, 0.01f) << "a gap of " << gap << " at the wall";
            place(float(side) * (wall - r - 0.01f), top + r + 0.3f);
            t.frames(60);
            const float before = ball().position().x;
            side < 0 ? ctl().Sağagit() : ctl().Solagit();
            t.frames(30);
            side < 0 ? ctl().Sağagitme() : ctl().Solagitme();
            EXPECT_GT(-float(side) * (ball().position().x - before), 0.5f) << "held against the wall";
            body().body()->SetLinearVelocity(b2Vec2(0.0f, 0.0f));
        }
    }
}

TEST_F(TunedForAHand, APressRollsAtSpeedWithinAQuarterSecondAndTheBallStopsSoonAfterRelease) {
    // The floor bare: no ledges, nothing on it.
    t.scene().destroy(*t.scene().find("başlangıççıkıntıları"));
    t.scene().destroy(*t.scene().find("diken"));
    const float rowTop = blockRow(100.0f);
    struct Case {
        const char* where;
        float surface;
        int dir;
    };
    for (Case c : {Case{"floor", kGroundY, 1},
                   {"floor", kGroundY, -1},
                   {"blocks", rowTop + radius(), 1},
                   {"blocks", rowTop + radius(), -1}}) {
        SCOPED_TRACE(std::string(c.where) + (c.dir > 0 ? " right" : " left"));
        place(-2.5f * float(c.dir), c.surface + 0.005f);
        body().setVelocity({0.0f, 0.0f});
        body().setAngularVelocity(0.0f);
        t.frames(20);
        const char* button = c.dir > 0 ? "Sağagit" : "Solagit";
        t.press(button);
        t.frames(15);
        const float quarter = std::fabs(body().velocity().x);
        t.frames(33);  // 0.8 s held
        const float full = std::fabs(body().velocity().x);
        t.release(button);
        const float let = ball().position().x;
        t.frames(60);
        const float coast = std::fabs(ball().position().x - let);
        EXPECT_GT(full, 3.0f);
        EXPECT_GE(quarter, 0.8f * full) << quarter << " after 0.25 s, " << full << " after 0.8 s";
        EXPECT_LT(coast, 0.6f);
        EXPECT_LT(std::fabs(body().velocity().x), 0.05f) << "still rolling a second after release";
        EXPECT_NEAR(ball().position().y, c.surface, 0.02f);
    }
}

TEST_F(TunedForAHand, AJumpFromABlockClearsTheNextOneWithRoomToSpare) {
    const float top = blockRow(100.0f);
    place(0.0f, top + radius() + 0.05f);  // dropped onto it, so that the landing allows the jump
    t.frames(20);
    ASSERT_TRUE(ctl().zıpla);
    t.click("Zıplaa");
    float highest = ball().position().y;
    for (int f = 0; f < 60; ++f) {
        t.frames(1);
        highest = std::max(highest, ball().position().y);
    }
    // The ball's underside rises over the top of a block 1.1 higher, and half a unit more.
    EXPECT_GT(highest - radius(), top + level::kSpacing + 0.5f);
}

TEST_F(TunedForAHand, NoLedgeStopsAJumpFromTheOneBelowIt) {
    // From the middle of every ledge, straight up: the ball rises its full height, whatever
    // ledge hangs above, and comes down on a ledge no lower than the one it left.
    for (int k = 1;; ++k) {
        eng::Object* o = t.scene().find("çıkıntı" + std::to_string(k));
        if (!o) break;
        SCOPED_TRACE(o->name);
        const auto* box = o->getComponent<eng::BoxCollider>();
        const float top = o->position().y + box->size.y * 0.5f;
        place(o->position().x, top + radius() + 0.05f);
        body().setVelocity({0.0f, 0.0f});
        body().setAngularVelocity(0.0f);
        t.frames(20);
        ASSERT_TRUE(ctl().zıpla);
        const float from = ball().position().y;
        t.click("Zıplaa");
        float highest = from;
        for (int f = 0; f < 90; ++f) {
            t.frames(1);
            highest = std::max(highest, ball().position().y);
        }
        EXPECT_GT(highest - from, 2.6f);
        EXPECT_GE(ball().position().y, from - 0.01f);
        EXPECT_TRUE(ctl().zıpla);
    }
}

TEST_F(TunedForAHand, TheFirstTenMetresAreAWideStaircaseAndTheFloorTeaches) {
    // Ledges whose top lies under 10 M: wide, a short step apart, each reaching over the last.
    struct Span {
        float left, right, top;
    };
    std::vector<Span> low;
    for (int k = 1;; ++k) {
        eng::Object* o = t.scene().find("çıkıntı" + std::to_string(k));
        if (!o) break;
        const auto* box = o->getComponent<eng::BoxCollider>();
        const eng::Vec3 p = o->position();
        const Span s{p.x - box->size.x * 0.5f, p.x + box->size.x * 0.5f, p.y + box->size.y * 0.5f};
        if (s.top + radius() + 17.146f < 10.0f) low.push_back(s);
    }
    ASSERT_GE(low.size(), 6u);
    float below = kGroundY - radius();
    for (size_t k = 0; k < low.size(); ++k) {
        SCOPED_TRACE(k + 1);
        EXPECT_GE(low[k].right - low[k].left, 2.5f);
        EXPECT_LE(low[k].top - below, 1.4f);
        below = low[k].top;
        if (k > 0) {
            EXPECT_LE(std::max(low[k].left, low[k - 1].left), std::min(low[k].right, low[k - 1].right));
        }
    }

    // The floor's spike and its block pickup are both in view at the start.
    const eng::Camera& cam = *t.scene().mainCamera();
    for (const char* name : {"diken", "renklibloktopla"}) {
        const eng::Vec2 at =
            cam.worldToScreen({t.scene().find(name)->position().x, t.scene().find(name)->position().y});
        EXPECT_TRUE(at.x > 0 && at.x < eng::kLogicalWidth && at.y > 0 && at.y < eng::kLogicalHeight) << name;
    }
    // A first press toward the spike, of up to half a second, stops short of it.
    const eng::Vec3 start = ball().position();
    for (int frames : {6, 12, 18, 24, 30}) {
        SCOPED_TRACE(frames);
        place(start.x, start.y);
        body().setVelocity({0.0f, 0.0f});
        body().setAngularVelocity(0.0f);
        t.frames(10);
        t.press("Sağagit");
        t.frames(frames);
        t.release("Sağagit");
        t.frames(90);
        EXPECT_EQ(ctl().başlangıçhakkı, 3);
    }
    // And one to the left picks the block up.
    place(start.x, start.y);
    t.frames(10);
    t.press("Solagit");
    t.frames(18);
    t.release("Solagit");
    t.frames(60);
    EXPECT_EQ(ctl().blokeklemesayısı, 1);
}

TEST_F(TunedForAHand, PickupsAndHazardsAreAtLeastThirtyTwoPixelsAcross) {
    const float ppu = t.scene().mainCamera()->pixelsPerUnit();
    const std::set<std::string> items = {"diken",
                                         "bomba",
                                         "hak",
                                         "renklibloktopla",
                                         "altın1dolar",
                                         "altın5dolar",
                                         "altın10dolar",
                                         "altın50dolar",
                                         "altındolusandık1",
                                         "altındolusandık2",
                                         "altındolusandık3",
                                         "altındolusandık4"};
    int seen = 0;
    std::function<void(const eng::Object&)> walk = [&](const eng::Object& o) {
        if (items.count(o.tag)) {
            ++seen;
            const auto* r = o.getComponent<eng::SpriteRenderer>();
            ASSERT_NE(r, nullptr) << o.name;
            EXPECT_GE(std::fabs(r->size.x * o.worldScale().x) * ppu, 32.0f) << o.tag << " " << o.name;
        }
        for (const auto& c : o.children()) walk(*c);
    };
    for (const auto& root : t.scene().roots()) walk(*root);  // templates too
    EXPECT_GT(seen, 100);
}

}  // namespace
