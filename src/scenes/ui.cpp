#include "scenes/ui.h"

#include <map>

namespace ui {

namespace {
uint32_t key(eng::Color c) { return (uint32_t(c.r) << 24) | (uint32_t(c.g) << 16) | (uint32_t(c.b) << 8) | c.a; }

eng::Color shade(eng::Color c, float k) {
    auto f = [k](uint8_t v) { return uint8_t(std::min(255.0f, float(v) * k)); };
    return eng::Color{f(c.r), f(c.g), f(c.b), c.a};
}
}  // namespace

eng::SpriteRef buttonSprite(eng::Color c) {
    static std::map<uint32_t, eng::SpriteRef> cache;
    auto& s = cache[key(c)];
    if (!s) {
        eng::SpriteLayer base;
        base.shape = eng::Shape::RoundedBox;
        base.cornerRadius = 0.32f;
        base.fill = shade(c, 0.72f);
        eng::SpriteLayer face = base;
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

eng::Object& panel(eng::Scene& s, const std::string& name, eng::RectF r, eng::Color c, eng::Object* parent,
                   bool rounded) {
    eng::Object& o = s.createWidget(name, r, parent);
    auto& img = o.add<eng::Image>();
    if (rounded) {
        eng::SpriteLayer l;
        l.shape = eng::Shape::RoundedBox;
        l.cornerRadius = 0.08f;
        l.fill = eng::Color{255, 255, 255, 255};
        l.outline = eng::rgb(0xffffff, 60);
        l.outlineWidth = 0.012f;
        img.sprite = eng::makeSprite(l, r.h > 0 ? r.w / r.h : 1.0f, 256);
        img.color = c;
    } else {
        img.color = c;
    }
    return o;
}

eng::Text& label(eng::Scene& s, const std::string& name, eng::RectF r, const std::string& text, int size,
                 eng::Color c, eng::Object* parent, eng::TextAlign align) {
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
        auto& t = label(s, name + ".yazı", {0, -r.h * 0.04f, r.w, r.h}, caption, captionSize, palette::ink, &o);
        t.shadow = true;
    }
    return b;
}

eng::Image& picture(eng::Scene& s, const std::string& name, eng::RectF r, eng::SpriteRef sprite, eng::Object* parent) {
    eng::Object& o = s.createWidget(name, r, parent);
    auto& img = o.add<eng::Image>();
    img.sprite = std::move(sprite);
    img.blocksPointer = false;
    return img;
}

}  // namespace ui
