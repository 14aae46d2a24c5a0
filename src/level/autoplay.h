#pragma once
// The demo player: it plays the game the way a finger would, by pressing and releasing the
// on-screen buttons through the engine's pointer input, and decides from what a player sees: the
// ball and how it moves, the blocks around it, and the spikes, bombs and chests on them. It starts
// a run from the menu, climbs, restarts when the run ends and closes adverts with their close
// button.
//
// How it climbs: standing on a block, it tries jumps in its head (take-off points along the block,
// a run-up or none, a steer to one side for a while, then a steer to a spot on another block) with
// the motion it has learnt by watching the ball, and remembers which block each lands on. From
// these moves it looks three ahead and makes the first move of the way to the highest block, a
// first move that still lands when the ball jumps a little lower or steers a little weaker than it
// thinks (a bolder one only when there is none). In the air it looks again every few frames and
// steers for the best landing from where the ball really is. Touching the side of a solid block
// allows another jump, so it presses jump when it brushes one.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/types.h"

namespace eng {
class Engine;
class Object;
class Scene;
}  // namespace eng

namespace level {

class Autoplay {
public:
    /// Once per frame, before the frame's events: looks at the scene and moves its fingers.
    void tick(eng::Engine& engine);

    /// Runs that ended on the result screen so far.
    int runsLost() const { return runsLost_; }
    /// What it is doing, in one line (for logs and debugging).
    std::string describe() const;

    /// A box as the player sees it, in world units.
    struct Box {
        float left, right, bottom, top;
        bool overlapsX(float l, float r) const { return l < right && left < r; }
        float centre() const { return 0.5f * (left + right); }
    };
    /// Something to stand on, with the spikes, bombs and chests on it.
    struct Block {
        Box box;
        std::vector<Box> obstacles;
        const eng::Object* object = nullptr;
        bool oneWay = false;  ///< the ball passes up through it and lands on top
    };
    /// How the ball moves, learnt by watching it (units per second, per second squared).
    struct Motion {
        float gravity = 24.0f;
        float drag = 1.0f;        ///< the fraction of speed lost per second, roughly
        float airPush = 16.0f;    ///< sideways acceleration while a steering button is held
        float jumpSpeed = 14.0f;  ///< upward speed a jump adds
    };
    /// One way up from the block stood on.
    struct Move {
        float runFrom = 0.0f;   ///< x to start the run-up from (the take-off itself for a standing jump)
        float takeOff = 0.0f;   ///< x to jump at
        float runSpeed = 0.0f;  ///< speed across at the jump, from the run-up
        int firstSteer = 0;     ///< -1 left, 0 none, 1 right: held for firstFrames after the jump
        int firstFrames = 0;
        float landing = 0.0f;    ///< then steer to this x
        float ontoTop = 0.0f;    ///< top of the block aimed at
        float expectTop = 0.0f;  ///< top of the block it came down on in the head
    };

private:
    enum class Phase { Idle, Positioning, Airborne, Dropping };

