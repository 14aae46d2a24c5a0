// Flights in the demo player's head against the real physics of the game scene. The ball of the
// real scene is put where the planner would have it, the planner's motion model foresees a move
// from there with the blocks the player sees, the move is flown for real through the on-screen
// buttons (the steering chosen frame by frame from where the real ball is, as the player does),
// and the two flights are compared frame by frame.
//
// The tolerance: every frame up to the landing foreseen, the real ball is within 0.05 of where
// the model has it. That is enough for the planner: it lands the ball at least 0.1 inside the
// edges of a block and keeps flights 0.12 clear of spikes, bombs and chests, so a flight it
// judged safe is safe for real; and 0.05 is about the 0.04 by which the player, in the air,
// finds the ball off its course and works the way down out again.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "demo/fingers.h"
#include "demo/motion.h"
#include "demo/player.h"
#include "demo/sight.h"
#include "level/catalogue.h"
#include "level/column.h"
#include "support/game_scene_fixture.h"

namespace {

constexpr float kTolerance = 0.05f;

// The first two ledges of the starting stretch: x -2.9..-0.1 with its top at -16.15, and
// -0.1..2.7 with its top at -14.85. Both are one-way, like the column's blocks.
constexpr float kFirstTop = -16.15f;
constexpr float kSecondTop = -14.85f;
constexpr float kSecondX = 1.3f;
// The third, right above the first: a standing jump reaches it, through its underside.
constexpr float kThirdTop = -13.55f;
// A column block (one-way: the ball passes up through it) put over the first ledge.
constexpr float kColumnBlockX = -2.0f;
constexpr float kColumnBlockTop = -15.05f;

enum class Onto { FirstLedge, SecondLedge, ThirdLedge, ColumnBlock };

struct Case {
    const char* what;
    float x;    ///< where the ball stands on the first ledge
    float run;  ///< run-up to the right before the jump; 0 for a standing jump
    int firstSteer, firstFrames;
    float landing;
    Onto onto;
    /// Frames into the flight after which the rest is foreseen again from the real ball, with
    /// the steer and landing below (as the player does in the air); 0 for none.
    int again = 0;
    int againSteer = 0, againFrames = 0;
    float againLanding = 0.0f;
};

class FlightInTheHead : public testsupport::GameSceneTest {
protected:
    /// The motion as the demo player has learnt it in its first ten seconds of play.
    demo::Motion learnt() {
        start();
        demo::Player player;
        for (int f = 0; f < 600; ++f) {
            player.tick(t.engine);
            t.frames(1);
        }
        return player.motion();
    }

    /// A fresh scene, the ball at rest at x on the first ledge (dropped from a little above, so
    /// that it leaves the floor before it touches the ledge and may jump).
    void standOnFirstLedge(float x) {
        start();
        fingers.forget();  // the buttons of the new scene
        place(x, kFirstTop + radius() + 0.05f);
        body().setVelocity({0.0f, 0.0f});
        t.frames(20);
    }

    const eng::Object& columnBlockAbove() {
        const eng::Object* plain = nullptr;
        for (const auto& r : t.scene().roots())
            if (r->isTemplateRoot() && r->name == "morblok1") plain = r.get();
        EXPECT_NE(plain, nullptr);
        return t.scene().copy(*plain,
                              {kColumnBlockX, kColumnBlockTop - level::kBlockHeight * 0.5f, level::kBlockDepth});
    }

    float radius() { return ball().getComponent<eng::CircleCollider>()->radius; }
    eng::Vec2 at() {
        const eng::Vec3 p = ball().position();
        return {p.x, p.y};
    }

    /// What the demo player sees from where the ball is.
    void look() {
        sight.forget();
        sight.ball(t.scene());
        sight.look(t.scene(), at());
        near.clear();
        for (const demo::Block& b : sight.blocks()) near.push_back(&b);
    }
    demo::Surroundings around() { return {near, sight.wallLeft(), sight.wallRight(), sight.radius()}; }

    /// Presses the steering a move chooses at its frame k from where the real ball is.
    void steerAsMoves(const demo::Move& m, int k) {
        const eng::Vec2 p = at(), v = body().velocity();
        fingers.steer(t.engine,
                      k < m.firstFrames ? m.firstSteer : demo::steerToward(m.landing, p.x, v.x, motion.airPush * 0.9f));
    }

