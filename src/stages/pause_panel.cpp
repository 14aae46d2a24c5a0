#include "stages/pause_panel.h"

#include "platform/world/engine.h"
#include "screens/durdurma.h"
#include "stages/sound_button.h"
#include "stages/ui.h"
#include "stages/vibration_button.h"

namespace stages {

namespace {

// The pause button sits in the top right corner of the HUD.
constexpr eng::RectF kToggle{458, 14, 68, 68};
// The card (its size; it stands at 70, 250) and its row of switches, 68 high, at kRowY in it.
constexpr eng::RectF kCard{0, 0, 400, 390};
constexpr float kRowY = 294, kSwitch = 68, kExtraWidth = 152, kGap = 12, kExtraGap = 16;

eng::SpriteRef roundButton() {
    return eng::makeSprite(eng::SpriteLayer{.shape = eng::Shape::Circle,
                                            .fill = eng::rgb(0x1f2740, 215),
                                            .outline = eng::rgb(0xffffff, 110),
                                            .outlineWidth = 0.06f,
                                            .pattern = eng::Pattern::VGradient,
                                            .patternColor = eng::rgb(0x3a4a80, 215)},
                           1.0f, 128);
}

eng::SpriteRef bar() {
    return eng::makeSprite(
        eng::SpriteLayer{.shape = eng::Shape::RoundedBox, .fill = eng::rgb(0xffffff), .cornerRadius = 0.35f}, 0.3f, 64);
}

eng::SpriteRef playIcon() {
    return eng::makeSprite(
        {
            {.shape = eng::Shape::Circle,
             .fill = ui::palette::play,
             .outline = eng::rgb(0xffffff, 160),
             .outlineWidth = 0.06f,
             .pattern = eng::Pattern::VGradient,
             .patternColor = eng::rgb(0x7ee89a)},
            {.shape = eng::Shape::Triangle,
             .x = 0.34f,
             .y = 0.28f,
             .w = 0.4f,
             .h = 0.44f,
             .fill = eng::rgb(0xffffff),
             .rotationDeg = 90.0f},
        },
        1.0f, 128);
}

}  // namespace

PauseSwitches pauseSwitches(bool canVibrate) {
    const float width = kSwitch + (canVibrate ? kGap + kSwitch : 0.0f) + kExtraGap + kExtraWidth;
    float x = (kCard.w - width) / 2;
    PauseSwitches row;
    row.sound = {x, kRowY, kSwitch, kSwitch};
    x += kSwitch;
    if (canVibrate) {
        row.vibration = {x + kGap, kRowY, kSwitch, kSwitch};
        x += kGap + kSwitch;
    }
    row.extra = {x + kExtraGap, kRowY, kExtraWidth, kSwitch};
    return row;
}

durdurmaekranıscripti& buildPausePanel(eng::Scene& s) {
    eng::Object& o = s.create("durdurmaekranıscripti");
    auto& d = o.add<durdurmaekranıscripti>();
    const eng::Ref<durdurmaekranıscripti> c(&d);

    eng::Object& toggle = s.createWidget("Oyunudurdurvedeametbutonu", kToggle);
    toggle.add<eng::Image>().sprite = roundButton();
    toggle.add<eng::Button>().onClick = [c] {
        if (c) c->Oyunudurdurvedeametbutonu();
    };
    ui::picture(s, "Oyunudurdurvedeametbutonu.sol", {21, 19, 10, 30}, bar(), &toggle);
    ui::picture(s, "Oyunudurdurvedeametbutonu.sağ", {37, 19, 10, 30}, bar(), &toggle);

    // The dim lets touches through; four clear shields around the toggle stop them, so only the
    // toggle and the panel's own button answer while paused.
    eng::Object& panel = s.createWidget("durdurmaekranı", {0, 0, float(ui::kScreen.width), float(ui::kScreen.height)});
    auto& dim = panel.add<eng::Image>();
    dim.color = eng::rgb(0x05070f, 170);
    dim.blocksPointer = false;
    const float right = kToggle.x + kToggle.w, bottom = kToggle.y + kToggle.h;
    const eng::RectF shields[] = {{0, 0, kToggle.x, 960},
                                  {right, 0, 540 - right, 960},
                                  {kToggle.x, 0, kToggle.w, kToggle.y},
                                  {kToggle.x, bottom, kToggle.w, 960 - bottom}};
    int k = 0;
    for (const eng::RectF& r : shields)
        s.createWidget("kalkan" + std::to_string(++k), r, &panel).add<eng::Image>().color = {0, 0, 0, 0};
    // While paused the toggle shows the play sign, drawn over it; touches reach the toggle below.
    ui::picture(s, "devamsimgesi", kToggle, playIcon(), &panel);

    // The card ends where it always did, clear of the block button below it.
    eng::Object& kart = ui::panel(s, "durdurmakartı", {70, 250, kCard.w, kCard.h}, eng::rgb(0x1f2740), &panel);
    ui::label(s, "durdurmabaşlığı", {0, 28, 400, 60}, "PAUSED", 44, ui::palette::gold, &kart).shadow = true;
    ui::label(s, "devamyazısı", {0, 96, 400, 34}, "Tap the button at the top right", 24, eng::rgb(0xdfe5f7), &kart);
    ui::label(s, "devamyazısı2", {0, 128, 400, 34}, "to carry on", 24, eng::rgb(0xdfe5f7), &kart);
    ui::button(s, "Anamenüyedönbutonu", {60, 186, 280, 84}, "MAIN MENU", ui::palette::danger, &kart, 32).onClick = [c] {
        if (c) c->Anamenüyedönbutonu();
    };

    // Under it the switches: the sound's, and vibration's beside it where the phone can.
    const PauseSwitches row = pauseSwitches(s.engine().device().canVibrate());
    buildVibrationButton(s, row.vibration, &kart);
    buildSoundButton(s, row.sound, &kart);

    d.durdurmaekranı = &panel;
    return d;
}

}  // namespace stages
