#include "scenes/skins.h"

#include <array>

namespace skins {

namespace {

eng::SpriteRef make(int n) {
    using eng::Pattern;
    using eng::Shape;
    using eng::SpriteLayer;
    static const std::array<eng::Color, kCount> fills = {eng::rgb(0xf2f2f2), eng::rgb(0x3fa9f5), eng::rgb(0x4cd964),
                                                         eng::rgb(0xff9500), eng::rgb(0xaf52de), eng::rgb(0xff2d55),
                                                         eng::rgb(0xffcc00)};
    SpriteLayer ball;
    ball.shape = Shape::Circle;
    ball.fill = fills[size_t(n)];
    ball.outline = eng::rgb(0x1a1a1a);
    ball.outlineWidth = 0.06f;
    return eng::makeSprite(ball, 1.0f, 128);
}

}  // namespace

eng::SpriteRef picture(int n) {
    static std::array<eng::SpriteRef, kCount> cache;
    if (n < 0 || n >= kCount) n = 0;
    if (!cache[size_t(n)]) cache[size_t(n)] = make(n);
    return cache[size_t(n)];
}

eng::SpriteRef locked(int n) {
    static eng::SpriteRef lock = [] {
        eng::SpriteLayer l;
        l.shape = eng::Shape::Circle;
        l.fill = eng::rgb(0x555555);
        return eng::makeSprite(l);
    }();
    (void)n;
    return lock;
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
