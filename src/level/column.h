#pragma once
// The climbable column of the game scene: the block spawner and the sixteen block templates with
// their forty parts (spikes, bombs, extra lives, coins and gold chests on the blocks).

#include <vector>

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
/// slipping through it. The blocks are kept in order of height, so each physics step looks only at the
/// few around the ball, however tall the column has grown.
class OneWayBlocks : public eng::ComponentOf<OneWayBlocks> {
public:
    eng::ObjectRef top;  ///< the ball, wired by the scene author; without it every block stays solid
    void add(eng::Object& block);
    void physicsStep() override;

private:
    struct Entry {
        eng::ObjectRef block;
        float top;
        float left, right;
        bool solid;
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
/// the camera is made; without a camera it stands still at y = 9.
Column buildColumn(eng::Scene& s);

}  // namespace level