    void play(eng::Engine& e, eng::Scene& s);
    void look(eng::Scene& s, eng::Vec2 ball);
    void learn(eng::Vec2 ball, eng::Vec2 velocity);
    const Block* standingOn(eng::Vec2 ball) const;
    bool touchingSide(eng::Vec2 ball) const;
    /// A move tried in the head and where it came down.
    struct Tried {
        Move move;
        const Block* landed = nullptr;
        float score = 0.0f;
        float landX = 0.0f;
    };
    /// Where the ball stands: a block, and the stretch of it between hazards.
    struct Stance {
        const eng::Object* block;
        int segment;
        bool operator==(const Stance& o) const { return block == o.block && segment == o.segment; }
        bool operator<(const Stance& o) const { return block != o.block ? block < o.block : segment < o.segment; }
    };
    /// A move from a stance to another, as tried in the head.
    struct Edge {
        const eng::Object* to;
        int toSegment;
        Move move;
        float score;
        int robust = -1;  ///< not yet known
        int failures = 0;
    };
    struct Known {
        std::vector<Edge> edges;
        float seenUpTo = 0.0f;  ///< how high the view reached when they were worked out
    };
    bool plan(const Block& from, eng::Vec2 ball);
    bool plan(const Block& from, eng::Vec2 ball, bool sure);
    /// Every move from the block that comes down safely on another block, best first.
    std::vector<Tried> moves(const Block& from, float lo, float hi, float ballX) const;
    bool robust(const Move& m, const Block& from) const;
    std::vector<std::pair<float, float>> segments(const Block& b) const;
    int segmentOf(const Block& b, float x) const;
    const Block* blockOf(const eng::Object* o) const;
    std::vector<Edge>& edgesFrom(const Block& b, int segment);
    void jumpWentAstray();
    /// Where a flight tried in the head starts.
    struct Flight {
        float x, y, vx, vy, spin;
        bool jump;              ///< jumps in its first step
        const Block* touching;  ///< the block touched at the start
    };
    /// Flies a move in the head; the block it comes down on (nullptr when hurt or lost) and where.
    const Block* fly(const Move& m, float startY, const Block& from, const Motion& motion, float& landX,
                     float& landSpeed, int& bumps) const;
    const Block* fly(const Move& m, const Flight& start, const Motion& motion, float& landX, float& landSpeed,
                     int& bumps) const;
    /// In the air: the best way down from here, tried again every few frames.
    bool steerInAir(eng::Vec2 ball, eng::Vec2 velocity);
    bool safeLanding(const Block& landed, float landX, float speed) const;
    /// The speed a run-up over this distance gives.
    float runUp(float distance) const;
    void planDrop(const Block& from, eng::Vec2 ball);

    // Fingers.
    void steer(eng::Engine& e, int dir);
    void tap(eng::Engine& e, const std::string& button);
    void endTaps(eng::Engine& e);

    // What the player sees this frame.
    std::vector<Block> blocks_;
    std::vector<const Block*> near_;  ///< the blocks a flight tried in the head can meet
    float wallLeft_ = -3.3f, wallRight_ = 3.3f;
    float radius_ = 0.34f;

    // The ball's motion, from its positions frame to frame.
    eng::Vec2 last_{};
    eng::Vec2 velocity_{};
    float lastAngle_ = 0.0f;
    float spin_ = 0.0f;  ///< radians per second, counter-clockwise
    bool haveLast_ = false;
    Motion motion_;
    bool justJumped_ = false;
    eng::Vec2 velocityBefore_{};  ///< the frame before, and the steer held then
    int heldBefore_ = 0;
    size_t sceneSeen_ = 0;  ///< the engine's count of scenes loaded, when last seen
    int sceneFrames_ = 0;

    // The plan.
    Phase phase_ = Phase::Idle;
    const eng::Object* from_ = nullptr;
    Move move_{};
    float dropTo_ = 0.0f;
    int framesInPhase_ = 0;
    int failedJumps_ = 0;
    std::map<Stance, Known> edges_;  ///< the moves worked out so far, by where they start
    std::map<Stance, int> visits_;   ///< plans made from each stance
    Stance trying_{nullptr, 0};      ///< the move being made
    int tryingIndex_ = -1;
    const eng::Object* plannedTo_ = nullptr;  ///< the block the move should end on
    float seenUpTo_ = -1e9f;
    bool runningUp_ = false;  ///< the run-up has started
    int airFrame_ = 0;        ///< frames since the steering in the air was last chosen
    int stillFrames_ = 0;     ///< frames resting on nothing it can stand on

    // Fingers.
    int held_ = 0;                                     ///< -1 left, 1 right
    std::vector<std::pair<int64_t, eng::Vec2>> taps_;  ///< fingers to lift next frame
    int cooldown_ = 0;
    bool resultShown_ = false;
    int runsLost_ = 0;
};

}  // namespace level
