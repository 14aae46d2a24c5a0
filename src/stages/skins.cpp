#include "stages/skins.h"

#include <array>
#include <string>

namespace skins {

namespace {

using eng::Color;
using eng::Pattern;
using eng::rgb;
using eng::Shape;
using eng::SpriteLayer;

constexpr Color kClear{0, 0, 0, 0};

/// The layer l drawn over the middle of the ball, `by` in from its edge all round.
SpriteLayer inset(SpriteLayer l, float by) {
    l.x = l.y = by;
    l.w = l.h = 1.0f - 2.0f * by;
    return l;
}

/// The lit body of a ball: the colour shaded toward the lower right, a highlight at the upper left.
SpriteLayer body(Color fill, Color highlight) {
    return {.shape = Shape::Circle, .fill = fill, .pattern = Pattern::Sphere, .patternColor = highlight};
}

/// A pattern painted over the body, the body's shading left to show through its gaps.
SpriteLayer over(Pattern p, Color ink, float scale, float by = 0.0f) {
    return inset({.shape = Shape::Circle, .fill = kClear, .pattern = p, .patternColor = ink, .patternScale = scale},
                 by);
}

/// The last layer of every ball: a gloss over whatever lies below, and the dark rim.
SpriteLayer gloss(Color rim, float rimWidth = 0.045f) {
    return {.shape = Shape::Circle,
            .fill = kClear,
            .outline = rim,
            .outlineWidth = rimWidth,
            .pattern = Pattern::Sphere,
            .patternColor = rgb(0xffffff, 190)};
}

SpriteLayer ring(float by, float band, Color c) {
    return inset({.shape = Shape::Ring, .fill = c, .cornerRadius = band}, by);
}

/// The main colour of each skin, also the tint of its locked silhouette.
constexpr std::array<Color, kCount> kMainColour = {rgb(0xf4f6fa), rgb(0x2f80ed), rgb(0x1fa85a), rgb(0xff5a1f),
                                                   rgb(0x2a1b5e), rgb(0x38c8ff), rgb(0xffc21a)};

std::vector<SpriteLayer> design(int n) {
    const Color main = kMainColour[size_t(n)];
    switch (n) {
        case 0: {  // the starting ball: white with one soft seam, so its roll shows
            const SpriteLayer seam{.shape = Shape::RoundedBox,
                                   .x = 0.1f,
                                   .y = 0.455f,
                                   .w = 0.8f,
                                   .h = 0.09f,
                                   .fill = rgb(0xb8c4dc),
                                   .cornerRadius = 0.5f};
            return {body(main, rgb(0xffffff)), seam, gloss(rgb(0x2b3142))};
        }
        case 1:  // blue with white polka dots
            return {body(main, rgb(0xcfe6ff)), over(Pattern::Dots, rgb(0xffffff, 235), 3.2f), gloss(rgb(0x0d2b5c))};
        case 2:  // mint candy stripes on green
            return {body(main, rgb(0xe6ffe9)), over(Pattern::Stripes, rgb(0xd9ffb8, 225), 4.5f), gloss(rgb(0x0b3d20))};
        case 3: {  // a flame swirl: three arms that show the spin
            const SpriteLayer core = inset({.shape = Shape::Circle,
                                            .fill = rgb(0xfff3b0),
                                            .pattern = Pattern::RadialGlow,
                                            .patternColor = rgb(0xffffff)},
                                           0.40f);
            return {body(main, rgb(0xffe3a0)), over(Pattern::Swirl, rgb(0xffd23f, 240), 3.0f), core,
                    gloss(rgb(0x5a1500))};
        }
        case 4: {  // a galaxy: two glowing arms, scattered stars and a bright core
            const SpriteLayer core = inset({.shape = Shape::Circle,
                                            .fill = kClear,
                                            .pattern = Pattern::RadialGlow,
                                            .patternColor = rgb(0xffd6ff, 235)},
                                           0.34f);
            return {body(main, rgb(0xb9a6ff)),
                    over(Pattern::Swirl, rgb(0xd65bff, 215), 2.0f),
                    over(Pattern::Swirl, rgb(0x57d2ff, 120), 2.0f, 0.12f),
                    over(Pattern::Sparkles, rgb(0xffffff, 240), 4.5f),
                    core,
                    gloss(rgb(0x0d0626))};
        }
        case 5:  // a disco ball: cyan and pink mirror tiles, sparkles and a bright rim
            return {body(main, rgb(0xffffff)), over(Pattern::Checker, rgb(0xff5ad9, 165), 7.0f),
                    over(Pattern::Sparkles, rgb(0xffffff), 3.5f), ring(0.045f, 0.05f, rgb(0xffffff, 200)),
                    gloss(rgb(0x2a0a52), 0.05f)};
        default: {  // the king's ball: gold with rings, a red star and sparkles
            const SpriteLayer star = inset({.shape = Shape::Star,
                                            .fill = rgb(0xd7261e),
                                            .outline = rgb(0xfff3b0),
                                            .outlineWidth = 0.09f,
                                            .pattern = Pattern::VGradient,
                                            .patternColor = rgb(0xff6a4a)},
                                           0.22f);
            return {body(main, rgb(0xfffbe0)),
                    over(Pattern::Rings, rgb(0xffe680, 130), 3.0f),
                    ring(0.06f, 0.035f, rgb(0xfff0a0, 220)),
                    star,
                    over(Pattern::Sparkles, rgb(0xffffff), 4.0f),
                    gloss(rgb(0x6e4200), 0.06f)};
        }
    }
}

Color darkened(Color c) {
    auto mix = [](uint8_t v, uint8_t base) { return uint8_t(float(v) * 0.22f + float(base) * 0.78f); };
    return Color{mix(c.r, 0x15), mix(c.g, 0x1a), mix(c.b, 0x26), 255};
}

std::vector<SpriteLayer> padlocked(int n) {
    return {
        // The ball's dark silhouette, and a padlock over it.
        {.shape = Shape::Circle,
         .fill = darkened(kMainColour[size_t(n)]),
         .outline = rgb(0x3a4258),
         .outlineWidth = 0.05f,
         .pattern = Pattern::Sphere,
         .patternColor = rgb(0x4a5470)},
        {.shape = Shape::Ring,
         .x = 0.345f,
         .y = 0.20f,
         .w = 0.31f,
         .h = 0.40f,
         .fill = rgb(0xaab3c5),
         .cornerRadius = 0.24f},
        {.shape = Shape::RoundedBox,
         .x = 0.27f,
         .y = 0.42f,
         .w = 0.46f,
         .h = 0.34f,
         .fill = rgb(0xc9d0de),
         .outline = rgb(0x6c7690),
         .outlineWidth = 0.07f,
         .cornerRadius = 0.2f,
         .pattern = Pattern::VGradient,
         .patternColor = rgb(0xf4f7fc)},
        // The keyhole.
        {.shape = Shape::Circle, .x = 0.46f, .y = 0.51f, .w = 0.08f, .h = 0.08f, .fill = rgb(0x2a3042)},
        {.shape = Shape::Triangle, .x = 0.465f, .y = 0.55f, .w = 0.07f, .h = 0.11f, .fill = rgb(0x2a3042)},
    };
}

/// Picture n of a family (skinN, lockedN), built on first use; 0 outside 0..6.
using Family = std::array<eng::SpriteRef, kCount>;
eng::SpriteRef named(Family& cache, int n, const char* name, std::vector<SpriteLayer> (*layers)(int), int resolution) {
    if (n < 0 || n >= kCount) n = 0;
    if (!cache[size_t(n)]) {
        auto s = std::make_shared<eng::Sprite>();
        s->layers = layers(n);
        s->resolution = resolution;
        s->name = name + std::to_string(n);
        cache[size_t(n)] = s;
    }
    return cache[size_t(n)];
}

}  // namespace

eng::SpriteRef picture(int n) {
    static Family cache;
    return named(cache, n, "skin", design, 256);
}

eng::SpriteRef locked(int n) {
    static Family cache;
    return named(cache, n, "locked", padlocked, 192);
}

const char* name(int n) {
    static constexpr std::array<const char*, kCount> names = {"Classic", "Blue Dots", "Candy",    "Fire Swirl",
                                                              "Galaxy",  "Disco",     "Gold King"};
    return (n >= 0 && n < kCount) ? names[size_t(n)] : "";
}

eng::AnimationControllerRef spinning() {
    static auto spin = [] {
        auto a = std::make_shared<eng::AnimationController>();
        a->name = "dönentoplar";
        a->spinDegreesPerSecond = -240.0f;
        return eng::AnimationControllerRef(a);
    }();
    return spin;
}

}  // namespace skins
