#pragma once
// The demo player's plan. Standing on a block, it tries jumps in its head to every spot on the
// blocks within a jump's height, the plainest first: a standing jump steering for the spot, then
// one that steers to one side for a while first (to go round the edge of a block above), then one
// from a run-up; a spot reached cleanly is done with. It remembers which block each move lands
// on, looks three moves ahead and makes the first move of the way to the highest block, a first
// move that still lands when the ball jumps a little lower or steers a little weaker than it
// thinks (a bolder one only when there is none, a daring one when it keeps coming back with no
// way up). In the air it checks the ball against the flight it foresaw, and once the two part it
// steers for the best landing from where the ball really is.

#include <map>
#include <utility>
#include <vector>

#include "demo/motion.h"
#include "demo/sight.h"

namespace demo {

class Planner {
public:
    /// A new scene: what it worked out there is of no use.
    void forget() { *this = Planner(); }
    /// The view reaches this high now.
    void sawUpTo(float y) { seenUpTo_ = std::max(seenUpTo_, y); }

    /// Chooses the next move from the block stood on; false when there is none upward.
    bool plan(const Block& from, eng::Vec2 ball, const Sight& sight, const Motion& motion);
    /// The best way down from this launch (the ball in the air, or jumping now), the steering of
    /// the move chosen again and its flight foreseen. False when there is no safe one.
    bool steerAnew(const Launch& now, int framesIntoMove, const Sight& sight, const Motion& motion);
    /// Foresees the flight of the move from this launch: where the ball should be, frame by frame.
    /// False when it runs into a spike, bomb or chest.
    bool foresee(const Launch& start, const Sight& sight, const Motion& motion);
    /// The ball is still where the flight foreseen has it, this many frames after the launch.
    bool onCourse(eng::Vec2 ball, int frames) const;
    /// Off the edge of the block, to a side with room and a block below to catch the ball, the
    /// nearer one first; false when no block below is seen to catch it (a long fall then).
    bool planDrop(const Block& from, eng::Vec2 ball, const Sight& sight, const Motion& motion);
    /// The highest block one move away, passing spikes and bombs closer than usual.
    bool planDaring(const Block& from, eng::Vec2 ball, const Sight& sight, const Motion& motion);
    /// The move came down somewhere else than foreseen: it counts against that move.
    void jumpWentAstray();
    /// The move ran into a spike or bomb: it is not made again.
    void jumpHurt();

    const Move& move() const { return move_; }
    /// The move forgotten: fly as if jumping from here, to wherever is best.
    void jumpFromHere(float y);
    /// The block the move should end on (nullptr for none in particular).
    const eng::Object* plannedTo() const { return plannedTo_; }
    float dropTo() const { return dropTo_; }

private:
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

    bool plan(const Block& from, eng::Vec2 ball, bool sure, const Sight& sight, const Motion& motion);
    /// Every move from the block that comes down safely on another block, best first, its flights
    /// keeping this clearance from spikes, bombs and chests.
    std::vector<Tried> moves(const Block& from, float lo, float hi, float ballX, float clearance, const Sight& sight,
                             const Motion& motion) const;
    void nearBlock(const Block& b, const Sight& sight);
    bool robust(const Move& m, const Block& from, const Sight& sight, const Motion& motion) const;
    bool safeLanding(const Block& landed, float landX, float speed, const Sight& sight, const Motion& motion) const;
    std::vector<std::pair<float, float>> segments(const Block& b, const Sight& sight) const;
    int segmentOf(const Block& b, float x, const Sight& sight) const;
    std::vector<Edge>& edgesFrom(const Block& b, int segment, const Sight& sight, const Motion& motion);
    Surroundings around(const Sight& sight, float clearance = Surroundings::kClearance) const {
        return Surroundings(near_, sight.wallLeft(), sight.wallRight(), sight.radius(), clearance);
    }

    void nearTo(eng::Vec2 ball, const Sight& sight);

    std::vector<const Block*> near_;  ///< the blocks a flight tried in the head can meet
    Move move_{};
    std::vector<eng::Vec2> course_;               ///< the flight of the move as foreseen
    float clearance_ = Surroundings::kClearance;  ///< kept from hazards by the move's flights
    float dropTo_ = 0.0f;
    std::map<Stance, Known> edges_;  ///< the moves worked out so far, by where they start
    std::map<Stance, int> visits_;   ///< plans made from each stance
    Stance trying_{nullptr, 0};      ///< the move being made
    int tryingIndex_ = -1;
    const eng::Object* plannedTo_ = nullptr;
    float seenUpTo_ = -1e9f;
};

}  // namespace demo
