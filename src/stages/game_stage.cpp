// The game scene "oyunsahnesi": the tower, the ball and its controller, the camera that follows
// it, the starting stretch of ledges below the spawned column, the heads-up display, the controls
// and the result screen.

#include <array>
#include <string>
#include <vector>

#include "level/column.h"
#include "level/column_art.h"
#include "names/tags.h"
#include "platform/audio/audio.h"
#include "platform/world/components.h"
#include "platform/world/engine.h"
#include "platform/world/widgets.h"
#include "run/kamerakontrolleri.h"
#include "run/run_records.h"
#include "run/topkontrolleri.h"
#include "screens/pause_in_background.h"
#include "sound/sounds.h"
#include "stages/feedback.h"
#include "stages/game_art.h"
#include "stages/pause_panel.h"
#include "stages/placed_block.h"
#include "stages/skins.h"
#include "stages/stages.h"
#include "stages/ui.h"

namespace stages {

namespace {

// ---------------------------------------------------------------------------------------------
// The physics of the run, all in one place.
//
// Steering is weak by rule: a held button adds 60 × (1/60 s) = 1 unit of force per step, so the
// ball is light (1/44): 44 units/s² in the air. On the ground it must also spin up to roll, and
// the spin is damped hard (20 per second), which acts as rolling resistance: measured on the
// ground, a press rolls the ball at 3.4 units/s after a quarter second and 3.9 at full speed,
// and once let go it stops within half a unit instead of coasting on. The air drag of 3 lets the
// ball cross the tower in the air faster than it rolls (up to about 14 units/s) and caps a fall
// at 16; gravity is 48 so that a jump is a quick hop rather than a float. The jump is one step of
// zıplamahızı, an impulse of zıplamahızı / 60: a take-off at about 24 units/s, which lifts the
// ball some 3 units (the next block, 1.1 higher, is cleared with a unit and a half to spare) and
// keeps it up about two thirds of a second, in which a held button carries it 5 units across.
namespace physics {
constexpr eng::Vec2 yerçekimi{0.0f, -48.0f};
constexpr float topYarıçapı = 0.34f;
constexpr float topKütlesi = 1.0f / 44.0f;
constexpr float zıplamahızı = 33.0f;
constexpr float doğrusalSönüm = 3.0f;
constexpr float açısalSönüm = 20.0f;
// Grip between the ball and the ground turns steering into rolling; at full speed the damped
// spin needs a grip of about 0.5.
constexpr float topSürtünmesi = 0.7f;
constexpr float zeminSürtünmesi = level::kBlockFriction;
// Frictionless walls: a ball pressed against the tower slides down instead of clinging to it.
constexpr float duvarSürtünmesi = 0.0f;
}  // namespace physics

// ---------------------------------------------------------------------------------------------
// The tower.

// The ball's y at 0 metres: it rests on the ground there.
constexpr float kBaşlangıçY = -Topkontrolleri::kYükseltiFarkı;
constexpr float kZeminÜstü = kBaşlangıçY - physics::topYarıçapı;
// The camera starts where it begins to follow the ball.
constexpr float kKameraBaşlangıçY = Kamerakontrolleri::kTakipAltSınırı;
constexpr float kKameraZ = -10.0f;
// Inner faces of the tower walls, and how far the climb goes.
constexpr float kDuvarİç = 3.3f;
constexpr float kDuvarKalınlığı = 1.4f;
constexpr float kKuleAltı = -26.0f;
constexpr float kKuleTepesi = 512.0f;
constexpr float kDuvarTaşıBoyu = 4.2f;
// Neighbouring wall tiles overlap a hair so that no seam of sky shows between them.
constexpr float kÖrtüşme = 0.03f;
constexpr float kYıldızBoyu = game_art::kStarTileHeight;

// Draw order, back to front.
constexpr int kSırGökyüzü = -100;
constexpr int kSırYıldız = -90;
constexpr int kSırZemin = 0;
constexpr int kSırEşya = 1;
constexpr int kSırTop = 10;
constexpr int kSırDuvar = 20;

// The starting stretch: ledges from the ground up to where the spawned column begins (the
// spawner's first block appears 9 above the camera once the camera reaches 6, so near y = 15).
// They are one-way, like the column's blocks: the ball jumps up through a ledge and lands on
// it, so a ledge above never stops a jump. The first ten metres are a wide staircase whose steps
// meet at the middle, 1.3 apart; above it ledges 2.4 wide and 1.5 apart zig-zag across the tower,
// each reaching a unit over the one below, and the last one spans nearly all of it, so that the
// first block of the column is in reach in any lane. Each ledge carries a coin over its middle: 1 $ on the staircase, 5
// $ above it.
// A ledge on the side of the tower runs into the wall: a gap narrower than the ball between a
// ledge's end and the wall would hold the ball on the ledge's corner, where steering cannot
// roll it up and out.
struct Çıkıntı {
    float x;
    float üst;  // y of the top surface
    float genişlik;
};
constexpr float kÇıkıntıKalınlığı = 0.4f;
constexpr std::array<Çıkıntı, 22> kÇıkıntılar = {{
    {-1.7f, -16.15f, 3.2f}, {1.6f, -14.85f, 3.4f}, {-1.6f, -13.55f, 3.4f}, {1.6f, -12.25f, 3.4f},
    {-1.6f, -10.95f, 3.4f}, {1.6f, -9.65f, 3.4f},  {-1.6f, -8.35f, 3.4f},  {1.65f, -7.05f, 3.3f},
    {-0.1f, -5.55f, 2.4f},  {-1.8f, -4.05f, 3.0f}, {-0.1f, -2.55f, 2.4f},  {1.7f, -1.05f, 3.2f},
    {-0.1f, 0.45f, 2.4f},   {-1.8f, 1.95f, 3.0f},  {-0.1f, 3.45f, 2.4f},   {1.7f, 4.95f, 3.2f},
    {-0.1f, 6.45f, 2.4f},   {-1.8f, 7.95f, 3.0f},  {-0.1f, 9.45f, 2.4f},   {1.7f, 10.95f, 3.2f},
    {-0.1f, 12.45f, 2.4f},  {0.0f, 13.95f, 4.4f},
}};
/// The staircase's ledges carry the cheapest coin, the others the next.
constexpr size_t kMerdivenÇıkıntısı = 8;

// ---------------------------------------------------------------------------------------------
// Building blocks.

eng::Object& towerPiece(eng::Scene& s, const std::string& ad, eng::Vec3 at, eng::SpriteRef resim, eng::Vec2 boyut,
                        int sıra, eng::Object* parent = nullptr) {
    eng::Object& o = s.create(ad, parent);
    o.setLocalPosition(at);
    auto& r = o.add<eng::SpriteRenderer>();
    r.sprite = std::move(resim);
    r.size = boyut;
    r.order = sıra;
    return o;
}

void gökyüzü(eng::Scene& s, eng::Object& kamera) {
    towerPiece(s, "gökyüzü", {0.0f, 0.0f, 20.0f}, game_art::sky(), {9.4f, 16.6f}, kSırGökyüzü, &kamera);
    // The near stars, each a small picture, in the same pattern up the whole tower.
    eng::Object& yıldızlar = s.create("yıldızlar");
    int k = 0;
    for (float y = kKuleAltı; y < kKuleTepesi + kYıldızBoyu; y += kYıldızBoyu)
        for (const game_art::Star& yıldız : game_art::starTile()) {
            const float kenar = game_art::starSide(yıldız.size);
            towerPiece(s, "yıldız" + std::to_string(++k), {yıldız.x, y + yıldız.y, 15.0f}, game_art::star(yıldız.size),
                       {kenar, kenar}, kSırYıldız, &yıldızlar);
        }
}

eng::Object& zemin(eng::Scene& s) {
    constexpr float kalınlık = 6.0f;
    eng::Object& z = s.create(tags::zemin);
    z.tag = tags::zemin;
    z.setLocalPosition({0.0f, kZeminÜstü - kalınlık * 0.5f, 0.0f});
    auto& c = z.add<eng::BoxCollider>();
    c.size = {2.0f * (kDuvarİç + kDuvarKalınlığı), kalınlık};
    c.friction = physics::zeminSürtünmesi;
    constexpr float resimBoyu = 9.2f / game_art::kGroundAspect;
    auto& r = z.add<eng::SpriteRenderer>();
    r.sprite = game_art::ground();
    r.size = {9.2f, resimBoyu};
    r.offset = {0.0f, kalınlık * 0.5f - resimBoyu * 0.5f};
    r.order = kSırZemin;
    return z;
}

void duvarlar(eng::Scene& s) {
    for (bool sol : {true, false}) {
        const float yön = sol ? -1.0f : 1.0f;
        const float boy = kKuleTepesi - kKuleAltı;
        // "soldüvar" is spelt so (not "solduvar") since the first state files: the state and the
        // scripts name the walls, and the demo player finds them by these names.
        eng::Object& d = s.create(sol ? "soldüvar" : "sağduvar");
        d.setLocalPosition({yön * (kDuvarİç + kDuvarKalınlığı * 0.5f), kKuleAltı + boy * 0.5f, 0.0f});
        auto& c = d.add<eng::BoxCollider>();
        c.size = {kDuvarKalınlığı, boy};
        c.friction = physics::duvarSürtünmesi;
        // The pick-up query of placed blocks passes through the tower.
        c.ignoreRaycast = true;
        int k = 0;
        for (float y = kKuleAltı + kDuvarTaşıBoyu * 0.5f; y < kKuleTepesi; y += kDuvarTaşıBoyu, ++k)
            towerPiece(s, "taş" + std::to_string(k), {0.0f, y - (kKuleAltı + boy * 0.5f), 0.0f}, game_art::wall(sol),
                       {kDuvarKalınlığı, kDuvarTaşıBoyu + kÖrtüşme}, kSırDuvar, &d);
    }
}

/// The ledges, made one-way once the column's gatekeeper exists.
std::vector<eng::Object*> çıkıntılar(eng::Scene& s) {
    eng::Object& grup = s.create("başlangıççıkıntıları");
    std::vector<eng::Object*> made;
    int k = 0;
    for (const Çıkıntı& ç : kÇıkıntılar) {
        eng::Object& o = s.create("çıkıntı" + std::to_string(++k), &grup);
        o.tag = tags::zemin;
        o.setLocalPosition({ç.x, ç.üst - kÇıkıntıKalınlığı * 0.5f, 0.0f});
        auto& c = o.add<eng::BoxCollider>();
        c.size = {ç.genişlik, kÇıkıntıKalınlığı};
        c.friction = physics::zeminSürtünmesi;
        auto& r = o.add<eng::SpriteRenderer>();
        r.sprite = game_art::ledge();
        r.size = {ç.genişlik, ç.genişlik / 5.0f};
        r.offset = {0.0f, kÇıkıntıKalınlığı * 0.5f - ç.genişlik / 10.0f};
        r.order = kSırZemin;
        made.push_back(&o);

        // The coin hangs where the ball's centre passes as it rolls along the ledge.
        const char* değer = size_t(k) <= kMerdivenÇıkıntısı ? tags::altın1dolar : tags::altın5dolar;
        const float çap = column_art::coinSize(değer);
        eng::Object& altın = towerPiece(s, "altın", {ç.x, ç.üst + physics::topYarıçapı, 0.0f}, column_art::coin(değer),
                                        {çap, çap}, kSırEşya);
        altın.tag = değer;
        auto& tetik = altın.add<eng::CircleCollider>();
        tetik.radius = çap * 0.5f;
        tetik.isTrigger = true;
    }
    return made;
}

// ---------------------------------------------------------------------------------------------
// The floor's two lessons: a placeable block lying by the left wall, so that a first press to
// the left picks one up and shows the block card, and one spike on the right, far enough from the
// start that a first tap to the right stops well short of it (a tap of 0.3 s rolls the ball about
// one unit; the spike is 2.3 away). Wherever the ball touches the spike, the knock-aside puts it
// at 1.18, clear of the spike on its left.

constexpr float kTopBaşlangıçX = -1.0f;
constexpr float kYerBlokX = -2.3f;
constexpr float kYerBlokBoyu = 0.8f;
constexpr float kYerDikenX = 1.9f;
constexpr eng::Vec2 kYerDikenBoyu{0.6f, 0.48f};

/// They lie on the floor as its own things, so that they are seen as what stands on it.
void yerEşyaları(eng::Scene& s, eng::Object& zemin) {
    eng::Object& blok = towerPiece(s, tags::renklibloktopla, {}, column_art::blockPickup(),
                                   {kYerBlokBoyu, kYerBlokBoyu}, kSırEşya, &zemin);
    blok.setPosition({kYerBlokX, kZeminÜstü + 0.36f, 0.0f});
    blok.tag = tags::renklibloktopla;
    auto& tetik = blok.add<eng::BoxCollider>();
    tetik.size = {0.4f, 0.3f};
    tetik.isTrigger = true;

    eng::Object& diken = towerPiece(s, tags::diken, {}, column_art::spike(kYerDikenBoyu.x / kYerDikenBoyu.y),
                                    kYerDikenBoyu, kSırEşya, &zemin);
    diken.setPosition({kYerDikenX, kZeminÜstü + kYerDikenBoyu.y * 0.5f, 0.0f});
    diken.tag = tags::diken;
    // A little inside the picture's teeth, and down to the ground.
    diken.add<eng::BoxCollider>().size = {kYerDikenBoyu.x * 0.75f, kYerDikenBoyu.y * 0.85f};
}

eng::Object& top(eng::Scene& s) {
    eng::Object& b = s.create("top");
    b.setLocalPosition({kTopBaşlangıçX, kBaşlangıçY, 0.0f});
    auto& rb = b.add<eng::RigidBody>();
    rb.mass = physics::topKütlesi;
    rb.linearDamping = physics::doğrusalSönüm;
    rb.angularDamping = physics::açısalSönüm;
    auto& c = b.add<eng::CircleCollider>();
    c.radius = physics::topYarıçapı;
    c.friction = physics::topSürtünmesi;
    // The density that gives the mass by itself, whichever of body and collider is made first.
    c.density = physics::topKütlesi / (3.14159265f * physics::topYarıçapı * physics::topYarıçapı);
    c.ignoreRaycast = true;
    // The picture turns with the body: the ball rolls.
    auto& r = b.add<eng::SpriteRenderer>();
    r.sprite = skins::picture(0);
    r.size = {2.0f * physics::topYarıçapı, 2.0f * physics::topYarıçapı};
    r.order = kSırTop;
    return b;
}

// ---------------------------------------------------------------------------------------------
// Screen widgets.

eng::Text& sayı(eng::Scene& s, const std::string& ad, eng::RectF r, int boyut, eng::Color renk, eng::Object* parent,
                eng::TextAlign hiza = eng::TextAlign::Center) {
    eng::Text& t = ui::label(s, ad, r, "", boyut, renk, parent, hiza);
    t.shadow = true;
    return t;
}

eng::Object& hap(eng::Scene& s, const std::string& ad, eng::RectF r, eng::Object* parent) {
    eng::Object& o = s.createWidget(ad, r, parent);
    auto& img = o.add<eng::Image>();
    img.sprite = game_art::pill();
    img.blocksPointer = false;
    return o;
}

void göstergeler(eng::Scene& s, Topkontrolleri& ctl) {
    eng::Object& hud = s.createWidget("göstergeler", {0, 0, float(eng::kLogicalWidth), float(eng::kLogicalHeight)});

    eng::Object& can = hap(s, "canhapı", {16, 18, 134, 56}, &hud);
    ui::picture(s, "canresmi", {10, 8, 40, 40}, game_art::heart(), &can);
    ctl.haktexti = &sayı(s, "haktexti", {54, 0, 74, 56}, 34, ui::palette::ink, &can, eng::TextAlign::Left);

    eng::Object& yük = hap(s, "yükseltihapı", {170, 12, 200, 68}, &hud);
    ui::picture(s, "yükseltiresmi", {16, 14, 36, 40}, game_art::heightArrow(), &yük);
    ctl.yükselti = &sayı(s, "yükselti", {50, 0, 140, 68}, 44, ui::palette::ink, &yük);

    eng::Object& altın = hap(s, "altınhapı", {16, 82, 160, 52}, &hud);
    ui::picture(s, "altınresmi", {10, 8, 36, 36}, game_art::coin(), &altın);
    ctl.altınsayısıtexti =
        &sayı(s, "altınsayısıtexti", {52, 0, 102, 52}, 30, ui::palette::gold, &altın, eng::TextAlign::Left);
}

void blokGöstergesi(eng::Scene& s, Topkontrolleri& ctl) {
    eng::Object& g = ui::panel(s, "blokeklemegöstergesi", {16, 650, 120, 120}, eng::rgb(0x1f2740, 200));
    ctl.blokeklemegöstergesi = &g;
    // The icon lies inside the indicator, hidden while no block is held, so it cannot be tapped at 0.
    eng::Object& ikon = s.createWidget("Blokeklemeimajıtıkla", {14, 10, 92, 92}, &g);
    auto& img = ikon.add<eng::Image>();
    img.sprite = game_art::blockIcon();
    auto& b = ikon.add<eng::Button>();
    b.onClick = [c = eng::Ref<Topkontrolleri>(&ctl)] {
        if (c) c->Blokeklemeimajıtıkla();
    };
    b.onPointerDown = [c = eng::Ref<Topkontrolleri>(&ctl)] {
        if (c) c->tıklamadown();
    };
    // sürüklemedrag is not bound: it would move the ball itself to the finger.
    ctl.blokeklemetexti = &sayı(s, "blokeklemetexti", {60, 78, 58, 40}, 30, ui::palette::gold, &g);
}

eng::Button& yuvarlakDüğme(eng::Scene& s, const std::string& ad, eng::RectF r, eng::SpriteRef resim) {
    eng::Object& o = s.createWidget(ad, r);
    auto& img = o.add<eng::Image>();
    img.sprite = std::move(resim);
    return o.add<eng::Button>();
}

void kontroller(eng::Scene& s, Topkontrolleri& ctl) {
    const eng::Ref<Topkontrolleri> c(&ctl);
    eng::Button& sol = yuvarlakDüğme(s, "Solagit", {18, 800, 136, 136}, game_art::arrowButton(true));
    sol.onPress = [c] {
        if (c) c->Solagit();
    };
    sol.onRelease = [c] {
        if (c) c->Solagitme();
    };
    eng::Button& sağ = yuvarlakDüğme(s, "Sağagit", {166, 800, 136, 136}, game_art::arrowButton(false));
    sağ.onPress = [c] {
        if (c) c->Sağagit();
    };
    sağ.onRelease = [c] {
        if (c) c->Sağagitme();
    };
    eng::Button& zıpla = yuvarlakDüğme(s, "Zıplaa", {378, 786, 150, 150}, game_art::jumpButton());
    zıpla.onPress = [c] {
        if (c) c->Zıplaa();
    };

    eng::Engine& e = s.engine();
    e.bindKey({"left", "Solagit", true});
    e.bindKey({"right", "Sağagit", true});
    e.bindKey({"up", "Zıplaa", false});
    e.bindKey({"space", "Zıplaa", false});
    e.bindKey({"escape", "Oyunudurdurvedeametbutonu", false});
}

void sonuçEkranı(eng::Scene& s, Topkontrolleri& ctl) {
    const eng::Ref<Topkontrolleri> c(&ctl);
    eng::Object& ekran = ui::panel(s, "ölümsonrasıekran", {0, 0, float(eng::kLogicalWidth), float(eng::kLogicalHeight)},
                                   ui::palette::dim, nullptr, false);
    ctl.ölümsonrasıekran = &ekran;
    // The card leaves the foot of the screen free.
    eng::Object& kart = ui::panel(s, "sonuçkartı", {40, 170, 460, 580}, ui::palette::card, &ekran);

    ui::label(s, "sonuçbaşlığı", {0, 24, 460, 64}, "GAME OVER", 50, ui::palette::gold, &kart).shadow = true;
    const eng::Color başlık = eng::rgb(0xb9c2e0);
    ui::label(s, "şimdikiskorbaşlığı", {10, 100, 220, 30}, "HEIGHT", 24, başlık, &kart);
    ui::label(s, "enyüksekskorbaşlığı", {230, 100, 220, 30}, "BEST", 24, başlık, &kart);
    ctl.şimdikiskoruyaz = &sayı(s, "şimdikiskoruyaz", {10, 130, 220, 80}, 72, ui::palette::ink, &kart);
    ctl.enyüksekskoryaz = &sayı(s, "enyüksekskoryaz", {230, 130, 220, 80}, 72, ui::palette::gold, &kart);

    // What the run reached at its highest, and what it earned.
    auto& kayıt = ctl.object().add<RunRecords>();
    kayıt.controller = &ctl;
    kayıt.resultScreen = &ekran;
    ui::label(s, "koşutepesibaşlığı", {10, 218, 220, 26}, "HIGHEST POINT", 20, başlık, &kart);
    ui::label(s, "koşualtınıbaşlığı", {230, 218, 220, 26}, "COINS EARNED", 20, başlık, &kart);
    kayıt.highestText = &sayı(s, "koşutepesiyaz", {10, 244, 220, 52}, 44, ui::palette::ink, &kart);
    kayıt.coinsText = &sayı(s, "koşualtınıyaz", {230, 244, 220, 52}, 44, ui::palette::gold, &kart);

    // Watching the rewarded video continues the run with one life.
    eng::Object& reklamŞeridi = ui::panel(s, "reklamşeridi", {30, 314, 400, 116}, eng::rgb(0x10152a, 170), &kart);
    eng::Object& ikon = s.createWidget("reklamizlesimgebutonu", {14, 12, 92, 92}, &reklamŞeridi);
    ikon.add<eng::Image>().sprite = game_art::videoIcon();
    eng::Button& ikonDüğmesi = ikon.add<eng::Button>();
    ikonDüğmesi.onClick = [c] {
        if (c) c->ödüllüreklamıgöster();
    };
    ctl.reklamizlesimgebutonu = &ikonDüğmesi;
    eng::Button& yazıDüğmesi = ui::button(s, "reklamizleyazıbutonu", {120, 22, 266, 72}, "WATCH  +1 LIFE",
                                          ui::palette::action, &reklamŞeridi, 25);
    yazıDüğmesi.onClick = [c] {
        if (c) c->ödüllüreklamıgöster();
    };
    ctl.reklamizleyazıbutonu = &yazıDüğmesi;

    eng::Button& yeniden =
        ui::button(s, "Yenidenbaşlatbutonu", {60, 454, 340, 100}, "PLAY AGAIN", ui::palette::play, &kart, 36);
    yeniden.onClick = [c] {
        if (c) c->Yenidenbaşlatbutonu();
    };
}

}  // namespace

void buildGame(eng::Scene& s) {
    s.engine().audio().playMusic(sound::runMusic);
    s.physics().setGravity(physics::yerçekimi);

    eng::Object& kamera = s.create("kamera");
    kamera.setLocalPosition({0.0f, kKameraBaşlangıçY, kKameraZ});
    auto& cam = kamera.add<eng::Camera>();
    cam.halfHeight = 8.0f;
    cam.background = eng::rgb(0x0a1030);
    gökyüzü(s, kamera);

    eng::Object& yer = zemin(s);
    duvarlar(s);
    const std::vector<eng::Object*> başlangıç = çıkıntılar(s);
    yerEşyaları(s, yer);

    eng::Object& b = top(s);
    // The ball that the automation's state dump reports.
    s.stateBall = &b;
    // The camera follows the ball's height: it is drawn from where the ball is drawn.
    cam.drawnWith = &b;
    kamera.add<Kamerakontrolleri>().topkonumu = &b;

    Topkontrolleri& ctl = b.add<Topkontrolleri>();
    ctl.zıplamahızı = physics::zıplamahızı;
    ctl.top = &b;
    // Skin 0 is the ball's own picture.
    skins::wireStoreSkins(ctl);

    // The spawner rides on the camera, so the column comes after it.
    level::Column column = level::buildColumn(s, kDuvarİç);
    column.oneWayBlocks.top = &b;
    for (eng::Object* ç : başlangıç) ç->add<level::OneWayBlock>().gates = &column.oneWayBlocks.object();
    ctl.renkliblokk = &buildPlacedBlockTemplate(s);

    göstergeler(s, ctl);
    kontroller(s, ctl);
    blokGöstergesi(s, ctl);
    feedback::forRun(s, {ctl, b, kamera, column.spawner});
    // Over the HUD and the controls, under the result screen.
    durdurmaekranıscripti& durdurma = buildPausePanel(s);
    sonuçEkranı(s, ctl);
    // The app sent to the background, or the window left: the run pauses, and stays paused.
    auto& arkaplan = s.create("arkaplandadurdur").add<PauseInBackground>();
    arkaplan.pause = &durdurma;
    arkaplan.resultScreen = ctl.ölümsonrasıekran;
}

}  // namespace stages
