// The main menu "anamenü": a night sky with a column of blocks, the title, the display ball on
// its glow, the best height and the highest climb, the play, store and quit buttons, the sound
// and vibration switches, and an Install button while the browser offers one.

#include "ads/reklam.h"
#include "platform/audio/audio.h"
#include "platform/world/components.h"
#include "screens/anamenu.h"
#include "screens/climb_record.h"
#include "screens/install_offer.h"
#include "sound/sounds.h"
#include "stages/skins.h"
#include "stages/sound_button.h"
#include "stages/stages.h"
#include "stages/ui.h"
#include "stages/vibration_button.h"

namespace stages {

namespace {

// The camera drifts gently so the menu is never quite still; the display ball floats.
constexpr eng::Vec2 kCameraSway{0.10f, 0.14f};
constexpr float kCameraSwayPeriod = 7.0f;
constexpr float kBallBob = 0.12f;
constexpr float kBallBobPeriod = 2.6f;

eng::AnimationControllerRef controller(const char* name, eng::Vec2 sway, float period) {
    auto a = std::make_shared<eng::AnimationController>();
    a->name = name;
    a->swayAmplitude = sway;
    a->swayPeriod = period;
    return a;
}

// The sky reaches past the view so the sway never shows its edge; stars over its upper three
// quarters.
constexpr eng::RectF kSky{-30, -60, 600, 1080};
constexpr eng::RectF kStars{-30, -60, 600, 810};

eng::SpriteRef sky() {
    // A night gradient: one smooth picture.
    auto s = std::make_shared<eng::Sprite>();
    s->layers = {{.fill = eng::rgb(0x27306a), .pattern = eng::Pattern::VGradient, .patternColor = eng::rgb(0x080b22)}};
    s->smooth = true;
    return s;
}

eng::SpriteRef block(eng::Color c) {
    return eng::makeSprite(eng::SpriteLayer{.shape = eng::Shape::RoundedBox,
                                            .fill = c,
                                            .outline = eng::rgb(0x7f8fe0, 55),
                                            .outlineWidth = 0.1f,
                                            .cornerRadius = 0.25f,
                                            .pattern = eng::Pattern::VGradient,
                                            .patternColor = eng::rgb(0x3a4890, 90)},
                           3.0f, 128);
}

}  // namespace

void buildMenu(eng::Scene& s) {
    s.engine().audio().playMusic(sound::menuMusic);
    eng::Object& kamera = ui::screenCamera(s, eng::rgb(0x0b0e26));
    kamera.add<eng::Animator>().controller = controller("menükamerası", kCameraSway, kCameraSwayPeriod);

    ui::worldSprite(s, "gökyüzü", kSky, sky(), -100);
    ui::starField(s, "yıldızlar", kStars, 12.0f, eng::rgb(0xffffff, 110), -90);
    // A column of blocks climbing behind, like the run's.
    const eng::RectF blocks[] = {{-40, 880, 190, 64}, {400, 800, 190, 64}, {-60, 660, 170, 60}, {430, 560, 170, 60},
                                 {-50, 420, 150, 54}, {440, 300, 150, 54}, {-30, 170, 130, 48}, {450, 60, 130, 48}};
    int k = 0;
    for (const eng::RectF& r : blocks)
        ui::worldSprite(s, "blok" + std::to_string(++k), r, block(eng::rgb(0x151b42)), -50);

    // The display ball (176..364 across) leaves room either side for the replays' buttons.
    ui::worldSprite(s, "parıltı", {104, 200, 332, 332}, ui::glow(eng::rgb(0x7d95ff, 120)), 5);
    ui::worldSprite(s, "gölge", {180, 458, 180, 38}, ui::glow(eng::rgb(0x000000, 140)), 6);
    auto& ball = ui::worldSprite(s, "top", {176, 272, 188, 188}, skins::picture(0), 10);
    ball.object().add<eng::Animator>().controller = controller("topsüzülme", {0.0f, kBallBob}, kBallBobPeriod);

    auto& title = ui::label(s, "başlık", {0, 54, 540, 120}, "TOPKULE", 96, ui::palette::gold);
    title.shadow = true;
    ui::label(s, "altbaşlık", {0, 160, 540, 40}, "Climb up, collect the coins!", 24, eng::rgb(0xb8c2e8));

    // The best height and, beside it, the highest climb: the highest point any run reached.
    eng::Object& kart = ui::panel(s, "skorkartı", {60, 512, 420, 136}, eng::rgb(0x161d3a, 240));
    const eng::Color başlık = eng::rgb(0xaab4d0);
    ui::label(s, "skorbaşlığı", {0, 12, 210, 30}, "BEST HEIGHT", 22, başlık, &kart);
    auto& skor = ui::label(s, "enyüksekskoryazmenüye", {0, 40, 210, 62}, "0", 56, ui::palette::gold, &kart);
    skor.shadow = true;
    ui::label(s, "skorbirimi", {0, 100, 210, 26}, "metres", 20, başlık, &kart);
    ui::panel(s, "skorayracı", {209, 22, 2, 92}, eng::rgb(0x3a4470), &kart, false);
    ui::label(s, "tırmanışbaşlığı", {210, 12, 210, 30}, "HIGHEST CLIMB", 22, başlık, &kart);
    auto& climb = ui::label(s, "enyüksektırmanışyazmenüye", {210, 40, 210, 62}, "0", 56, ui::palette::ink, &kart);
    climb.shadow = true;
    ui::label(s, "tırmanışbirimi", {210, 100, 210, 26}, "metres", 20, başlık, &kart);

    eng::Object& menuRoot = s.create("anamenü");
    auto& m = menuRoot.add<anamenü>();
    m.top = &ball.object();
    m.dönentoplar = skins::spinning();
    m.anakamera = &kamera;
    skins::wireAllSkins(m);
    m.enyüksekskoryazmenüye = &skor;
    menuRoot.add<ClimbRecord>().text = &climb;

    const eng::Ref<anamenü> c(&m);
    ui::button(s, "Oynabutonu", {110, 676, 320, 104}, "PLAY", ui::palette::play, nullptr, 48).onClick = [c] {
        if (c) c->Oynabutonu();
    };
    ui::button(s, "Marketbutonu", {130, 798, 280, 78}, "STORE", ui::palette::action, nullptr, 34).onClick = [c] {
        if (c) c->Marketbutonu();
    };
    ui::button(s, "Çıkbutonu", {170, 892, 200, 54}, "QUIT", ui::palette::neutral, nullptr, 26).onClick = [c] {
        if (c) c->Çıkbutonu();
    };

    // The switches at the bottom right: vibration right above the sound where the phone can
    // vibrate (beside it the quit button is too near).
    buildSoundButton(s, {452, 884, 68, 68});
    buildVibrationButton(s, {452, 806, 68, 68});

    // At the bottom left, while the browser offers to put the game on the home screen.
    auto& kur = menuRoot.add<InstallOffer>();
    eng::Button& installButton =
        ui::button(s, "Kurbutonu", {20, 892, 136, 54}, "INSTALL", ui::palette::action, nullptr, 22);
    const eng::Ref<InstallOffer> kc(&kur);
    installButton.onClick = [kc] {
        if (kc) kc->Kurbutonu();
    };
    kur.button = &installButton.object();
    installButton.object().setActive(false);

    // The shared advert instance: the menu is the scene opened first, and the store's banner and
    // every full-screen advert go through the one registered here.
    s.create("reklam").add<reklam>();
}

}  // namespace stages
