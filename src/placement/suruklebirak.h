#pragma once
// Moves a dropped coloured block under the pointer and fixes it for good when the pointer is let
// go. One on every coloured block.
//
// Waiting (tag "renkliblok", solid, arrows shown) -> Held (pressed on: grows a little, follows the
// pointer, passes through solid things from the frame after the pick-up) -> Fixed (let go: tag
// "sabit", resting size, solid, arrows gone). A fixed block never moves again.
//
// A component moves only its own block: a press on the ball, a hazard, a column block or another
// coloured block leaves it alone, and a release fixes nothing that was not picked up.

#include "platform/core/types.h"
#include "platform/world/object.h"

class sürüklebırak : public eng::ComponentOf<sürüklebırak> {
public:
    /// Depth of a dropped block, the depth of the column's blocks too.
    static constexpr float kBlokDerinliği = 10.55f;

    // --- fields, in declaration order ---
    /// The block this component moves and fixes: in the template, the block itself.
    eng::ObjectRef sürüklenen;

private:
    bool Sürüklemedurumu = false;
    /// From the pointer's world point to the block's position, taken at the pick-up.
    eng::Vec3 yerdeğişimi{};

public:
    /// The arrows that show the block can still be moved; destroyed on release.
    eng::ObjectRef hareketliyönokları;

    /// Size of a block while it is held, and once it is fixed.
    static constexpr eng::Vec2 kTutulanBoyut{1.147051f, 1.372704f};
    static constexpr eng::Vec2 kDuranBoyut{1.047051f, 1.272704f};
    /// How far beyond the pointer the pick-up query looks, away from the world origin.
    static constexpr float kArama = 1.0f;

    void frameUpdate() override;

private:
    /// The primary pointer (the mouse, or the first finger) is held down in this frame.
    bool Tıklama() const;
    /// The primary pointer's screen position, depth 0, in world coordinates of the main camera.
    eng::Vec3 Pozisyon() const;
    void Sürükle();
    void Bırak();

    /// Whether the press at world point p lands on this component's own block, still movable.
    bool bloğumaBasıldı(eng::Vec3 p) const;
    /// One press moves one block: another block of the scene is being dragged already.
    bool başkasıTutuluyor() const;
    /// The block and its first child: triggers (true) or solid (false).
    void geçirgen(bool trigger);

    friend struct sürüklebırakInspector;  // tests read the private state
};

/// Tests: read-only access to the private state.
struct sürüklebırakInspector {
    static bool Sürüklemedurumu(const sürüklebırak& s) { return s.Sürüklemedurumu; }
    static eng::Vec3 yerdeğişimi(const sürüklebırak& s) { return s.yerdeğişimi; }
};
