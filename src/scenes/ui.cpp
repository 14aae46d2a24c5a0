/*
 * Builds layered sprites from colours and shapes, and places them in a scene either as widgets or
 * as world sprites. The widget helpers create an object at a rectangle, add the components to it
 * and return a reference the caller can go on adjusting. Button faces and the coin are kept in
 * function statics and shared, while backdrops, glows and rounded panels get a new sprite on each
 * call.
 */
#include "scenes/ui.h"

#include <map>

namespace ui {

namespace {
// Packs the four channels into separate bytes, red highest, so two colours share a key only when
// they match exactly, alpha included.
uint32_t key(eng::Color c) { return (uint32_t(c.r) << 24) | (uint32_t(c.g) << 16) | (uint32_t(c.b) << 8) | c.a; }

// Scales the colour channels and keeps alpha. The cap comes before the narrowing to a byte: 220 at
// 1.25 gives 275, which is stored as 255 instead of wrapping round.
eng::Color shade(eng::Color c, float k) {
    auto f = [k](uint8_t v) { return uint8_t(std::min(255.0f, float(v) * k)); };
    return eng::Color{f(c.r), f(c.g), f(c.b), c.a};
}
}  // namespace

eng::SpriteRef buttonSprite(eng::Color c) {
    static std::map<uint32_t, eng::SpriteRef> cache;
    // The lookup inserts an empty entry for a new colour, and s refers to that entry, so assigning
    // s below fills the cache.
    auto& s = cache[key(c)];
    if (!s) {
        eng::SpriteLayer base;
        base.shape = eng::Shape::RoundedBox;
        base.cornerRadius = 0.32f;
        base.fill = shade(c, 0.72f);
        eng::SpriteLayer face = base;
        // The face stops at 90% of the height, leaving the darker base visible as a lip along the
        // bottom.
        face.h = 0.9f;
        face.fill = c;
        face.pattern = eng::Pattern::VGradient;
        face.patternColor = shade(c, 1.25f);
        face.outline = eng::rgb(0xffffff, 70);
        face.outlineWidth = 0.05f;
        s = eng::makeSprite({base, face}, 3.0f, 192);
    }
    return s;
}

eng::SpriteRef coinSprite() {
    // The initialiser runs on the first call only; later calls share the same sprite.
    static eng::SpriteRef coin = [] {
        eng::SpriteLayer rim;
        rim.shape = eng::Shape::Circle;
        rim.fill = eng::rgb(0xffc93c);
        rim.pattern = eng::Pattern::Sphere;
        rim.patternColor = eng::rgb(0xfff6cc);
        rim.outline = eng::rgb(0x9a6a00);
        rim.outlineWidth = 0.08f;
        eng::SpriteLayer face = rim;
        // Inset and size keep the layer centred: 0.16 + 0.68 + 0.16 = 1, and likewise 0.3 + 0.4 +
        // 0.3 for the star.
        face.x = face.y = 0.16f;
        face.w = face.h = 0.68f;
        face.fill = eng::rgb(0xf0b020);
        face.pattern = eng::Pattern::VGradient;
        face.patternColor = eng::rgb(0xffd95a);
        face.outline = eng::rgb(0xc88a00);
        face.outlineWidth = 0.07f;
        eng::SpriteLayer star;
        star.shape = eng::Shape::Star;
        star.x = star.y = 0.3f;
        star.w = star.h = 0.4f;
        star.fill = eng::rgb(0xfff3b0);
        return eng::makeSprite({rim, face, star}, 1.0f, 96);
    }();
    return coin;
}

eng::SpriteRef dottedBackdrop(eng::Color top, eng::Color bottom) {
    eng::SpriteLayer l;
    l.fill = bottom;
    l.pattern = eng::Pattern::VGradient;
    l.patternColor = top;
    eng::SpriteLayer dots;
    // A clear fill lets the gradient layer show between the dots.
    dots.fill = eng::Color{0, 0, 0, 0};
    dots.pattern = eng::Pattern::Dots;
    dots.patternColor = eng::rgb(0xffffff, 10);
    dots.patternScale = 26.0f;
    return eng::makeSprite({l, dots}, float(eng::kLogicalWidth) / float(eng::kLogicalHeight), 512);
}

eng::SpriteRef glow(eng::Color c) {
    eng::SpriteLayer l;
    l.shape = eng::Shape::Circle;
    l.fill = eng::Color{0, 0, 0, 0};
    l.pattern = eng::Pattern::RadialGlow;
    l.patternColor = c;
    return eng::makeSprite(l, 1.0f, 256);
}

eng::Object& panel(eng::Scene& s, const std::string& name, eng::RectF r, eng::Color c, eng::Object* parent,
                   bool rounded) {
    eng::Object& o = s.createWidget(name, r, parent);
    auto& img = o.add<eng::Image>();
    if (rounded) {
        eng::SpriteLayer l;
        l.shape = eng::Shape::RoundedBox;
        l.cornerRadius = 0.08f;
        // The shape is filled white because the panel's colour is applied through the image's own
        // colour below.
        l.fill = eng::Color{255, 255, 255, 255};
        l.outline = eng::rgb(0xffffff, 60);
        l.outlineWidth = 0.012f;
        // The sprite takes the rectangle's proportions; a height of zero or less falls back to 1
        // and avoids the division.
        img.sprite = eng::makeSprite(l, r.h > 0 ? r.w / r.h : 1.0f, 256);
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
        // The caption is a child of the button, raised by 4% of its height (4 units on a height of
        // 100) to sit nearer the middle of the face, which ends above the lip.
        auto& t = label(s, name + ".yazı", {0, -r.h * 0.04f, r.w, r.h}, caption, captionSize, palette::ink, &o);
        t.shadow = true;
    }
    return b;
}

eng::Image& picture(eng::Scene& s, const std::string& name, eng::RectF r, eng::SpriteRef sprite, eng::Object* parent) {
    eng::Object& o = s.createWidget(name, r, parent);
    auto& img = o.add<eng::Image>();
    img.sprite = std::move(sprite);
    // Presses pass through the picture to whatever lies behind it.
    img.blocksPointer = false;
    return img;
}

eng::Vec3 worldAt(float sx, float sy, float z) {
    // The logical height spans 16 world units. The screen centre maps to (0, 0) and y flips: sy =
    // 0 gives y = 8, the bottom edge gives -8.
    constexpr float ppu = float(eng::kLogicalHeight) / 16.0f;
    return {(sx - float(eng::kLogicalWidth) * 0.5f) / ppu, (float(eng::kLogicalHeight) * 0.5f - sy) / ppu, z};
}

eng::SpriteRenderer& worldSprite(eng::Scene& s, const std::string& name, eng::RectF r, eng::SpriteRef sprite,
                                 int order) {
    // Must equal the scale in worldAt, or sizes and positions would no longer agree.
    constexpr float ppu = float(eng::kLogicalHeight) / 16.0f;
    eng::Object& o = s.create(name);
    o.setLocalPosition(worldAt(r.centerX(), r.centerY()));
    auto& sr = o.add<eng::SpriteRenderer>();
    sr.sprite = std::move(sprite);
    sr.size = {r.w / ppu, r.h / ppu};
    sr.order = order;
    return sr;
}

}  // namespace ui
