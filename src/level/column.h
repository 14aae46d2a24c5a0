#pragma once
// The climbable column of the game scene: the block spawner and the sixteen block templates with
// their forty parts (spikes, bombs, extra lives, coins and gold chests on the blocks).

#include <vector>

#include "level/column_art.h"
#include "level/prefabyukle.h"
#include "platform/world/scene.h"

namespace level {

/// Size of every block, in world units.
inline constexpr float kBlockWidth = 1.4f;
inline constexpr float kBlockHeight = 0.32f;
/// The grip of the blocks' surface, the same as the ground's, so that the ball rolls alike on both.
inline constexpr float kBlockFriction = 0.7f;
/// The spawner rides this far above the camera, so new blocks appear just above the top edge of
/// the view (8 above its centre) and scroll in.
inline constexpr float kSpawnerAboveCamera = 9.0f;

/// A gap between a block and a wall narrower than this would hold the ball (0.68 across) on the
/// block's corner: a block that would leave one reaches into the wall instead. What gaps are left
/// are a third wider than the ball, and it falls through them.
inline constexpr float kNarrowestGap = 0.9f;
/// How far a block that reaches into a wall goes in behind its face.
inline constexpr float kIntoWall = 0.12f;

/// Lays out a copy of a column block as it is made, before anything else of it: its spike or bomb
/// stands on a stretch of its own added to the block's end toward the middle of the tower, the
/// block reaches into a wall where it would leave a narrow gap beside it, and what else it
/// carries stands clear of each other, one thing to each half of the block (a pickup that is on
/// every copy takes the half the windows leave, and is left out when they take both).
class BlockLayout : public eng::ComponentOf<BlockLayout> {
public:
    float wallInner = 0.0f;   ///< the walls' inner faces stand at x = ±wallInner; 0: no walls
    column_art::Look look{};  ///< the block's look, for the picture of a longer block
    void creation() override;

protected:
    bool takesPart() const override { return false; }
};

/// The blocks of the column are one-way: the ball jumps up through them from below or from the
/// side and lands on top. Each copy carries this marker, which enrols it with the scene's
/// OneWayBlocks at its creation; it does no work of its own.
class OneWayBlock : public eng::ComponentOf<OneWayBlock> {
public:
    eng::ObjectRef gates;  ///< the object holding the OneWayBlocks
    void creation() override;

protected:
    bool takesPart() const override { return false; }
};

/// Keeps the blocks near the ball solid while the ball is above their top and passable while it
/// is below it. "Above" counts the part of the ball over the block: a ball beside the block, its
/// rim over the corner, is above it once that rim is, so that it lands on the corner instead of
/// slipping through it. A spike or bomb on a block is one-way as well: a ball jumping up through the
/// block passes what stands on it, and meets it coming down on it, or rolling into it once level
/// with the block's top. The blocks are kept in order of height, so each physics step looks only
/// at the few around the ball, however tall the column has grown.
class OneWayBlocks : public eng::ComponentOf<OneWayBlocks> {
public:
    eng::ObjectRef top;  ///< the ball, wired by the scene author; without it every block stays solid
    void add(eng::Object& block);
    void physicsStep() override;

private:
    /// A spike or bomb: solid while the ball is above it, or beside it and level with the block.
    struct Gate {
        eng::Ref<eng::Collider> collider;
        float left, right, bottom, top;  ///< its box; for a bomb, the box round its circle
        float radius;                    ///< a bomb's, 0 for a spike
        bool solid;
    };
    struct Entry {
        eng::ObjectRef block;
        float top;
        float left, right;
        bool solid;
        std::vector<Gate> hazards;  ///< the spikes and bombs on it
    };
    std::vector<Entry> blocks_;  // by height
    /// The ball's circle as last found on top: looked up again only once it is gone or top is
    /// another object (a component added later comes after it, so the first found stays first).
    eng::Ref<eng::CircleCollider> ballCollider_;
};

/// The lowest point of a ball at (x, y) over the stretch [left, right] of x: its bottom when its
/// centre is over it, else where its rim crosses the nearer end (its bottom when beyond reach).
float lowestOver(float x, float y, float radius, float left, float right);

/// What the scene author wires once the column is built.
struct Column {
    prefabyükle& spawner;
    /// Its ball field (top) is the scene author's to set.
    OneWayBlocks& oneWayBlocks;
};

/// Builds the column into s. The spawner object is a child of the main camera, so call this after
/// the camera is made; without a camera it stands still at y = 9. The walls' inner faces stand at
/// x = ±wallInner (0: no walls, no block reaches into one).
Column buildColumn(eng::Scene& s, float wallInner = 0.0f);

}  // namespace level
