#pragma once
// The block catalogue: the sixteen block rules of the spawner as data, and the spawner's per-frame
// pass as the table of its steps. Each rule has its band of camera heights, the template it
// copies, its placement across the screen and its windows, the camera heights at which the copy
// carries a spike, a bomb, an extra life, coins or a gold chest. Every bound is inclusive.

#include <array>
#include <vector>

#include "level/prefabyukle.h"
#include "placement/suruklebirak.h"

namespace level {

/// A field of the spawner that holds a template or a template part.
using SpawnerField = eng::ObjectRef prefabyükle::*;

enum class Placement {
    ThreeLanes,  ///< an integer lane first, then x within it
    OneLane,     ///< x across almost the whole width, no lane drawn
};

/// A horizontal range that x is drawn from, both ends included.
struct Lane {
    float xMin, xMax;
};

/// Lane r of a three-lane rule: 0 middle, 1 left, 2 right. The right lane ends at 2.0, not 2.2.
inline constexpr std::array<Lane, 3> kThreeLanes = {{{-1.0f, 1.0f}, {-2.2f, -1.5f}, {1.5f, 2.0f}}};
inline constexpr Lane kOneLane{-2.7f, 2.7f};

/// While the camera height is within [lo, hi], the copy carries child k of the part.
struct Window {
    float lo, hi;
    SpawnerField part;
    int child;
};

/// Child k of the part is switched off.
struct Reset {
    SpawnerField part;
    int child;
};

struct BlockRule {
    const char* name;  ///< its name among the spawner's block rules
    float low, high;   ///< the band of camera heights
    SpawnerField blockTemplate;
    Placement placement;
    std::vector<Window> windows;
};

/// One step of the per-frame pass: a block rule, or a reset.
struct Step {
    constexpr Step(const BlockRule& r) : rule(&r) {}  // NOLINT: implicit, a rule in the pass table
    constexpr Step(SpawnerField part, int child) : reset{part, child} {}

    const BlockRule* rule = nullptr;  ///< a rule step's rule; none for a reset step
    Reset reset{};
};

/// New blocks need the camera this far above the height of the last one.
inline constexpr float kSpacing = 1.1f;
/// The spacing test of a block rule: the camera at h has climbed at least kSpacing above the last
/// copy's height. In single precision on purpose: a climb of exactly 1.1f passes.
constexpr bool climbedEnough(float h, float lastCopy) { return h - lastCopy >= kSpacing; }
/// Depth of every copy.
inline constexpr float kBlockDepth = sürüklebırak::kBlockDepth;

namespace catalogue {

extern const BlockRule Blok1mor, Blok1mavi, Blok1kırmızı, Blok1yeşil;
extern const BlockRule Blok2k_m, Blok2m_p, Blok2p_t, Blok2y_m;
extern const BlockRule Blok3mor, Blok4çizigilibeyaz, Blok4çizigilituruncu, Blok3açıkm_y;
extern const BlockRule Blok3t_m, Blok3pembe, Blok3m_y, Blok4çizigiliyeşil;

/// The per-frame pass, every frame in this order: the sixteen rules, five resets among them (each
/// after the rule whose bombs it switches off), then 42 more resets; 47 resets in all. A rule
/// that makes a block sets the height of the last copy, so every rule after it in the same pass
/// makes nothing: a camera height on a bound shared by two bands goes to the rule that comes first.
extern const std::array<Step, 63> pass;

/// The sixteen rules in band order, from 6 to 486 (as their bands put them).
extern const std::array<const BlockRule*, 16> rules;

}  // namespace catalogue
}  // namespace level
