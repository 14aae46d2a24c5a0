/*
 * Draws the game scene's pictures in code, as stacks of simple shapes instead of image files. Each
 * public function owns a static slot and hands it to once with a lambda that builds the layers, so
 * the drawing work is done on the first call and later calls share the result. Inside the lambdas,
 * layer makes a plain shape, and outlined and patterned add to it. Positions and sizes are
 * fractions of the picture with y growing downward, and may run past 0 or 1 to cover the edges.
 * Later layers in a list lie over earlier ones, so the order of the list is part of the drawing.
 */
#include "scenes/game_art.h"

#include <vector>

namespace game_art {

namespace {

using eng::Pattern;
using eng::Shape;
using eng::SpriteLayer;

// x and y are the top left corner of the shape's box, not its centre; whatever is not passed here
// keeps the SpriteLayer default.
SpriteLayer layer(Shape shape, float x, float y, float w, float h, eng::Color fill) {
    SpriteLayer l;
    l.shape = shape;
    l.x = x;
    l.y = y;
    l.w = w;
    l.h = h;
    l.fill = fill;
    return l;
}

// Changes its own copy, so the result has to be used; that also lets calls nest in either order
// with patterned.
SpriteLayer outlined(SpriteLayer l, eng::Color outline, float width) {
    l.outline = outline;
    l.outlineWidth = width;
    return l;
}

// The fill stays as the base colour under the pattern. A fill with alpha 0 leaves just the pattern
// to be seen, as in the sky's glow and the stars. With VGradient, c is the colour at the top and
// the fill the one at the bottom.
SpriteLayer patterned(SpriteLayer l, Pattern p, eng::Color c, float scale = 4.0f) {
    l.pattern = p;
    l.patternColor = c;
    l.patternScale = scale;
    return l;
}

// Built on first use, then the same sprite every call (the renderer caches it by identity).
template <class Make>
eng::SpriteRef once(eng::SpriteRef& slot, Make make) {
    // The slot remembers the result but not what it was made from, so a picture that depends on an
    // argument needs one slot for each value, as wall and arrowButton have.
    if (!slot) slot = make();
    return slot;
}

}  // namespace

eng::SpriteRef sky() {
    static eng::SpriteRef s;
    return once(s, [] {
        SpriteLayer l = patterned(layer(Shape::Box, -0.02f, -0.02f, 1.04f, 1.04f, eng::rgb(0x3b2a63)),
                                  Pattern::VGradient, eng::rgb(0x0a1030));
        // The circle spans 0.55 to 1.35 in height, with its centre at 0.95, so the glow rises from
        // the bottom edge of the sky.
        SpriteLayer glow = patterned(layer(Shape::Circle, -0.3f, 0.55f, 1.6f, 0.8f, eng::rgb(0x000000, 0)),
                                     Pattern::RadialGlow, eng::rgb(0x7a4a9a, 70));
        return eng::makeSprite({l, glow}, 9.2f / 16.4f, 256);
    });
}

eng::SpriteRef stars() {
    static eng::SpriteRef s;
    return once(s, [] {
        // Two fields give depth: the far stars are fainter, with alpha 40 against 85, and use the
        // higher pattern scale.
        SpriteLayer far = patterned(layer(Shape::Box, 0, 0, 1, 1, eng::rgb(0x000000, 0)), Pattern::Sparkles,
                                    eng::rgb(0xcfd8ff, 40), 30.0f);
        SpriteLayer near = patterned(layer(Shape::Box, 0.05f, 0.03f, 0.9f, 0.94f, eng::rgb(0x000000, 0)),
                                     Pattern::Sparkles, eng::rgb(0xfff6d8, 85), 8.0f);
        return eng::makeSprite({far, near}, 9.0f / 8.0f, 512);
    });
}

eng::SpriteRef wall(bool left) {
    static eng::SpriteRef s[2];
    // Slot 0 is the left wall and slot 1 the right; the bricks are the same in both, and just the
    // lit edge changes sides.
    return once(s[left ? 0 : 1], [left] {
        std::vector<SpriteLayer> ls;
        // The base overhangs the tile so that its edges are fully covered: no seam between tiles.
        ls.push_back(layer(Shape::Box, -0.05f, -0.02f, 1.1f, 1.04f, eng::rgb(0x1a2038)));
        // Six courses of bricks, every other one split in two halves.
        const float row = 1.0f / 6.0f, gapX = 0.05f, gapY = 0.012f;
        const eng::Color brick[2] = {eng::rgb(0x353e63), eng::rgb(0x2f3759)};
        for (int k = 0; k < 6; ++k) {
            // A course is 1/6 high, about 0.167, and gives up 0.012 at top and bottom, so the
            // joint between two courses is 0.024.
            float y = k * row + gapY;
            float h = row - 2 * gapY;
            // Takes the brick's span with its joints and trims half of gapX from each end: add(0,
            // 1, ...) draws from 0.025 to 0.975. It reads y and h of the current course by
            // reference.
            auto add = [&](float x, float w, int shade) {
                SpriteLayer b = layer(Shape::RoundedBox, x + gapX * 0.5f, y, w - gapX, h, brick[shade]);
                b.cornerRadius = 0.18f;
                b = patterned(b, Pattern::VGradient, eng::rgb(0x46507a));
                ls.push_back(outlined(b, eng::rgb(0x141a2e, 200), 0.06f));
            };
            // Even courses hold one whole brick; the shade alternates among them: 0 for k = 0 and
            // 4, 1 for k = 2.
            if (k % 2 == 0) {
                add(0.0f, 1.0f, k % 4 == 0 ? 0 : 1);
            } else {
                // Both bricks are full width but hang half outside the tile, so the joint falls in
                // the middle, from 0.475 to 0.525.
                add(-0.5f, 1.0f, 1);
                add(0.5f, 1.0f, 0);
            }
        }
        // The inner edge of the tower catches the light; a soft shadow falls beside it.
        const float edgeX = left ? 0.86f : 0.0f;
        ls.push_back(patterned(layer(Shape::Box, edgeX, -0.02f, 0.14f, 1.04f, eng::rgb(0x5d6ca8)), Pattern::VStripes,
                               eng::rgb(0x7f8fd0), 2.0f));
        return eng::makeSprite(ls, 1.0f / 3.0f, 256);
    });
}

eng::SpriteRef ground() {
    static eng::SpriteRef s;
    return once(s, [] {
        std::vector<SpriteLayer> ls;
        ls.push_back(layer(Shape::Box, -0.02f, -0.02f, 1.04f, 1.04f, eng::rgb(0x141a30)));
        // Courses of stone, each offset by half a stone from the one above.
        const float rowH = 0.7f / 5.5f, stoneW = 1.4f / 9.2f;
        // The stones are sized for a ground of 9.2 by 5.5 units: 1.4 wide and 0.7 high there,
        // which makes about 0.152 and 0.127 as fractions.
        const float gapX = 0.006f, gapY = 0.008f;
        int k = 0;
        // Eight courses fit the condition; the last starts near 0.926 and runs past the bottom
        // edge, so no bare strip is left there.
        for (float y = 0.035f; y < 1.0f; y += rowH, ++k) {
            for (float x = (k % 2) ? -stoneW * 0.5f : 0.0f; x < 1.0f; x += stoneW) {
                // The shade follows from the course and the position, so each build gives the same
                // picture. In course 0 the stones start at x * 20 = 0, 3.04, 6.08 and so on, which
                // truncate to multiples of 3, and the whole course is darker; in course 2 the
                // remainder is 2 and it is lighter.
                SpriteLayer b = layer(Shape::RoundedBox, x + gapX, y + gapY, stoneW - 2 * gapX, rowH - 2 * gapY,
                                      (k + int(x * 20)) % 3 ? eng::rgb(0x2c3456) : eng::rgb(0x283050));
                b.cornerRadius = 0.2f;
                ls.push_back(patterned(b, Pattern::VGradient, eng::rgb(0x3d4773)));
            }
        }
        // Deeper down, darker.
        ls.push_back(patterned(layer(Shape::Box, -0.02f, 0.0f, 1.04f, 1.02f, eng::rgb(0x05070f, 200)),
                               Pattern::VGradient, eng::rgb(0x05070f, 0)));
        // Added after the darkening layer, so it keeps its full colour, and it covers the top
        // joint of the first course.
        SpriteLayer grass = patterned(layer(Shape::RoundedBox, -0.02f, 0, 1.04f, 0.05f, eng::rgb(0x2f9e5b)),
                                      Pattern::VGradient, eng::rgb(0x7ee0a0));
        grass.cornerRadius = 0.5f;
        ls.push_back(grass);
        return eng::makeSprite(ls, kGroundAspect, 512);
    });
}

eng::SpriteRef ledge() {
    static eng::SpriteRef s;
    return once(s, [] {
        // Reaches down to 1.0 while the stone ends at 0.9, so a strip of shadow shows below the
        // ledge.
        SpriteLayer shadow = layer(Shape::RoundedBox, 0.01f, 0.12f, 0.98f, 0.88f, eng::rgb(0x0d1122, 160));
        shadow.cornerRadius = 0.35f;
        SpriteLayer stone = patterned(layer(Shape::RoundedBox, 0, 0.05f, 1, 0.85f, eng::rgb(0x3f4a73)),
                                      Pattern::VGradient, eng::rgb(0x6a78a8));
        stone.cornerRadius = 0.35f;
        stone = outlined(stone, eng::rgb(0x1a2038), 0.07f);
        // Starts 0.05 above the stone and hangs over its upper part.
        SpriteLayer moss = patterned(layer(Shape::RoundedBox, 0.01f, 0, 0.98f, 0.38f, eng::rgb(0x36b36a)),
                                     Pattern::VGradient, eng::rgb(0x9af0b8));
        moss.cornerRadius = 0.5f;
        return eng::makeSprite({shadow, stone, moss}, 5.0f, 256);
    });
}

eng::SpriteRef heart() {
    static eng::SpriteRef s;
    return once(s, [] {
        SpriteLayer h = outlined(patterned(layer(Shape::Heart, 0.05f, 0.08f, 0.9f, 0.84f, eng::rgb(0xff3b5c)),
                                           Pattern::RadialGlow, eng::rgb(0xff9aae)),
                                 eng::rgb(0x7a0f24), 0.07f);
        return eng::makeSprite(h);
    });
}

eng::SpriteRef coin() {
    static eng::SpriteRef s;
    return once(s, [] {
        SpriteLayer c =
            outlined(layer(Shape::Circle, 0.04f, 0.04f, 0.92f, 0.92f, eng::rgb(0xffc93c)), eng::rgb(0xa8650a), 0.08f);
        SpriteLayer ring = layer(Shape::Ring, 0.2f, 0.2f, 0.6f, 0.6f, eng::rgb(0xe09a1a));
        ring.cornerRadius = 0.12f;
        // Same circle as the coin but with a clear fill: it is listed last so that the glow lies
        // over the ring too.
        SpriteLayer shine = patterned(layer(Shape::Circle, 0.04f, 0.04f, 0.92f, 0.92f, eng::rgb(0xffffff, 0)),
                                      Pattern::RadialGlow, eng::rgb(0xfff3b0, 120));
        return eng::makeSprite({c, ring, shine});
    });
}

eng::SpriteRef heightArrow() {
    static eng::SpriteRef s;
    return once(s, [] {
        SpriteLayer t =
            outlined(layer(Shape::Triangle, 0.12f, 0.08f, 0.76f, 0.5f, eng::rgb(0x7fe3ff)), eng::rgb(0x1a4a66), 0.08f);
        SpriteLayer stem = outlined(layer(Shape::RoundedBox, 0.36f, 0.5f, 0.28f, 0.42f, eng::rgb(0x7fe3ff)),
                                    eng::rgb(0x1a4a66), 0.16f);
        // The stem starts at 0.5 and the head ends at 0.58; the head comes second so that it hides
        // the stem's upper end.
        return eng::makeSprite({stem, t});
    });
}

eng::SpriteRef blockIcon() {
    static eng::SpriteRef s;
    return once(s, [] {
        SpriteLayer shadow = layer(Shape::RoundedBox, 0.1f, 0.2f, 0.84f, 0.72f, eng::rgb(0x000000, 90));
        SpriteLayer b = patterned(layer(Shape::RoundedBox, 0.06f, 0.14f, 0.84f, 0.7f, eng::rgb(0xb05cff)),
                                  Pattern::Stripes, eng::rgb(0xd59bff), 5.0f);
        b = outlined(b, eng::rgb(0xffffff), 0.07f);
        // The two bars cross at (0.48, 0.49), the centre of the block; moving the block means
        // moving both.
        SpriteLayer plus1 = layer(Shape::RoundedBox, 0.43f, 0.3f, 0.1f, 0.38f, eng::rgb(0xffffff));
        SpriteLayer plus2 = layer(Shape::RoundedBox, 0.29f, 0.44f, 0.38f, 0.1f, eng::rgb(0xffffff));
        plus1.cornerRadius = plus2.cornerRadius = 0.5f;
        return eng::makeSprite({shadow, b, plus1, plus2});
    });
}

eng::SpriteRef videoIcon() {
    static eng::SpriteRef s;
    return once(s, [] {
        SpriteLayer base = patterned(layer(Shape::Circle, 0.02f, 0.02f, 0.96f, 0.96f, eng::rgb(0xff8a00)),
                                     Pattern::VGradient, eng::rgb(0xffc93c));
        base = outlined(base, eng::rgb(0xffffff, 160), 0.05f);
        // An unrotated triangle points up, so 90 degrees turns it to the right. Its box is centred
        // at 0.55, slightly right of the disc's centre at 0.5.
        SpriteLayer play = layer(Shape::Triangle, 0.36f, 0.28f, 0.38f, 0.44f, eng::rgb(0xffffff));
        play.rotationDeg = 90.0f;
        return eng::makeSprite({base, play});
    });
}

eng::SpriteRef pill() {
    static eng::SpriteRef s;
    return once(s, [] {
        SpriteLayer p =
            outlined(layer(Shape::RoundedBox, 0, 0, 1, 1, eng::rgb(0x0b0f22, 150)), eng::rgb(0xffffff, 45), 0.05f);
        p.cornerRadius = 0.5f;
        return eng::makeSprite(p, 2.4f, 256);
    });
}

namespace {
// arrowRotation is in degrees: 0 points up, 90 right, 270 left. The dark rim lies 0.03 lower than
// the disc and shows beneath it as a shadow.
eng::SpriteRef roundButton(eng::Color face, eng::Color top, float arrowRotation, bool bigArrow) {
    SpriteLayer rim = layer(Shape::Circle, 0.02f, 0.05f, 0.96f, 0.95f, eng::rgb(0x000000, 70));
    SpriteLayer disc =
        outlined(patterned(layer(Shape::Circle, 0.02f, 0.02f, 0.96f, 0.93f, face), Pattern::VGradient, top),
                 eng::rgb(0xffffff, 130), 0.045f);
    const float s = bigArrow ? 0.44f : 0.38f;
    // Subtracting half of s keeps the arrow centred at (0.5, 0.475) for either size: with s = 0.38
    // its corner is at (0.31, 0.285).
    SpriteLayer arrow = layer(Shape::Triangle, 0.5f - s * 0.5f, 0.475f - s * 0.5f, s, s, eng::rgb(0xffffff, 235));
    arrow.rotationDeg = arrowRotation;
    arrow = outlined(arrow, eng::rgb(0x000000, 60), 0.06f);
    return eng::makeSprite({rim, disc, arrow}, 1.0f, 192);
}
}  // namespace

eng::SpriteRef arrowButton(bool left) {
    static eng::SpriteRef s[2];
    return once(s[left ? 0 : 1], [left] {
        return roundButton(eng::rgb(0x2a3366, 150), eng::rgb(0x5b6bb8, 170), left ? 270.0f : 90.0f, false);
    });
}

eng::SpriteRef jumpButton() {
    static eng::SpriteRef s;
    // The arrow stays upright and takes the larger size, which with the green face sets this
    // button apart from the steering pair.
    return once(s, [] { return roundButton(eng::rgb(0x1f9e55, 190), eng::rgb(0x6ee69a, 200), 0.0f, true); });
}

}  // namespace game_art
