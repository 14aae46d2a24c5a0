// The connection check screen "girişinternetkontrolü": a card with a globe that has lost its
// signal, the message line, and the retry and cancel buttons.

#include "connectivity/internetkontrolu.h"
#include "platform/audio/audio.h"
#include "platform/world/components.h"
#include "sound/sounds.h"
#include "stages/feedback.h"
#include "stages/stages.h"
#include "stages/ui.h"

namespace stages {

namespace {

// A globe with its meridian and equator, and a red warning badge at its lower right.
eng::SpriteRef offlineGlobe() {
    constexpr eng::Color lines = eng::rgb(0xdfe9ff, 170);
    return eng::makeSprite(
        {
            {.shape = eng::Shape::Circle,
             .x = 0.08f,
             .y = 0.08f,
             .w = 0.8f,
             .h = 0.8f,
             .fill = eng::rgb(0x2f6fd6),
             .outline = eng::rgb(0xdfe9ff),
             .outlineWidth = 0.05f,
             .pattern = eng::Pattern::Sphere,
             .patternColor = eng::rgb(0x9cc4ff)},
            // The meridian and the equator.
            {.shape = eng::Shape::Ring,
             .x = 0.3f,
             .y = 0.08f,
             .w = 0.36f,
             .h = 0.8f,
             .fill = lines,
             .cornerRadius = 0.1f},
            {.x = 0.08f, .y = 0.455f, .w = 0.8f, .h = 0.05f, .fill = lines},
            // The badge: an exclamation mark, its bar and its dot, on red.
            {.shape = eng::Shape::Circle,
             .x = 0.6f,
             .y = 0.6f,
             .w = 0.38f,
             .h = 0.38f,
             .fill = ui::palette::danger,
             .outline = eng::rgb(0xffffff),
             .outlineWidth = 0.1f},
            {.shape = eng::Shape::RoundedBox,
             .x = 0.77f,
             .y = 0.66f,
             .w = 0.04f,
             .h = 0.15f,
             .fill = eng::rgb(0xffffff),
             .cornerRadius = 0.5f},
            {.shape = eng::Shape::Circle, .x = 0.765f, .y = 0.84f, .w = 0.05f, .h = 0.05f, .fill = eng::rgb(0xffffff)},
        },
        1.0f, 384);
}

}  // namespace

void buildConnectionCheck(eng::Scene& s) {
    s.engine().audio().playMusic(sound::menuMusic);
    ui::screenCamera(s, eng::rgb(0x0b0e26));
    ui::worldSprite(s, "arkaplan", {0, 0, 540, 960}, ui::dottedBackdrop(eng::rgb(0x080b22), eng::rgb(0x1a1f3d)), -100);

    eng::Object& kart = ui::panel(s, "bağlantıkartı", {50, 210, 440, 540}, ui::palette::card);
    ui::picture(s, "simgeparıltısı", {90, 0, 260, 260}, ui::glow(eng::rgb(0x3a86ff, 90)), &kart);
    eng::Image& simge = ui::picture(s, "bağlantısimgesi", {130, 40, 180, 180}, offlineGlobe(), &kart);
    ui::label(s, "başlık", {0, 236, 440, 44}, "INTERNET CONNECTION", 30, ui::palette::gold, &kart).shadow = true;
    auto& mesaj = ui::label(s, "mesaj", {20, 290, 400, 60}, "Checking your connection…", 24, eng::rgb(0xdfe5f7), &kart);

    eng::Object& o = s.create("internetkontrolü");
    auto& k = o.add<internetkontrolü>();
    k.mesaj = &mesaj;

    const eng::Ref<internetkontrolü> c(&k);
    ui::button(s, "kontrolbutonu", {70, 372, 300, 84}, "TRY AGAIN", ui::palette::play, &kart, 32).onClick = [c] {
        if (c) c->kontrolbutonu();
    };
    ui::button(s, "iptalbutonu", {120, 468, 200, 56}, "QUIT", ui::palette::neutral, &kart, 24).onClick = [c] {
        if (c) c->iptalbutonu();
    };
    feedback::forConnection(s, mesaj.object(), simge.object());
}

}  // namespace stages
