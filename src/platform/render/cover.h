#pragma once
// What of a frame's pictures shows. A picture drawn before an opaque one need not be drawn where
// that one covers it: the sky behind the tower's walls and its ground, a star behind a wall. On a
// renderer that pays for every pixel it draws (Mesa's llvmpipe, the software renderer) that is a
// good part of a frame.

#include <vector>

#include "platform/core/types.h"

namespace eng {

/// One picture of a frame, in the order drawn.
struct Drawn {
    RectF rect;          ///< where it is drawn (a negative width or height mirrors it)
    bool hides = false;  ///< an opaque picture, unturned: nothing drawn before it shows through it
};

/// For each picture, the part of its rectangle on the screen that no opaque picture drawn after it
/// hides, as far as a whole band of it is hidden (a side, the top or the bottom); an empty
/// rectangle (width or height 0) when all of it is hidden. Opaque pictures that meet or overlap
/// side by side, or one above the other, hide as one (the tiles of a wall). An opaque picture
/// counts for what it hides only `inset` inside its edges (the pixel its edge is rounded to, say).
std::vector<RectF> shownParts(const std::vector<Drawn>& frame, const RectF& screen, float inset);

}  // namespace eng