    demo::Motion motion;
    demo::Sight sight;
    std::vector<const demo::Block*> near;
    demo::Fingers fingers;
};

TEST_F(FlightInTheHead, TheRealBallFliesAsForeseen) {
    const Case cases[] = {
        {"a standing jump straight up comes down on the ledge above, up through it", -2.0f, 0.0f, 0, 0, -2.0f,
         Onto::ThirdLedge},
        // The rest without the third ledge, to fly clear of it.
        {"a standing jump straight up comes down where it left", -2.0f, 0.0f, 0, 0, -2.0f, Onto::FirstLedge},
        {"a jump steered away first and then onto the next ledge", -0.8f, 0.0f, -1, 6, kSecondX - 0.3f,
         Onto::SecondLedge},
        {"a jump from a run-up", -2.4f, 0.8f, 0, 0, kSecondX, Onto::SecondLedge},
        {"up through a column block and down on it", kColumnBlockX, 0.0f, 0, 0, kColumnBlockX, Onto::ColumnBlock},
        {"straight up, steered anew in the air onto the ledge beside", -1.0f, 0.0f, 0, 0, -1.0f, Onto::SecondLedge, 12,
         1, 9, kSecondX - 0.5f},
    };
    motion = learnt();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        standOnFirstLedge(c.x);
        if (&c != &cases[0]) t.scene().destroy(*t.scene().find("çıkıntı3"));
        t.frames(1);
        const eng::Object* columnBlock = c.onto == Onto::ColumnBlock ? &columnBlockAbove() : nullptr;
        look();
        const demo::Block* from = sight.standingOn(at(), {0.0f, 0.0f});
        ASSERT_NE(from, nullptr);
        const float runSpeed = c.run > 0.0f ? demo::runUp(motion, c.run) : 0.0f;
        const demo::Move first{at().x, at().x + c.run, runSpeed, c.firstSteer, c.firstFrames, c.landing, kSecondTop};

        // The run-up for real: the right button held until the ball passes the take-off point.
        for (int f = 0; runSpeed > 0.0f && f < 300 && at().x < first.takeOff; ++f) {
            fingers.lift(t.engine);
            fingers.steer(t.engine, 1);
            t.frames(1);
        }
        // The flight foreseen from where the ball takes off (the player looks again there, as the
        // run-up may carry it a little past the point), and the real one.
        demo::Move flown = first;
        flown.takeOff = at().x;
        flown.runSpeed = body().velocity().x;
        std::vector<eng::Vec2> course;
        // The block foreseen is kept as its object: the player's view of it lasts only till it looks again.
        const demo::Landing landing =
            demo::fly(flown, demo::launchFrom(flown, *from, sight.radius()), motion, around(), &course);
        const eng::Object* foreseenOn = landing.block ? landing.block->object : nullptr;
        demo::Move move = first;
        int courseFrom = 0;
        std::vector<eng::Vec2> real;
        for (int k = 0; k < 150; ++k) {
            fingers.lift(t.engine);
            if (k == 0) fingers.tap(t.engine, demo::Button::Jump);
            if (c.again > 0 && k == c.again) {
                // The rest foreseen again from the real ball in the air.
                move = demo::Move{first.runFrom, first.takeOff,  first.runSpeed, c.againSteer,
                                  c.againFrames, c.againLanding, kSecondTop};
                look();
                const demo::Launch now{
                    at().x, at().y, body().velocity().x, body().velocity().y, body().angularVelocity(), false, nullptr};
                course.clear();
                const demo::Landing again = demo::fly(move, now, motion, around(), &course);
                foreseenOn = again.block ? again.block->object : nullptr;
                courseFrom = k;
            }
            steerAsMoves(move, k - courseFrom);
            t.frames(1);
            real.push_back(at());
        }
        fingers.lift(t.engine);
        fingers.steer(t.engine, 0);
        t.frames(60);

        ASSERT_NE(foreseenOn, nullptr) << "the model foresees no landing";
        const eng::Object* expected = c.onto == Onto::ColumnBlock ? columnBlock : nullptr;
        if (!expected) {
            look();
            const float top = c.onto == Onto::FirstLedge    ? kFirstTop
                              : c.onto == Onto::SecondLedge ? kSecondTop
                                                            : kThirdTop;
            for (const demo::Block& b : sight.blocks())
                if (std::fabs(b.box.top - top) < 1e-3f) expected = b.object;
        }
        EXPECT_EQ(foreseenOn, expected) << "foreseen on the wrong block";
        float worst = 0.0f;
        size_t worstAt = 0;
        for (size_t k = 0; k < course.size(); ++k) {
            const eng::Vec2 r = real[size_t(courseFrom) + k], f = course[k];
            const float off = std::hypot(r.x - f.x, r.y - f.y);
            if (off > worst) worst = off, worstAt = k;
        }
        EXPECT_LT(worst, kTolerance) << "at frame " << worstAt << " of " << course.size() << ": foreseen ("
                                     << course[worstAt].x << ", " << course[worstAt].y << "), real ("
                                     << real[size_t(courseFrom) + worstAt].x << ", "
                                     << real[size_t(courseFrom) + worstAt].y << ")";
        // And the real ball came to rest on that block.
        look();
        const demo::Block* under = sight.standingOn(at(), {0.0f, 0.0f});
        ASSERT_NE(under, nullptr) << "the real ball stands on nothing at (" << at().x << ", " << at().y << ")";
        EXPECT_EQ(under->object, expected);
    }
}

}  // namespace
