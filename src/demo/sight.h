#pragma once
// What the demo player sees of the game scene: the ball, the tower's walls, and the blocks near
// the ball with the spikes, bombs and chests on them.

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/core/types.h"
#include "platform/world/object.h"

namespace eng {
class Scene;
class SpriteRenderer;
}  // namespace eng

namespace demo {

/// A box as the player sees it, in world units.
struct Box {
    float left, right, bottom, top;
    float centre() const { return 0.5f * (left + right); }
};

/// Whether a ball of radius r at (x, y) overlaps the box.
bool touches(const Box& b, float x, float y, float r);

/// Something to stand on, with the spikes, bombs and chests on it.
struct Block {
    Box box;
    std::vector<Box> obstacles;
    Box extent;  ///< the block and its obstacles together
    const eng::Object* object = nullptr;
    bool oneWay = false;  ///< the ball passes up through it and lands on top
};

class Sight {
public:
    /// A new scene: nothing of the old one is kept.
    void forget();
    /// The ball of the game scene, found once from its controller; nullptr when there is none.
    const eng::Object* ball(eng::Scene& s);
    /// Looks at the blocks around the ball.
    void look(eng::Scene& s, eng::Vec2 ball);

    const std::vector<Block>& blocks() const { return blocks_; }
    float wallLeft() const { return wallLeft_; }
    float wallRight() const { return wallRight_; }
    float radius() const { return radius_; }

    /// The block the ball stands on (the highest when two are in reach), or nullptr.
    const Block* standingOn(eng::Vec2 ball, eng::Vec2 velocity) const;
    /// Against a block's side or corner.
    bool touchingSide(eng::Vec2 ball) const;
    /// Nothing within reach of the ball: its motion now is free flight.
    bool inFreeFlight(eng::Vec2 ball) const;
    /// The block of this object among those in view, or nullptr.
    const Block* blockOf(const eng::Object* o) const;

private:
    /// A picture in the scene, looked at once: a block to stand on or something else.
    struct Seen {
        eng::ObjectRef object;
        bool block = false;
        bool oneWay = false;
        uint64_t order = 0;  ///< blocks came into the scene in this order
        eng::Vec3 at{};      ///< where the block was when its boxes were worked out
        Box box{};
        /// Its spikes, bombs and chests (a chest goes when it pays).
        std::vector<std::pair<eng::ObjectRef, Box>> obstacles;
    };
    void findWalls(eng::Scene& s);
    Seen& seen(eng::SpriteRenderer& r);
    static void measure(Seen& b, const eng::Object& o);

    eng::ObjectRef ball_;
    bool ballLooked_ = false;
    bool wallsFound_ = false;
    std::vector<Block> blocks_;
    std::unordered_map<const eng::SpriteRenderer*, Seen> seen_;
    std::vector<eng::SpriteRenderer*> found_;
    std::vector<const Seen*> inView_;
    float wallLeft_ = -3.3f, wallRight_ = 3.3f;
    float radius_ = 0.34f;
};

}  // namespace demo
