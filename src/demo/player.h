#pragma once
// The demo player: it plays the game the way a finger would, by pressing and releasing the
// on-screen buttons through the engine's pointer input, and decides from what a player sees: the
// ball and how it moves, the blocks around it, and the spikes, bombs and chests on them. It starts
// a run from the menu, climbs, restarts when the run ends and closes adverts with their close
// button.
//
// What it sees is in sight.h, how it thinks the ball moves in motion.h, its plan in planner.h and
// its fingers in fingers.h; here is what it does frame by frame. Touching the side of a solid
// block allows another jump, so it presses jump when it brushes one.

#include <cstddef>
#include <string>

#include "demo/fingers.h"
#include "demo/motion.h"
#include "demo/planner.h"
#include "demo/sight.h"

namespace eng {
class Engine;
class Scene;
}  // namespace eng

namespace demo {

class Player {
public:
    /// Once per frame, before the frame's events: looks at the scene and moves its fingers.
    void tick(eng::Engine& engine);

    /// Runs that ended on the result screen so far.
    int runsLost() const { return runsLost_; }
    /// What it is doing, in one line (for logs and debugging).
    std::string describe() const;
    /// How it thinks the ball moves, as learnt so far.
    const Motion& motion() const { return learner_.motion(); }

private:
    enum class Phase { Idle, Positioning, Airborne, Dropping };

    void play(eng::Engine& e, eng::Scene& s);
    void idle(eng::Engine& e, const Block* under, eng::Vec2 p, eng::Vec2 v);
    void positioning(eng::Engine& e, const Block* under, eng::Vec2 p, eng::Vec2 v);
    void airborne(eng::Engine& e, const Block* under, eng::Vec2 p, eng::Vec2 v);
    void dropping(eng::Engine& e, const Block* under, eng::Vec2 p, eng::Vec2 v);
    void enter(Phase phase);

    Sight sight_;
    MotionLearner learner_;
    Planner planner_;
    Fingers fingers_;

    // The ball's motion, from its positions frame to frame.
    eng::Vec2 last_{};
    eng::Vec2 velocity_{};
    float lastAngle_ = 0.0f;
    float spin_ = 0.0f;  ///< radians per second, counter-clockwise
    bool haveLast_ = false;
    size_t sceneSeen_ = 0;  ///< the engine's count of scenes loaded, when last seen
    int sceneFrames_ = 0;
    eng::ObjectRef resultScreen_;
    bool resultLooked_ = false;

    // What it is doing.
    Phase phase_ = Phase::Idle;
    const eng::Object* from_ = nullptr;
    int framesInPhase_ = 0;
    int failedJumps_ = 0;
    bool runningUp_ = false;  ///< the run-up has started
    int airFrame_ = 0;        ///< frames since the steering in the air was last chosen
    int foreseenAt_ = 0;      ///< framesInPhase_ when the flight was last foreseen
    int stillFrames_ = 0;     ///< frames resting on nothing it can stand on

    int cooldown_ = 0;
    bool resultShown_ = false;
    int runsLost_ = 0;
};

}  // namespace demo
