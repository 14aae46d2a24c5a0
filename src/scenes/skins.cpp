#include "scenes/skins.h"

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

SpriteLayer disc(float inset = 0.0f) {
    SpriteLayer l;
    l.shape = Shape::Circle;
    l.x = l.y = inset;
    l.w = l.h = 1.0f - 2.0f * inset;
    return l;
}

/// The lit body of a ball: the colour shaded toward the lower right, a highlight at the upper left.
SpriteLayer body(Color fill, Color highlight) {
    SpriteLayer l = disc();
    l.fill = fill;
    l.pattern = Pattern::Sphere;
    l.patternColor = highlight;
    return l;
}

/// A pattern painted over the body, the body's shading left to show through its gaps.
SpriteLayer over(Pattern p, Color ink, float scale, float inset = 0.0f) {
    SpriteLayer l = disc(inset);
    l.fill = kClear;
    l.pattern = p;
    l.patternColor = ink;
    l.patternScale = scale;
    return l;
}

/// The last layer of every ball: a gloss over whatever lies below, and the dark rim.
SpriteLayer gloss(Color rim, float rimWidth = 0.045f) {
    SpriteLayer l = disc();
    l.fill = kClear;
    l.pattern = Pattern::Sphere;
    l.patternColor = rgb(0xffffff, 190);
    l.outline = rim;
    l.outlineWidth = rimWidth;
    return l;
}

SpriteLayer ring(float inset, float band, Color c) {
    SpriteLayer l = disc(inset);
    l.shape = Shape::Ring;
    l.fill = c;
    l.cornerRadius = band;
    return l;
}

/// The main colour of each skin, also the tint of its locked silhouette.
constexpr std::array<Color, kCount> kMainColour = {rgb(0xf4f6fa), rgb(0x2f80ed), rgb(0x1fa85a), rgb(0xff5a1f),
                                                   rgb(0x2a1b5e), rgb(0x38c8ff), rgb(0xffc21a)};

std::vector<SpriteLayer> design(int n) {
    const Color main = kMainColour[size_t(n)];
    switch (n) {
        case 0: {  // the starting ball: white with one soft seam, so its roll shows
            SpriteLayer seam;
            seam.shape = Shape::RoundedBox;
            seam.x = 0.1f;
            seam.y = 0.455f;
            seam.w = 0.8f;
            seam.h = 0.09f;
            seam.cornerRadius = 0.5f;
            seam.fill = rgb(0xb8c4dc);
            return {body(main, rgb(0xffffff)), seam, gloss(rgb(0x2b3142))};
        }
        case 1:  // blue with white polka dots
            return {body(main, rgb(0xcfe6ff)), over(Pattern::Dots, rgb(0xffffff, 235), 3.2f), gloss(rgb(0x0d2b5c))};
        case 2:  // mint candy stripes on green
            return {body(main, rgb(0xe6ffe9)), over(Pattern::Stripes, rgb(0xd9ffb8, 225), 4.5f), gloss(rgb(0x0b3d20))};
        case 3: {  // a flame swirl: three arms that show the spin
            SpriteLayer core = disc(0.40f);
            core.fill = rgb(0xfff3b0);
            core.pattern = Pattern::RadialGlow;
            core.patternColor = rgb(0xffffff);
            return {body(main, rgb(0xffe3a0)), over(Pattern::Swirl, rgb(0xffd23f, 240), 3.0f), core,
                    gloss(rgb(0x5a1500))};
        }
        case 4: {  // a galaxy: two glowing arms, scattered stars and a bright core
            SpriteLayer core = disc(0.34f);
            core.fill = kClear;
            core.pattern = Pattern::RadialGlow;
            core.patternColor = rgb(0xffd6ff, 235);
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
            SpriteLayer star = disc(0.22f);
            star.shape = Shape::Star;
            star.fill = rgb(0xd7261e);
            star.pattern = Pattern::VGradient;
            star.patternColor = rgb(0xff6a4a);
            star.outline = rgb(0xfff3b0);
            star.outlineWidth = 0.09f;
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
    SpriteLayer shadow = body(darkened(kMainColour[size_t(n)]), rgb(0x4a5470));
    shadow.outline = rgb(0x3a4258);
    shadow.outlineWidth = 0.05f;

    SpriteLayer shackle;
    shackle.shape = Shape::Ring;
    shackle.x = 0.345f, shackle.y = 0.20f, shackle.w = 0.31f, shackle.h = 0.40f;
    shackle.cornerRadius = 0.24f;
    shackle.fill = rgb(0xaab3c5);

    SpriteLayer lockBody;
    lockBody.shape = Shape::RoundedBox;
    lockBody.x = 0.27f, lockBody.y = 0.42f, lockBody.w = 0.46f, lockBody.h = 0.34f;
    lockBody.cornerRadius = 0.2f;
    lockBody.fill = rgb(0xc9d0de);
    lockBody.pattern = Pattern::VGradient;
    lockBody.patternColor = rgb(0xf4f7fc);
    lockBody.outline = rgb(0x6c7690);
    lockBody.outlineWidth = 0.07f;

    SpriteLayer hole;
    hole.shape = Shape::Circle;
    hole.x = 0.46f, hole.y = 0.51f, hole.w = 0.08f, hole.h = 0.08f;
    hole.fill = rgb(0x2a3042);
    SpriteLayer slot = hole;
    slot.shape = Shape::Triangle;
    slot.x = 0.465f, slot.y = 0.55f, slot.w = 0.07f, slot.h = 0.11f;

    return {shadow, shackle, lockBody, hole, slot};
}

}  // namespace

eng::SpriteRef picture(int n) {
    static std::array<eng::SpriteRef, kCount> cache;
    if (n < 0 || n >= kCount) n = 0;
    if (!cache[size_t(n)]) {
        auto s = std::make_shared<eng::Sprite>();
        s->layers = design(n);
        s->resolution = 256;
        s->name = "skin" + std::to_string(n);
        cache[size_t(n)] = s;
    }
    return cache[size_t(n)];
}

eng::SpriteRef locked(int n) {
    static std::array<eng::SpriteRef, kCount> cache;
    if (n < 0 || n >= kCount) n = 0;
    if (!cache[size_t(n)]) {
        auto s = std::make_shared<eng::Sprite>();
        s->layers = padlocked(n);
        s->resolution = 192;
        s->name = "locked" + std::to_string(n);
        cache[size_t(n)] = s;
    }
    return cache[size_t(n)];
}

const char* name(int n) {
    static constexpr std::array<const char*, kCount> names = {"Başlangıç", "Mavi Benek", "Şeker",     "Alev Girdabı",
                                                              "Galaksi",   "Disko",      "Altın Kral"};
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
