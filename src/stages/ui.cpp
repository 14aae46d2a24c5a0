/*
 * Makes the sprites and objects that screens are put together from. Sprites are lists of layers
 * placed in fractions of the picture, with later layers drawn over earlier ones; button and coin
 * sprites are kept and shared, the others are made anew on each call. The builders create an
 * object, attach its components and return what the caller will want to adjust. Those that place
 * things in the world take screen pixels and convert them at 16 world units to the screen's
 * height, the height that screenCamera shows.
 */
#include "stages/ui.h"

#include <algorithm>
#include <map>

#include "platform/render/raster.h"

namespace ui {

namespace {
// Packs the four channels into one number, red highest: opaque red gives 0xff0000ff. Alpha is part
// of it, so two colours that differ only in opacity get separate button sprites.
uint32_t key(eng::Color c) { return (uint32_t(c.r) << 24) | (uint32_t(c.g) << 16) | (uint32_t(c.b) << 8) | c.a; }

// Scales the brightness and keeps the alpha. The cap stops a bright channel from overflowing its
// byte: 220 at 1.25 would be 275 and becomes 255, while 200 at 0.72 becomes 144.
eng::Color shade(eng::Color c, float k) {
    auto f = [k](uint8_t v) { return uint8_t(std::min(255.0f, float(v) * k)); };
    return eng::Color{f(c.r), f(c.g), f(c.b), c.a};
}
}  // namespace

eng::SpriteRef buttonSprite(eng::Color c) {
    static std::map<uint32_t, eng::SpriteRef> cache;
    // Looking up a new colour inserts an empty entry; s refers to that entry, so the assignment
    // below fills the cache. Every button of one colour shares the sprite, and a change to it
    // would show on all of them.
    auto& s = cache[key(c)];
    if (!s) {
        // A darker base shows below the face as the button's edge.
        const eng::SpriteLayer base{.shape = eng::Shape::RoundedBox, .fill = shade(c, 0.72f), .cornerRadius = 0.32f};
        // Covers the upper nine tenths; the last tenth is left to the base.
        const eng::SpriteLayer face{.shape = eng::Shape::RoundedBox,
                                    .h = 0.9f,
                                    .fill = c,
                                    .outline = eng::rgb(0xffffff, 70),
                                    .outlineWidth = 0.05f,
                                    .cornerRadius = 0.32f,
                                    .pattern = eng::Pattern::VGradient,
                                    .patternColor = shade(c, 1.25f)};
        s = eng::makeSprite({base, face}, 3.0f, 192);
    }
    return s;
}

// The inner disc and the star stay centred because their margins match their sizes: 0.16 + 0.68 +
// 0.16 and 0.3 + 0.4 + 0.3 both make 1. Change a size and its offsets must change too.
eng::SpriteRef coinSprite() {
    static eng::SpriteRef coin = eng::makeSprite(
        {
            {.shape = eng::Shape::Circle,
             .fill = eng::rgb(0xffc93c),
             .outline = eng::rgb(0x9a6a00),
             .outlineWidth = 0.08f,
             .pattern = eng::Pattern::Sphere,
             .patternColor = eng::rgb(0xfff6cc)},
            {.shape = eng::Shape::Circle,
             .x = 0.16f,
             .y = 0.16f,
             .w = 0.68f,
             .h = 0.68f,
             .fill = eng::rgb(0xf0b020),
             .outline = eng::rgb(0xc88a00),
             .outlineWidth = 0.07f,
             .pattern = eng::Pattern::VGradient,
             .patternColor = eng::rgb(0xffd95a)},
            {.shape = eng::Shape::Star, .x = 0.3f, .y = 0.3f, .w = 0.4f, .h = 0.4f, .fill = eng::rgb(0xfff3b0)},
        },
        1.0f, 96);
    return coin;
}

// The dots' layer has a clear fill, so the gradient shows between them; at alpha 10 of 255 they
// are barely visible. The sprite takes the screen's proportions.
eng::SpriteRef dottedBackdrop(eng::Color top, eng::Color bottom) {
    return eng::makeSprite(
        {
            {.fill = bottom, .pattern = eng::Pattern::VGradient, .patternColor = top},
            {.fill = eng::Color{0, 0, 0, 0},
             .pattern = eng::Pattern::Dots,
             .patternColor = eng::rgb(0xffffff, 10),
             .patternScale = 26.0f},
        },
        float(ui::kScreen.width) / float(ui::kScreen.height), 512);
}

eng::SpriteRef glow(eng::Color c) {
    return eng::makeSprite(eng::SpriteLayer{.shape = eng::Shape::Circle,
                                            .fill = eng::Color{0, 0, 0, 0},
                                            .pattern = eng::Pattern::RadialGlow,
                                            .patternColor = c},
                           1.0f, 256);
}

// Sorts the stars into five size groups; those in a group share one sprite and are drawn at the
// group's middle size. With a cell of 100 the sizes start at 32 in steps of 7.2, so a star 42
// across falls in group 1 and is drawn 42.8 across.
void starField(eng::Scene& s, const std::string& name, eng::RectF r, float cellsAcross, eng::Color c, int order) {
    constexpr int kSizes = 5;
    constexpr float ppu = float(ui::kScreen.height) / 16.0f;
    const float cell = std::min(r.w, r.h) / cellsAcross;
    // Sides from 0.32 to 0.68 of a cell, as the pattern draws them.
    const float smallest = 0.32f * cell, step = 0.36f * cell / kSizes;
    const std::vector<eng::Sparkle> stars = eng::sparklesIn(r.w, r.h, cell);
    eng::Object& field = s.create(name);
    // Counts on across the groups, so no two stars get the same name.
    int k = 0;
    for (int size = 0; size < kSizes; ++size) {
        const eng::SpriteRef picture = eng::makeSprite(eng::SpriteLayer{.shape = eng::Shape::Sparkle, .fill = c});
        const float side = smallest + (float(size) + 0.5f) * step;
        for (const eng::Sparkle& p : stars) {
            // The clamp puts each star in exactly one group: with a cell of 100, a star 68 across
            // works out as 5 and is kept in group 4, the last.
            if (std::clamp(int((2.0f * p.halfSize - smallest) / step), 0, kSizes - 1) != size) continue;
            eng::Object& o = s.create(name + std::to_string(++k), &field);
            // The star's offset is counted from the middle of r. The position is local to the
            // field object, so moving that object moves the whole field.
            o.setLocalPosition(worldAt(r.centerX() + p.x, r.centerY() + p.y));
            auto& sr = o.add<eng::SpriteRenderer>();
            sr.sprite = picture;
            sr.size = {side / ppu, side / ppu};
            sr.order = order;
        }
    }
}

eng::Object& screenCamera(eng::Scene& s, eng::Color background) {
    eng::Object& o = s.create("anakamera");
    auto& cam = o.add<eng::Camera>();
    // Half of the 16 units that worldAt, worldSprite and starField divide the screen's height by;
    // change one and the others must follow, or world sprites no longer match their pixel
    // rectangles.
    cam.halfHeight = 8.0f;
    cam.background = background;
    return o;
}

eng::Object& panel(eng::Scene& s, const std::string& name, eng::RectF r, eng::Color c, eng::Object* parent,
                   bool rounded) {
    eng::Object& o = s.createWidget(name, r, parent);
    auto& img = o.add<eng::Image>();
    if (rounded) {
        // White, so the image's colour tints it.
        const eng::SpriteLayer card{.shape = eng::Shape::RoundedBox,
                                    .fill = eng::Color{255, 255, 255, 255},
                                    .outline = eng::rgb(0xffffff, 60),
                                    .outlineWidth = 0.012f,
                                    .cornerRadius = 0.08f};
        // Made in the panel's own proportions, so the corners are not stretched; a height of zero
        // falls back to a square instead of dividing by zero.
        img.sprite = eng::makeSprite(card, r.h > 0 ? r.w / r.h : 1.0f, 256);
        img.color = c;
    } else {
        img.color = c;
    }
    return o;
}

eng::Text& label(eng::Scene& s, const std::string& name, eng::RectF r, const std::string& text, int size, eng::Color c,
                 eng::Object* parent, eng::TextAlign align) {
    eng::Object& o = s.createWidget(name, r, parent);
    auto& t = o.add<eng::Text>();
    t.text = text;
    t.size = size;
    t.color = c;
    t.align = align;
    return t;
}

eng::Button& button(eng::Scene& s, const std::string& name, eng::RectF r, const std::string& caption, eng::Color fill,
                    eng::Object* parent, int captionSize) {
    eng::Object& o = s.createWidget(name, r, parent);
    auto& img = o.add<eng::Image>();
    img.sprite = buttonSprite(fill);
    auto& b = o.add<eng::Button>();
    if (!caption.empty()) {
        // Raised by 4% of the height, 4 pixels on a button 100 high, because the face ends above
        // the button's lower edge. The rectangle is in the button's space. An empty caption
        // creates no text object.
        auto& t = label(s, name + ".yazı", {0, -r.h * 0.04f, r.w, r.h}, caption, captionSize, palette::ink, &o);
        t.shadow = true;
    }
    return b;
}

eng::Image& picture(eng::Scene& s, const std::string& name, eng::RectF r, eng::SpriteRef sprite, eng::Object* parent) {
    eng::Object& o = s.createWidget(name, r, parent);
    auto& img = o.add<eng::Image>();
    img.sprite = std::move(sprite);
    // Decoration only: a picture laid over a button must not take its taps.
    img.blocksPointer = false;
    return img;
}

// Moves the origin from the screen's upper left to its middle and turns y upward. On a screen 1280
// high a unit is 80 pixels, so a point 160 pixels above the middle gets y = 2.
eng::Vec3 worldAt(float sx, float sy, float z) {
    constexpr float ppu = float(ui::kScreen.height) / 16.0f;
    return {(sx - float(ui::kScreen.width) * 0.5f) / ppu, (float(ui::kScreen.height) * 0.5f - sy) / ppu, z};
}

// Takes its rectangle in screen pixels, as the widgets do, but an object's position is its centre,
// so the middle of r is converted and the size is divided separately.
eng::SpriteRenderer& worldSprite(eng::Scene& s, const std::string& name, eng::RectF r, eng::SpriteRef sprite,
                                 int order) {
    constexpr float ppu = float(ui::kScreen.height) / 16.0f;
    eng::Object& o = s.create(name);
    o.setLocalPosition(worldAt(r.centerX(), r.centerY()));
    auto& sr = o.add<eng::SpriteRenderer>();
    sr.sprite = std::move(sprite);
    sr.size = {r.w / ppu, r.h / ppu};
    sr.order = order;
    return sr;
}

eng::SpriteRef roundIcon(const char* name, const std::vector<eng::SpriteLayer>& glyph) {
    std::vector<eng::SpriteLayer> layers = {
        {.shape = eng::Shape::Circle,
         .fill = eng::rgb(0x1f2740, 225),
         .outline = eng::rgb(0xffffff, 110),
         .outlineWidth = 0.06f,
         .pattern = eng::Pattern::VGradient,
         .patternColor = eng::rgb(0x3a4a80, 225)},
    };
    // The glyph goes after the disc to be drawn on top of it; its fractions are of the whole icon,
    // not of the space inside the rim.
    layers.insert(layers.end(), glyph.begin(), glyph.end());
    auto sprite = std::make_shared<eng::Sprite>();
    sprite->layers = std::move(layers);
    sprite->resolution = 128;
    sprite->name = name;
    return sprite;
}

// x and y are the sign's upper left corner, and up to 0.7 it stays inside the icon. The bar is
// centred on the disc: 0.05 + 0.2 + 0.05 across and 0.125 + 0.05 + 0.125 down both make 0.3.
std::vector<eng::SpriteLayer> stopSign(float x, float y) {
    return {{.shape = eng::Shape::Circle, .x = x, .y = y, .w = 0.3f, .h = 0.3f, .fill = palette::danger},
            {.shape = eng::Shape::RoundedBox,
             .x = x + 0.05f,
             .y = y + 0.125f,
             .w = 0.2f,
             .h = 0.05f,
             .fill = palette::ink,
             .cornerRadius = 0.5f}};
}

}  // namespace ui
