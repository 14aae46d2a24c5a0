// The connection check screen "girişinternetkontrolü": a card with a globe that has lost its
// signal, the message line, and the retry and cancel buttons.

#include "connectivity/internetkontrolu.h"
#include "platform/components.h"
#include "scenes/scenes.h"
#include "scenes/ui.h"

namespace scenes {

namespace {

// A globe with its meridian and equator, and a red warning badge at its lower right.
eng::SpriteRef offlineGlobe() {
    // Positions and sizes are fractions of the picture, measured from its top left corner. The
    // globe covers 0.08 to 0.88 both ways, so its centre is 0.48.
    eng::SpriteLayer globe;
    globe.shape = eng::Shape::Circle;
    globe.x = globe.y = 0.08f;
    globe.w = globe.h = 0.8f;
    globe.fill = eng::rgb(0x2f6fd6);
    globe.pattern = eng::Pattern::Sphere;
    globe.patternColor = eng::rgb(0x9cc4ff);
    globe.outline = eng::rgb(0xdfe9ff);
    globe.outlineWidth = 0.05f;

    // Shares the globe's height and its centre: 0.3 + 0.36 / 2 = 0.48.
    eng::SpriteLayer meridian;
    meridian.shape = eng::Shape::Ring;
    meridian.x = 0.3f;
    meridian.y = 0.08f;
    meridian.w = 0.36f;
    meridian.h = 0.8f;
    meridian.cornerRadius = 0.1f;
    meridian.fill = eng::rgb(0xdfe9ff, 170);

    // Centred on the globe as well: 0.455 + 0.05 / 2 = 0.48.
    eng::SpriteLayer equator;
    equator.x = 0.08f;
    equator.y = 0.455f;
    equator.w = 0.8f;
    equator.h = 0.05f;
    equator.fill = eng::rgb(0xdfe9ff, 170);

    // Reaches to 0.98, so it sticks out 0.1 beyond the globe; its centre is 0.79.
    eng::SpriteLayer badge;
    badge.shape = eng::Shape::Circle;
    badge.x = badge.y = 0.6f;
    badge.w = badge.h = 0.38f;
    badge.fill = ui::palette::danger;
    badge.outline = eng::rgb(0xffffff);
    badge.outlineWidth = 0.1f;

    // Bar and dot form an exclamation mark on the badge's centre line: 0.77 + 0.02 and 0.765 +
    // 0.025 both give 0.79. The bar ends at 0.81 and the dot starts at 0.84.
    eng::SpriteLayer bar;
    bar.shape = eng::Shape::RoundedBox;
    bar.cornerRadius = 0.5f;
    bar.x = 0.77f;
    bar.y = 0.66f;
    bar.w = 0.04f;
    bar.h = 0.15f;
    bar.fill = eng::rgb(0xffffff);

    eng::SpriteLayer dot;
    dot.shape = eng::Shape::Circle;
    dot.x = 0.765f;
    dot.y = 0.84f;
    dot.w = dot.h = 0.05f;
    dot.fill = eng::rgb(0xffffff);

    return eng::makeSprite({globe, meridian, equator, badge, bar, dot}, 1.0f, 384);
}

}  // namespace

void buildConnectionCheck(eng::Scene& s) {
    eng::Object& kamera = s.create("anakamera");
    auto& cam = kamera.add<eng::Camera>();
    cam.halfHeight = 8.0f;
    cam.background = eng::rgb(0x0b0e26);
    ui::worldSprite(s, "arkaplan", {0, 0, 540, 960}, ui::dottedBackdrop(eng::rgb(0x080b22), eng::rgb(0x1a1f3d)), -100);

    // Centred on the 540 by 960 screen: 50 is left on either side, 210 above and below. Whatever
    // is given &kart as parent is placed relative to the card.
    eng::Object& kart = ui::panel(s, "bağlantıkartı", {50, 210, 440, 540}, ui::palette::card);
    ui::picture(s, "simgeparıltısı", {90, 0, 260, 260}, ui::glow(eng::rgb(0x3a86ff, 90)), &kart);
    ui::picture(s, "bağlantısimgesi", {130, 40, 180, 180}, offlineGlobe(), &kart);
    ui::label(s, "başlık", {0, 236, 440, 44}, "İNTERNET BAĞLANTISI", 30, ui::palette::gold, &kart).shadow = true;
    auto& mesaj = ui::label(s, "mesaj", {20, 290, 400, 60}, "Checking your connection…", 24, eng::rgb(0xdfe5f7), &kart);

    eng::Object& o = s.create("internetkontrolü");
    auto& k = o.add<internetkontrolü>();
    k.mesaj = &mesaj;

    // The button callbacks outlive this function, so each holds its own copy of this Ref and tests
    // it first: a press with an empty Ref does nothing.
    const eng::Ref<internetkontrolü> c(&k);
    ui::button(s, "kontrolbutonu", {70, 372, 300, 84}, "TEKRAR DENE", ui::palette::play, &kart, 32).onClick = [c] {
        if (c) c->kontrolbutonu();
    };
    ui::button(s, "iptalbutonu", {120, 468, 200, 56}, "İPTAL", ui::palette::neutral, &kart, 24).onClick = [c] {
        if (c) c->iptalbutonu();
    };
}

}  // namespace scenes
