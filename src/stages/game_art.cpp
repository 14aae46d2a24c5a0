/*
 * Draws the game scene's pictures in code, as stacks of simple shapes instead of image files. Each
 * public sprite function keeps a static slot and passes it through once(), so the drawing is
 * described at the first call and the same reference comes back afterwards. Layer positions and
 * sizes are fractions of the sprite, with y running down, and a later layer covers the earlier
 * ones, so the order in each list matters. The stars are split in two: starTile() says where each
 * one stands and which size it has, while starSide() and star() turn that size into a side and a
 * picture.
 */
#include "stages/game_art.h"

#include <algorithm>
#include <vector>

#include "platform/render/raster.h"

namespace game_art {

namespace {

using eng::Pattern;
using eng::rgb;
using eng::Shape;
using eng::SpriteLayer;

// Black with zero alpha: as a fill it paints nothing, so only the layer's pattern shows.
constexpr eng::Color kClear = rgb(0x000000, 0);

// Built on first use, then the same sprite every call (the renderer caches it by identity).
template <class Make>
eng::SpriteRef once(eng::SpriteRef& slot, Make make) {
    // The maker runs only while the slot is empty, so whatever its lambda captures counts at the
    // first call alone. A picture that varies needs one slot per variant, as wall() and
    // arrowButton() have for left and right.
    if (!slot) slot = make();
    return slot;
}

}  // namespace

namespace {
// The near stars: twinkles of the Sparkles pattern, in cells of this many world units, over a
// tile a little inside its 9 x 8, their sides between 0.3 and 0.64.
constexpr float kNearStarCell = 0.94f;
// In cells this is 8.1 / 0.94, about 8.6 across, and 7.52 / 0.94 = 8 down. Changing the cell size
// means working out both again.
constexpr float kNearStarsW = 8.1f, kNearStarsH = 7.52f;
// Five steps of 0.068 cover the 0.34 between 0.30 and 0.64, so the step and kStarSizes have to
// change together.
constexpr float kSmallestStar = 0.30f, kStarStep = 0.068f;
}  // namespace

// A VGradient runs from patternColor at the top to fill at the bottom, so the sky is dark blue
// above and purple below. The box overhangs every edge by 0.02 to cover the borders fully. The
// glow is centred at (0.5, 0.95) and wider than the sprite, so only its upper part is in view.
eng::SpriteRef sky() {
    static eng::SpriteRef s;
    return once(s, [] {
        auto sky = std::make_shared<eng::Sprite>();
        sky->smooth = true;
        sky->layers = {
            {.shape = Shape::Box,
             .x = -0.02f,
             .y = -0.02f,
             .w = 1.04f,
             .h = 1.04f,
             .fill = rgb(0x3b2a63),
             .pattern = Pattern::VGradient,
             .patternColor = rgb(0x0a1030)},
            // A purple glow low down.
            {.shape = Shape::Circle,
             .x = -0.3f,
             .y = 0.55f,
             .w = 1.6f,
             .h = 0.8f,
             .fill = kClear,
             .pattern = Pattern::RadialGlow,
             .patternColor = rgb(0x7a4a9a, 70)},
        };
        return eng::SpriteRef(sky);
    });
}

// Worked out once and returned by reference to a static list, which stays valid between calls.
// Positions are world units within one tile, and y changes sign: a sparkle at p.y = 2 is stored at
// -2.
const std::vector<Star>& starTile() {
    static const std::vector<Star> stars = [] {
        std::vector<Star> out;
        for (const eng::Sparkle& p : eng::sparklesIn(kNearStarsW, kNearStarsH, kNearStarCell)) {
            // Sorts the full side, twice halfSize, into steps of kStarStep. A side of 0.4 gives
            // (0.4 - 0.3) / 0.068 = 1.47, so size 1, which starSide() turns back into 0.402. The
            // clamp matters at the top end, where a side of 0.64 could otherwise land one past the
            // last size.
            const int size = std::clamp(int((2.0f * p.halfSize - kSmallestStar) / kStarStep), 0, kStarSizes - 1);
            out.push_back({p.x, -p.y, size});
        }
        return out;
    }();
    return stars;
}

// Takes the middle of the size's step, so a star within the range is drawn at most half a step,
// 0.034, off its true side. Size 0 gives 0.334. It must use the same two constants as the sorting
// in starTile().
float starSide(int size) { return kSmallestStar + (float(std::clamp(size, 0, kStarSizes - 1)) + 0.5f) * kStarStep; }

// The drawing is the same for every size, but each size has its own slot and therefore its own
// identity, which is what the renderer's cache goes by. The size is clamped before it indexes the
// slots.
eng::SpriteRef star(int size) {
    static eng::SpriteRef s[kStarSizes];
    size = std::clamp(size, 0, kStarSizes - 1);
    return once(s[size],
                [] { return eng::makeSprite(SpriteLayer{.shape = Shape::Sparkle, .fill = rgb(0xfff6d8, 85)}); });
}

// The two walls differ only in the lit strip: at the right edge of the left wall, at the left edge
// of the right one. It is added last, so it lies over the brick ends.
eng::SpriteRef wall(bool left) {
    static eng::SpriteRef s[2];
    return once(s[left ? 0 : 1], [left] {
        std::vector<SpriteLayer> ls;
        // The base overhangs the tile so that its edges are fully covered: no seam between tiles.
        ls.push_back({.shape = Shape::Box, .x = -0.05f, .y = -0.02f, .w = 1.1f, .h = 1.04f, .fill = rgb(0x1a2038)});
        // Six courses of bricks, every other one split in two halves.
        const float row = 1.0f / 6.0f, gapX = 0.05f, gapY = 0.012f;
        // Two close shades, picked by index in add(), keep neighbouring bricks apart.
        const eng::Color brick[2] = {rgb(0x353e63), rgb(0x2f3759)};
        // The number of courses must stay even. Course 5 is split and course 0 of the next tile is
        // whole, so the bond carries on across the join; an odd number would put two whole courses
        // together.
        for (int k = 0; k < 6; ++k) {
            float y = k * row + gapY;
            // The gap is taken off above and below, so the joint between two courses is 2 * 0.012
            // = 0.024 of the height.
            float h = row - 2 * gapY;
            // Takes the brick's cell, joints included, and insets it by half of gapX on each side:
            // add(0, 1, ...) draws from 0.025 to 0.975, and neighbours end up a full gapX apart.
            auto add = [&](float x, float w, int shade) {
                ls.push_back({.shape = Shape::RoundedBox,
                              .x = x + gapX * 0.5f,
                              .y = y,
                              .w = w - gapX,
                              .h = h,
                              .fill = brick[shade],
                              .outline = rgb(0x141a2e, 200),
                              .outlineWidth = 0.06f,
                              .cornerRadius = 0.18f,
                              .pattern = Pattern::VGradient,
                              .patternColor = rgb(0x46507a)});
            };
            if (k % 2 == 0) {
                // Whole courses are 0, 2 and 4, with shades 0, 1 and 0.
                add(0.0f, 1.0f, k % 4 == 0 ? 0 : 1);
            } else {
                // The two bricks span -0.5 to 0.5 and 0.5 to 1.5, so the joint falls mid-tile and
                // each shows only its inner half.
                add(-0.5f, 1.0f, 1);
                add(0.5f, 1.0f, 0);
            }
        }
        // The inner edge of the tower catches the light; a soft shadow falls beside it.
        ls.push_back({.shape = Shape::Box,
                      .x = left ? 0.86f : 0.0f,
                      .y = -0.02f,
                      .w = 0.14f,
                      .h = 1.04f,
                      .fill = rgb(0x5d6ca8),
                      .pattern = Pattern::VStripes,
                      .patternColor = rgb(0x7f8fd0),
                      .patternScale = 2.0f});
        // Three times as tall as wide, which makes a course half as high as the tile is wide.
        return eng::makeSprite(ls, 1.0f / 3.0f);
    });
}

// The darkening gradient goes over the stones but under the grass, so the grass keeps its full
// colour.
eng::SpriteRef ground() {
    static eng::SpriteRef s;
    return once(s, [] {
        std::vector<SpriteLayer> ls;
        // A course is about 0.127 of the height and a stone about 0.152 of the width. Neither
        // divides the sprite evenly, so the loops run past its right and bottom edges.
        ls.push_back({.shape = Shape::Box, .x = -0.02f, .y = -0.02f, .w = 1.04f, .h = 1.04f, .fill = rgb(0x141a30)});
        // Courses of stone, each offset by half a stone from the one above.
        const float rowH = 0.7f / 5.5f, stoneW = 1.4f / 9.2f;
        const float gapX = 0.006f, gapY = 0.008f;
        int k = 0;
        // Starts at 0.035, tucked under the grass, which reaches down to 0.05. Eight courses fit,
        // the last starting at about 0.926.
        for (float y = 0.035f; y < 1.0f; y += rowH, ++k) {
            // Odd courses begin half a stone outside the left edge, so no gap is left there. A
            // stone takes the darker shade when k + int(x * 20) divides by 3: in course 0 at x =
            // 0.152 the sum is 3, so it is darker.
            for (float x = (k % 2) ? -stoneW * 0.5f : 0.0f; x < 1.0f; x += stoneW) {
                ls.push_back({.shape = Shape::RoundedBox,
                              .x = x + gapX,
                              .y = y + gapY,
                              .w = stoneW - 2 * gapX,
                              .h = rowH - 2 * gapY,
                              .fill = (k + int(x * 20)) % 3 ? rgb(0x2c3456) : rgb(0x283050),
                              .pattern = Pattern::VGradient,
                              .patternColor = rgb(0x3d4773)});
            }
        }
        // Deeper down, darker.
        ls.push_back({.shape = Shape::Box,
                      .x = -0.02f,
                      .w = 1.04f,
                      .h = 1.02f,
                      .fill = rgb(0x05070f, 200),
                      .pattern = Pattern::VGradient,
                      .patternColor = rgb(0x05070f, 0)});
        // Grass along the top.
        ls.push_back({.shape = Shape::RoundedBox,
                      .x = -0.02f,
                      .w = 1.04f,
                      .h = 0.05f,
                      .fill = rgb(0x2f9e5b),
                      .cornerRadius = 0.5f,
                      .pattern = Pattern::VGradient,
                      .patternColor = rgb(0x7ee0a0)});
        return eng::makeSprite(ls, kGroundAspect);
    });
}

// The moss starts at 0 and the stone at 0.05, so the sprite's top edge is the top of the moss. The
// shadow ends at 1.0, a tenth below the stone. The sprite is five times as wide as tall.
eng::SpriteRef ledge() {
    static eng::SpriteRef s;
    return once(s, [] {
        return eng::makeSprite(
            {
                // A shadow, the stone, and moss along its top.
                {.shape = Shape::RoundedBox,
                 .x = 0.01f,
                 .y = 0.12f,
                 .w = 0.98f,
                 .h = 0.88f,
                 .fill = rgb(0x0d1122, 160),
                 .cornerRadius = 0.35f},
                {.shape = Shape::RoundedBox,
                 .y = 0.05f,
                 .h = 0.85f,
                 .fill = rgb(0x3f4a73),
                 .outline = rgb(0x1a2038),
                 .outlineWidth = 0.07f,
                 .cornerRadius = 0.35f,
                 .pattern = Pattern::VGradient,
                 .patternColor = rgb(0x6a78a8)},
                {.shape = Shape::RoundedBox,
                 .x = 0.01f,
                 .w = 0.98f,
                 .h = 0.38f,
                 .fill = rgb(0x36b36a),
                 .cornerRadius = 0.5f,
                 .pattern = Pattern::VGradient,
                 .patternColor = rgb(0x9af0b8)},
            },
            5.0f);
    });
}

// The margins are equal on opposite sides, so the heart sits at the sprite's centre and does not
// shift when scaled about it.
eng::SpriteRef heart() {
    static eng::SpriteRef s;
    return once(s, [] {
        return eng::makeSprite(SpriteLayer{.shape = Shape::Heart,
                                           .x = 0.05f,
                                           .y = 0.08f,
                                           .w = 0.9f,
                                           .h = 0.84f,
                                           .fill = rgb(0xff3b5c),
                                           .outline = rgb(0x7a0f24),
                                           .outlineWidth = 0.07f,
                                           .pattern = Pattern::RadialGlow,
                                           .patternColor = rgb(0xff9aae)});
    });
}

// The glow has a clear disc of its own on top, so it lights the ring too; as the first disc's
// pattern it would be hidden beneath the ring.
eng::SpriteRef coin() {
    static eng::SpriteRef s;
    return once(s, [] {
        return eng::makeSprite({
            {.shape = Shape::Circle,
             .x = 0.04f,
             .y = 0.04f,
             .w = 0.92f,
             .h = 0.92f,
             .fill = rgb(0xffc93c),
             .outline = rgb(0xa8650a),
             .outlineWidth = 0.08f},
            {.shape = Shape::Ring,
             .x = 0.2f,
             .y = 0.2f,
             .w = 0.6f,
             .h = 0.6f,
             .fill = rgb(0xe09a1a),
             .cornerRadius = 0.12f},
            {.shape = Shape::Circle,
             .x = 0.04f,
             .y = 0.04f,
             .w = 0.92f,
             .h = 0.92f,
             .fill = rgb(0xffffff, 0),
             .pattern = Pattern::RadialGlow,
             .patternColor = rgb(0xfff3b0, 120)},
        });
    });
}

// The head reaches down to 0.58 and the stem starts at 0.5, so the overlap hides the stem's upper
// outline. Both are centred on x = 0.5.
eng::SpriteRef heightArrow() {
    static eng::SpriteRef s;
    return once(s, [] {
        return eng::makeSprite({
            // The stem, then the head over it.
            {.shape = Shape::RoundedBox,
             .x = 0.36f,
             .y = 0.5f,
             .w = 0.28f,
             .h = 0.42f,
             .fill = rgb(0x7fe3ff),
             .outline = rgb(0x1a4a66),
             .outlineWidth = 0.16f},
            {.shape = Shape::Triangle,
             .x = 0.12f,
             .y = 0.08f,
             .w = 0.76f,
             .h = 0.5f,
             .fill = rgb(0x7fe3ff),
             .outline = rgb(0x1a4a66),
             .outlineWidth = 0.08f},
        });
    });
}

// Both bars of the plus are centred on (0.48, 0.49), the centre of the block and not of the
// sprite, because the block is shifted to leave room for its shadow. Move them together.
eng::SpriteRef blockIcon() {
    static eng::SpriteRef s;
    return once(s, [] {
        return eng::makeSprite({
            // A striped block on its shadow, a plus sign on it.
            {.shape = Shape::RoundedBox, .x = 0.1f, .y = 0.2f, .w = 0.84f, .h = 0.72f, .fill = rgb(0x000000, 90)},
            {.shape = Shape::RoundedBox,
             .x = 0.06f,
             .y = 0.14f,
             .w = 0.84f,
             .h = 0.7f,
             .fill = rgb(0xb05cff),
             .outline = rgb(0xffffff),
             .outlineWidth = 0.07f,
             .pattern = Pattern::Stripes,
             .patternColor = rgb(0xd59bff),
             .patternScale = 5.0f},
            {.shape = Shape::RoundedBox,
             .x = 0.43f,
             .y = 0.3f,
             .w = 0.1f,
             .h = 0.38f,
             .fill = rgb(0xffffff),
             .cornerRadius = 0.5f},
            {.shape = Shape::RoundedBox,
             .x = 0.29f,
             .y = 0.44f,
             .w = 0.38f,
             .h = 0.1f,
             .fill = rgb(0xffffff),
             .cornerRadius = 0.5f},
        });
    });
}

// An unrotated triangle points up, so 90 degrees turns it to the right. Its box is centred at x =
// 0.55, right of the disc's centre, because a triangle's bulk lies towards its base.
eng::SpriteRef videoIcon() {
    static eng::SpriteRef s;
    return once(s, [] {
        return eng::makeSprite({
            // A play sign on an orange disc.
            {.shape = Shape::Circle,
             .x = 0.02f,
             .y = 0.02f,
             .w = 0.96f,
             .h = 0.96f,
             .fill = rgb(0xff8a00),
             .outline = rgb(0xffffff, 160),
             .outlineWidth = 0.05f,
             .pattern = Pattern::VGradient,
             .patternColor = rgb(0xffc93c)},
            {.shape = Shape::Triangle,
             .x = 0.36f,
             .y = 0.28f,
             .w = 0.38f,
             .h = 0.44f,
             .fill = rgb(0xffffff),
             .rotationDeg = 90.0f},
        });
    });
}

// Slightly see-through, at 232 of 255, and 2.4 times as wide as tall.
eng::SpriteRef pill() {
    static eng::SpriteRef s;
    return once(s, [] {
        return eng::makeSprite(SpriteLayer{.shape = Shape::RoundedBox,
                                           .fill = rgb(0x0b0f22, 232),
                                           .outline = rgb(0xffffff, 45),
                                           .outlineWidth = 0.05f,
                                           .cornerRadius = 0.5f},
                               2.4f);
    });
}

namespace {
// Builds a new sprite at each call, so callers go through once(). The face colour is at the bottom
// of the disc and top at its upper edge. The arrow points up at 0 degrees and turns clockwise; its
// box stays centred on (0.5, 0.475) at either size.
eng::SpriteRef roundButton(eng::Color face, eng::Color top, float arrowRotation, bool bigArrow) {
    const float s = bigArrow ? 0.44f : 0.38f;
    return eng::makeSprite(
        {
            // A shadowed rim, the disc, and the white arrow on it.
            {.shape = Shape::Circle, .x = 0.02f, .y = 0.05f, .w = 0.96f, .h = 0.95f, .fill = rgb(0x000000, 70)},
            {.shape = Shape::Circle,
             .x = 0.02f,
             .y = 0.02f,
             .w = 0.96f,
             .h = 0.93f,
             .fill = face,
             .outline = rgb(0xffffff, 130),
             .outlineWidth = 0.045f,
             .pattern = Pattern::VGradient,
             .patternColor = top},
            {.shape = Shape::Triangle,
             .x = 0.5f - s * 0.5f,
             .y = 0.475f - s * 0.5f,
             .w = s,
             .h = s,
             .fill = rgb(0xffffff, 235),
             .outline = rgb(0x000000, 60),
             .outlineWidth = 0.06f,
             .rotationDeg = arrowRotation},
        },
        1.0f);
}
}  // namespace

// 270 degrees points left and 90 right. The slot index and the rotation must follow the same flag,
// or the first call would fix the wrong arrow in a slot.
eng::SpriteRef arrowButton(bool left) {
    static eng::SpriteRef s[2];
    return once(s[left ? 0 : 1],
                [left] { return roundButton(rgb(0x2a3366, 150), rgb(0x5b6bb8, 170), left ? 270.0f : 90.0f, false); });
}

// The same disc in green, less see-through than the steering buttons, with the larger arrow left
// pointing up.
eng::SpriteRef jumpButton() {
    static eng::SpriteRef s;
    return once(s, [] { return roundButton(rgb(0x1f9e55, 190), rgb(0x6ee69a, 200), 0.0f, true); });
}

}  // namespace game_art
