// The ball store "market": the balance, the selected ball with the starting ball beside it, and a
// grid of the six skins for sale, each with its picture, price, buy and select buttons. The
// bottom of the screen is left free for the banner advert.

#include <functional>

#include "platform/audio/audio.h"
#include "platform/world/components.h"
#include "platform/world/engine.h"
#include "screens/market.h"
#include "sound/sounds.h"
#include "stages/feedback.h"
#include "stages/skins.h"
#include "stages/stages.h"
#include "stages/ui.h"

namespace stages {

namespace {

// Layout in logical pixels.
constexpr float kCardW = 164.0f, kCardH = 262.0f;
constexpr float kCardX[3] = {13.0f, 188.0f, 363.0f};
constexpr float kCardY[2] = {310.0f, 582.0f};

eng::SpriteRef card(float w, float h, eng::Color fill, eng::Color edge) {
    // Corners of 14 and an edge of 2.5 logical pixels, whatever the card's size.
    return eng::makeSprite(eng::SpriteLayer{.shape = eng::Shape::RoundedBox,
                                            .fill = fill,
                                            .outline = edge,
                                            .outlineWidth = 2.5f / std::min(w, h),
                                            .cornerRadius = 14.0f / std::min(w, h),
                                            .pattern = eng::Pattern::VGradient,
                                            .patternColor = eng::rgb(0x34406a)},
                           w / h, 384);
}

eng::SpriteRef arrow() {
    return eng::makeSprite(
        eng::SpriteLayer{.shape = eng::Shape::Triangle, .fill = eng::rgb(0xffffff), .rotationDeg = 270.0f}, 1.0f, 64);
}

/// A tap button whose click calls the store's handler h.
void bind(eng::Button& b, const eng::Ref<market>& c, void (market::*h)()) {
    b.onClick = [c, h] {
        if (c) (c.get()->*h)();
    };
}

}  // namespace

void buildMarket(eng::Scene& s) {
    s.engine().audio().playMusic(sound::menuMusic);  // the menu's tune goes on
    ui::screenCamera(s, eng::rgb(0x141a3a));
    ui::worldSprite(s, "arkaplan", {0, 0, 540, 960}, ui::dottedBackdrop(eng::rgb(0x2b2360), eng::rgb(0x141a3a)), -100);

    eng::Object& o = s.create("market");
    auto& m = o.add<market>();
    const eng::Ref<market> c(&m);
    skins::wireAllSkins(m);

    // --- header: back and balance ---
    eng::Button& geri = ui::button(s, "Markettençık", {14, 16, 140, 62}, "", ui::palette::neutral);
    bind(geri, c, &market::Markettençık);
    // The back key leaves as the button does.
    s.engine().bindKey({"escape", "Markettençık", false});
    ui::picture(s, "Markettençık.ok", {18, 19, 24, 24}, arrow(), &geri.object());
    ui::label(s, "Markettençık.yazı", {46, -2, 86, 62}, "BACK", 26, ui::palette::ink, &geri.object()).shadow = true;

    eng::Object& kese = ui::panel(s, "altınkesesi", {314, 16, 212, 62}, eng::rgb(0x0e1330, 220));
    ui::picture(s, "altınkesesi.simge", {12, 10, 42, 42}, ui::coinSprite(), &kese);
    auto& bakiye = ui::label(s, "altınsayısıtextimarket", {60, 0, 140, 62}, "0$", 32, ui::palette::gold, &kese,
                             eng::TextAlign::Left);
    m.altınsayısıtextimarket = &bakiye;

    // --- the selected ball and the starting ball ---
    ui::worldSprite(s, "önizlemekartı", {14, 94, 512, 204}, card(512, 204, eng::rgb(0x1f2740), eng::rgb(0x5b6ab0)),
                    -10);
    ui::label(s, "önizlemebaşlığı", {24, 102, 240, 28}, "SELECTED BALL", 20, eng::rgb(0xaab4d0));
    ui::worldSprite(s, "önizlemeparıltısı", {40, 110, 220, 220}, ui::glow(eng::rgb(0xffd75e, 110)), -5);
    auto& önizleme = ui::worldSprite(s, "topmarketgösterimi", {75, 142, 150, 150}, skins::picture(0), 10);
    m.topmarketgösterimi = &önizleme.object();

    ui::worldSprite(s, "başlangıçtopu", {362, 110, 76, 76}, skins::picture(0), 10);
    ui::label(s, "başlangıçadı", {290, 192, 220, 28}, skins::name(0), 22, eng::rgb(0xdfe5f7));
    bind(ui::button(s, "Topbaşlangıçdeğişim", {325, 230, 150, 50}, "SELECT", ui::palette::action, nullptr, 24), c,
         &market::Topbaşlangıçdeğişim);

    // --- the six skins for sale ---
    using Kilit = eng::ObjectRef market::*;
    using Buton = eng::Ref<eng::Button> market::*;
    const Kilit kilitler[] = {&market::markettopresimkilit1, &market::markettopresimkilit2,
                              &market::markettopresimkilit3, &market::markettopresimkilit4,
                              &market::markettopresimkilit5, &market::markettopresimkilit6};
    const Kilit butonlar[] = {&market::satınalbuton1, &market::satınalbuton2, &market::satınalbuton3,
                              &market::satınalbuton4, &market::satınalbuton5, &market::satınalbuton6};
    const Kilit simgeler[] = {&market::altınsimgesi1, &market::altınsimgesi2, &market::altınsimgesi3,
                              &market::altınsimgesi4, &market::altınsimgesi5, &market::altınsimgesi6};
    const Buton satınallar[] = {&market::satınal1, &market::satınal2, &market::satınal3,
                                &market::satınal4, &market::satınal5, &market::satınal6};
    void (market::*const alışlar[])() = {&market::Satınal1butonu, &market::Satınal2butonu, &market::Satınal3butonu,
                                         &market::Satınal4butonu, &market::Satınal5butonu, &market::Satınal6butonu};
    void (market::*const seçimler[])() = {&market::Top1değişim, &market::Top2değişim, &market::Top3değişim,
                                          &market::Top4değişim, &market::Top5değişim, &market::Top6değişim};
    const eng::Color edges[] = {eng::rgb(0x3f6fc0), eng::rgb(0x2f9a5e), eng::rgb(0xd0642a),
                                eng::rgb(0x8a55d8), eng::rgb(0x58c8e8), eng::rgb(0xf0b820)};

    for (int n = 1; n <= 6; ++n) {
        const size_t i = size_t(n - 1);
        const float x = kCardX[i % 3], y = kCardY[i / 3];
        const std::string num = std::to_string(n);
        ui::worldSprite(s, "kart" + num, {x, y, kCardW, kCardH}, card(kCardW, kCardH, eng::rgb(0x1f2740), edges[i]),
                        -10);
        ui::label(s, "ad" + num, {x, y + 8, kCardW, 28}, skins::name(n), 20, eng::rgb(0xdfe5f7));
        auto& kilit = ui::worldSprite(s, "markettopresimkilit" + num, {x + 37, y + 38, 90, 90}, skins::locked(n), 10);
        m.*kilitler[i] = &kilit.object();

        // Under the buy button: seen once the skin is bought and the button is gone.
        ui::label(s, "sahipyazısı" + num, {x + 8, y + 168, kCardW - 16, 44}, "OWNED", 24, ui::palette::play);

        // The coin icon carries the price, and a dark slot under the buy button that keeps the
        // caption above from showing through a disabled button: all go when the skin is bought.
        const std::string price = std::to_string(market::fiyatlar[size_t(n)]);
        const float width = 30.0f + 6.0f + 15.0f * float(price.size());
        const float sx = x + (kCardW - width) * 0.5f, sy = y + 134;
        eng::Image& simge = ui::picture(s, "altınsimgesi" + num, {sx, sy, 30, 30}, ui::coinSprite());
        ui::label(s, "fiyat" + num, {36, -4, 90, 38}, price, 25, ui::palette::gold, &simge.object(),
                  eng::TextAlign::Left);
        ui::picture(s, "yuva" + num, {x + 8 - sx, y + 168 - sy, kCardW - 16, 46}, ui::buttonSprite(eng::rgb(0x10152c)),
                    &simge.object());
        m.*simgeler[i] = &simge.object();

        eng::Button& al = ui::button(s, "satınalbuton" + num, {x + 8, y + 168, kCardW - 16, 46}, "BUY",
                                     ui::palette::play, nullptr, 22);
        bind(al, c, alışlar[i]);
        m.*butonlar[i] = &al.object();
        m.*satınallar[i] = &al;

        bind(ui::button(s, "Top" + num + "değişim", {x + 22, y + 218, kCardW - 44, 38}, "SELECT", ui::palette::action,
                        nullptr, 20),
             c, seçimler[i]);
    }

    feedback::forStore(s);
}

}  // namespace stages
