#pragma once
// The demo player's motion model: how the ball moves, learnt by watching it, and flights tried in
// the head with the engine's step, contacts, spin and rub.

#include <cstdint>
#include <vector>

#include "demo/sight.h"
#include "platform/core/types.h"

namespace demo {

inline constexpr float kFrame = 1.0f / 60.0f;

/// How the ball moves (units per second, per second squared).
/// The defaults are the game scene's; the player corrects them by watching, all but the spin's
/// drag, which it cannot tell apart from the rub of the ground.
struct Motion {
    float gravity = 48.0f;
    float drag = 3.0f;        ///< the fraction of speed lost per second, roughly
    float airPush = 44.0f;    ///< sideways acceleration while a steering button is held
    float jumpSpeed = 24.2f;  ///< upward speed a jump adds
    float spinDrag = 20.0f;   ///< the fraction of its spin the ball loses per second
};

/// Learns the motion from the ball's velocity frame to frame.
class MotionLearner {
public:
    /// The ball jumped from standing this frame.
    void jumped() { justJumped_ = true; }
    /// One frame's look at the ball: its velocity, the steer held, and whether it flies free.
    void watch(eng::Vec2 velocity, int held, bool freeFlight);
    const Motion& motion() const { return motion_; }

private:
    /// One estimate and the last look that disagreed with it. A look far from the estimate is a
    /// touch the sight took for free flight (a corner, a block turning solid); it counts only once
    /// the next look agrees with it, as a real change of the motion would.
    struct Estimate {
        float Motion::*value;
        float lo, hi;
        float doubted = 0.0f;
        void see(Motion& motion, float seen);
    };
    Motion motion_;
    Estimate gravity_{&Motion::gravity, 4.0f, 80.0f};
    Estimate drag_{&Motion::drag, 0.0f, 5.0f};
    Estimate airPush_{&Motion::airPush, 2.0f, 60.0f};
    Estimate jumpSpeed_{&Motion::jumpSpeed, 3.0f, 40.0f};
    bool justJumped_ = false;
    eng::Vec2 velocityBefore_{};  ///< the frame before, and the steer held then
    int heldBefore_ = 0;
};

/// One way up from a block.
struct Move {
    float runFrom = 0.0f;   ///< x to start the run-up from (the take-off itself for a standing jump)
    float takeOff = 0.0f;   ///< x to jump at
    float runSpeed = 0.0f;  ///< speed across at the jump, from the run-up
    int firstSteer = 0;     ///< -1 left, 0 none, 1 right: held for firstFrames after the jump
    int firstFrames = 0;
    float landing = 0.0f;  ///< then steer to this x
    float ontoTop = 0.0f;  ///< top of the block aimed at
};

/// Where a flight tried in the head starts.
struct Launch {
    float x, y, vx, vy, spin;
    bool jump;              ///< jumps in its first step
    const Block* touching;  ///< the block touched at the start
};

/// What a flight can meet: the blocks near it and the walls, with an index of the blocks by
/// height, so that a step of a flight looks only at the one or two it may touch.
class Surroundings {
public:
    /// Flights keep this far from spikes, bombs and chests, besides the ball's radius.
    static constexpr float kClearance = 0.12f;

    Surroundings(const std::vector<const Block*>& blocks, float wallLeft, float wallRight, float radius,
                 float clearance = kClearance);

    const std::vector<const Block*>& blocks() const { return blocks_; }
    float wallLeft() const { return wallLeft_; }
    float wallRight() const { return wallRight_; }
    float radius() const { return radius_; }
    float clearance() const { return clearance_; }
    /// Nothing nearer than this to a block or what stands on it can touch them.
    float reach() const { return reach_; }
    /// The blocks (bits by their place in blocks()) that a ball at height y may touch; all of
    /// them when there are too many for the bits.
    uint64_t near(float y) const;

private:
    static constexpr float kCell = 0.25f;
    const std::vector<const Block*>& blocks_;
    float wallLeft_, wallRight_, radius_, clearance_, reach_;
    float base_ = 0.0f;
    std::vector<uint64_t> cells_;
    bool all_ = false;
};

/// Where a flight came down.
struct Landing {
    const Block* block = nullptr;  ///< nullptr when hurt or lost
    float x = 0.0f;
    float speed = 0.0f;  ///< across, on touching down
    int bumps = 0;       ///< contacts on the way
    bool hurt = false;   ///< it ran into a spike, bomb or chest
};

/// Which way to steer to come to rest at target: towards it, or against the motion once the
/// distance to stop reaches it.
int steerToward(float target, float x, float vx, float accel);

/// Flies a move in the head. path, when given, receives the ball's centre after every step.
Landing fly(const Move& m, const Launch& start, const Motion& motion, const Surroundings& around,
            std::vector<eng::Vec2>* path = nullptr);
/// The launch of a move from standing on a block: the run-up's speed, the ball rolling, and the jump
/// in the first step.
Launch launchFrom(const Move& m, const Block& from, float radius);
/// How high a jump from standing lifts the ball.
float jumpHeight(const Motion& motion);
/// The speed a run-up over this distance gives.
float runUp(const Motion& motion, float distance);

}  // namespace demo
