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
constexpr eng::Vec2 gravity{0.0f, -48.0f};
constexpr float ballRadius = 0.34f;
constexpr float ballMass = 1.0f / 44.0f;
constexpr float zıplamahızı = 33.0f;
constexpr float linearDamping = 3.0f;
constexpr float angularDamping = 20.0f;
// Grip between the ball and the ground turns steering into rolling; at full speed the damped
// spin needs a grip of about 0.5.
constexpr float ballFriction = 0.7f;
constexpr float groundFriction = level::kBlockFriction;
// Frictionless walls: a ball pressed against the tower slides down instead of clinging to it.
constexpr float wallFriction = 0.0f;
}  // namespace physics

// ---------------------------------------------------------------------------------------------
// The tower.

// The ball's y at 0 metres: it rests on the ground there.
constexpr float kStartY = -Topkontrolleri::kHeightOffset;
constexpr float kGroundTop = kStartY - physics::ballRadius;
// The camera starts where it begins to follow the ball.
constexpr float kCameraStartY = Kamerakontrolleri::kFollowFloor;
constexpr float kKameraZ = -10.0f;
// Inner faces of the tower walls, and how far the climb goes.
constexpr float kWallInner = 3.3f;
constexpr float kWallThickness = 1.4f;
constexpr float kTowerBottom = -26.0f;
constexpr float kKuleTepesi = 512.0f;
constexpr float kWallStoneSize = 4.2f;
// Neighbouring wall tiles overlap a hair so that no seam of sky shows between them.
constexpr float kOverlap = 0.03f;
constexpr float kStarSize = game_art::kStarTileHeight;

// Draw order, back to front.
constexpr int kOrderSky = -100;
constexpr int kOrderStar = -90;
constexpr int kOrderGround = 0;
constexpr int kOrderItem = 1;
constexpr int kOrderBall = 10;
constexpr int kOrderWall = 20;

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
struct Ledge {
    float x;
    float upper;  // y of the top surface
    float span;
};
constexpr float kLedgeThickness = 0.4f;
constexpr std::array<Ledge, 22> kLedges = {{
    {-1.7f, -16.15f, 3.2f}, {1.6f, -14.85f, 3.4f}, {-1.6f, -13.55f, 3.4f}, {1.6f, -12.25f, 3.4f},
    {-1.6f, -10.95f, 3.4f}, {1.6f, -9.65f, 3.4f},  {-1.6f, -8.35f, 3.4f},  {1.65f, -7.05f, 3.3f},
    {-0.1f, -5.55f, 2.4f},  {-1.8f, -4.05f, 3.0f}, {-0.1f, -2.55f, 2.4f},  {1.7f, -1.05f, 3.2f},
    {-0.1f, 0.45f, 2.4f},   {-1.8f, 1.95f, 3.0f},  {-0.1f, 3.45f, 2.4f},   {1.7f, 4.95f, 3.2f},
    {-0.1f, 6.45f, 2.4f},   {-1.8f, 7.95f, 3.0f},  {-0.1f, 9.45f, 2.4f},   {1.7f, 10.95f, 3.2f},
    {-0.1f, 12.45f, 2.4f},  {0.0f, 13.95f, 4.4f},
}};
/// The staircase's ledges carry the cheapest coin, the others the next.
constexpr size_t kStairLedges = 8;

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

void sky(eng::Scene& s, eng::Object& kamera) {
    towerPiece(s, "gökyüzü", {0.0f, 0.0f, 20.0f}, game_art::sky(), {9.4f, 16.6f}, kOrderSky, &kamera);
    // The near stars, each a small picture, in the same pattern up the whole tower.
    eng::Object& stars = s.create("yıldızlar");
    int k = 0;
    for (float y = kTowerBottom; y < kKuleTepesi + kStarSize; y += kStarSize)
        for (const game_art::Star& star : game_art::starTile()) {
            const float kenar = game_art::starSide(star.size);
            towerPiece(s, "yıldız" + std::to_string(++k), {star.x, y + star.y, 15.0f}, game_art::star(star.size),
                       {kenar, kenar}, kOrderStar, &stars);
        }
}

eng::Object& zemin(eng::Scene& s) {
    constexpr float thickness = 6.0f;
    eng::Object& z = s.create(tags::zemin);
    z.tag = tags::zemin;
    z.setLocalPosition({0.0f, kGroundTop - thickness * 0.5f, 0.0f});
    auto& c = z.add<eng::BoxCollider>();
    c.size = {2.0f * (kWallInner + kWallThickness), thickness};
    c.friction = physics::groundFriction;
    constexpr float resimBoyu = 9.2f / game_art::kGroundAspect;
    auto& r = z.add<eng::SpriteRenderer>();
    r.sprite = game_art::ground();
    r.size = {9.2f, resimBoyu};
    r.offset = {0.0f, thickness * 0.5f - resimBoyu * 0.5f};
    r.order = kOrderGround;
    return z;
}

void duvarlar(eng::Scene& s) {
    for (bool sol : {true, false}) {
        const float side = sol ? -1.0f : 1.0f;
        const float boy = kKuleTepesi - kTowerBottom;
        // The state and the scripts name the walls, and the demo player finds them by these names.
        eng::Object& d = s.create(sol ? "solduvar" : "sağduvar");
        d.setLocalPosition({side * (kWallInner + kWallThickness * 0.5f), kTowerBottom + boy * 0.5f, 0.0f});
        auto& c = d.add<eng::BoxCollider>();
        c.size = {kWallThickness, boy};
        c.friction = physics::wallFriction;
        // The pick-up query of placed blocks passes through the tower.
        c.ignoreRaycast = true;
        int k = 0;
        for (float y = kTowerBottom + kWallStoneSize * 0.5f; y < kKuleTepesi; y += kWallStoneSize, ++k)
            towerPiece(s, "taş" + std::to_string(k), {0.0f, y - (kTowerBottom + boy * 0.5f), 0.0f}, game_art::wall(sol),
                       {kWallThickness, kWallStoneSize + kOverlap}, kOrderWall, &d);
    }
}

/// The ledges, made one-way once the column's gatekeeper exists.
std::vector<eng::Object*> ledges(eng::Scene& s) {
    eng::Object& grup = s.create("başlangıççıkıntıları");
    std::vector<eng::Object*> made;
    int k = 0;
    for (const Ledge& ç : kLedges) {
        eng::Object& o = s.create("çıkıntı" + std::to_string(++k), &grup);
        o.tag = tags::zemin;
        o.setLocalPosition({ç.x, ç.upper - kLedgeThickness * 0.5f, 0.0f});
        auto& c = o.add<eng::BoxCollider>();
        c.size = {ç.span, kLedgeThickness};
        c.friction = physics::groundFriction;
        auto& r = o.add<eng::SpriteRenderer>();
        r.sprite = game_art::ledge();
        r.size = {ç.span, ç.span / 5.0f};
        r.offset = {0.0f, kLedgeThickness * 0.5f - ç.span / 10.0f};
        r.order = kOrderGround;
        made.push_back(&o);

        // The coin hangs where the ball's centre passes as it rolls along the ledge.
        const char* coinTag = size_t(k) <= kStairLedges ? tags::altın1dolar : tags::altın5dolar;
        const float diameter = column_art::coinSize(coinTag);
        eng::Object& altın = towerPiece(s, "altın", {ç.x, ç.upper + physics::ballRadius, 0.0f},
                                        column_art::coin(coinTag), {diameter, diameter}, kOrderItem);
        altın.tag = coinTag;
        auto& tetik = altın.add<eng::CircleCollider>();
        tetik.radius = diameter * 0.5f;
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

constexpr float kBallStartX = -1.0f;
constexpr float kYerBlokX = -2.3f;
constexpr float kYerBlokBoyu = 0.8f;
constexpr float kYerDikenX = 1.9f;
constexpr eng::Vec2 kYerDikenBoyu{0.6f, 0.48f};

/// They lie on the floor as its own things, so that they are seen as what stands on it.
void groundItems(eng::Scene& s, eng::Object& zemin) {
    eng::Object& blok = towerPiece(s, tags::renklibloktopla, {}, column_art::blockPickup(),
                                   {kYerBlokBoyu, kYerBlokBoyu}, kOrderItem, &zemin);
    blok.setPosition({kYerBlokX, kGroundTop + 0.36f, 0.0f});
    blok.tag = tags::renklibloktopla;
    auto& tetik = blok.add<eng::BoxCollider>();
    tetik.size = {0.4f, 0.3f};
    tetik.isTrigger = true;

    eng::Object& diken = towerPiece(s, tags::diken, {}, column_art::spike(kYerDikenBoyu.x / kYerDikenBoyu.y),
                                    kYerDikenBoyu, kOrderItem, &zemin);
    diken.setPosition({kYerDikenX, kGroundTop + kYerDikenBoyu.y * 0.5f, 0.0f});
    diken.tag = tags::diken;
    // A little inside the picture's teeth, and down to the ground.
    diken.add<eng::BoxCollider>().size = {kYerDikenBoyu.x * 0.75f, kYerDikenBoyu.y * 0.85f};
}

eng::Object& top(eng::Scene& s) {
    eng::Object& b = s.create("top");
    b.setLocalPosition({kBallStartX, kStartY, 0.0f});
    auto& rb = b.add<eng::RigidBody>();
    rb.mass = physics::ballMass;
    rb.linearDamping = physics::linearDamping;
    rb.angularDamping = physics::angularDamping;
    auto& c = b.add<eng::CircleCollider>();
    c.radius = physics::ballRadius;
    c.friction = physics::ballFriction;
    // The density that gives the mass by itself, whichever of body and collider is made first.
    c.density = physics::ballMass / (3.14159265f * physics::ballRadius * physics::ballRadius);
    c.ignoreRaycast = true;
    // The picture turns with the body: the ball rolls.
    auto& r = b.add<eng::SpriteRenderer>();
    r.sprite = skins::picture(0);
    r.size = {2.0f * physics::ballRadius, 2.0f * physics::ballRadius};
    r.order = kOrderBall;
    return b;
}

// ---------------------------------------------------------------------------------------------
// Screen widgets.

eng::Text& number(eng::Scene& s, const std::string& ad, eng::RectF r, int boyut, eng::Color renk, eng::Object* parent,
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

void indicators(eng::Scene& s, Topkontrolleri& ctl) {
    eng::Object& hud = s.createWidget("göstergeler", {0, 0, float(ui::kScreen.width), float(ui::kScreen.height)});

    eng::Object& can = hap(s, "canhapı", {16, 18, 134, 56}, &hud);
    ui::picture(s, "canresmi", {10, 8, 40, 40}, game_art::heart(), &can);
    ctl.haktexti = &number(s, "haktexti", {54, 0, 74, 56}, 34, ui::palette::ink, &can, eng::TextAlign::Left);

    eng::Object& heightPill = hap(s, "yükseltihapı", {170, 12, 200, 68}, &hud);
    ui::picture(s, "yükseltiresmi", {16, 14, 36, 40}, game_art::heightArrow(), &heightPill);
    ctl.yükselti = &number(s, "yükselti", {50, 0, 140, 68}, 44, ui::palette::ink, &heightPill);

    eng::Object& altın = hap(s, "altınhapı", {16, 82, 160, 52}, &hud);
    ui::picture(s, "altınresmi", {10, 8, 36, 36}, game_art::coin(), &altın);
    ctl.altınsayısıtexti =
        &number(s, "altınsayısıtexti", {52, 0, 102, 52}, 30, ui::palette::gold, &altın, eng::TextAlign::Left);
}

void blockIndicator(eng::Scene& s, Topkontrolleri& ctl) {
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
    ctl.blokeklemetexti = &number(s, "blokeklemetexti", {60, 78, 58, 40}, 30, ui::palette::gold, &g);
}

eng::Button& roundButton(eng::Scene& s, const std::string& ad, eng::RectF r, eng::SpriteRef resim) {
    eng::Object& o = s.createWidget(ad, r);
    auto& img = o.add<eng::Image>();
    img.sprite = std::move(resim);
    return o.add<eng::Button>();
}

void kontroller(eng::Scene& s, Topkontrolleri& ctl) {
    const eng::Ref<Topkontrolleri> c(&ctl);
    eng::Button& sol = roundButton(s, "Solagit", {18, 800, 136, 136}, game_art::arrowButton(true));
    sol.onPress = [c] {
        if (c) c->Solagit();
    };
    sol.onRelease = [c] {
        if (c) c->Solagitme();
    };
    eng::Button& rightSide = roundButton(s, "Sağagit", {166, 800, 136, 136}, game_art::arrowButton(false));
    rightSide.onPress = [c] {
        if (c) c->Sağagit();
    };
    rightSide.onRelease = [c] {
        if (c) c->Sağagitme();
    };
    eng::Button& zıpla = roundButton(s, "Zıplaa", {378, 786, 150, 150}, game_art::jumpButton());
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

void resultScreen(eng::Scene& s, Topkontrolleri& ctl) {
    const eng::Ref<Topkontrolleri> c(&ctl);
    eng::Object& ekran = ui::panel(s, "ölümsonrasıekran", {0, 0, float(ui::kScreen.width), float(ui::kScreen.height)},
                                   ui::palette::dim, nullptr, false);
    ctl.ölümsonrasıekran = &ekran;
    // The card stands between the heads-up display and the steering buttons (from 786) and keeps
    // a row at its foot (522..624) for the replays' buttons.
    eng::Object& kart = ui::panel(s, "sonuçkartı", {40, 148, 460, 634}, ui::palette::card, &ekran);

    ui::label(s, "sonuçbaşlığı", {0, 16, 460, 64}, "GAME OVER", 50, ui::palette::gold, &kart).shadow = true;
    const eng::Color başlık = eng::rgb(0xb9c2e0);
    ui::label(s, "şimdikiskorbaşlığı", {10, 86, 220, 30}, "HEIGHT", 24, başlık, &kart);
    ui::label(s, "enyüksekskorbaşlığı", {230, 86, 220, 30}, "BEST", 24, başlık, &kart);
    ctl.şimdikiskoruyaz = &number(s, "şimdikiskoruyaz", {10, 114, 220, 80}, 72, ui::palette::ink, &kart);
    ctl.enyüksekskoryaz = &number(s, "enyüksekskoryaz", {230, 114, 220, 80}, 72, ui::palette::gold, &kart);

    // What the run reached at its highest, and what it earned.
    auto& store = ctl.object().add<RunRecords>();
    store.controller = &ctl;
    store.resultScreen = &ekran;
    ui::label(s, "koşutepesibaşlığı", {10, 198, 220, 26}, "HIGHEST POINT", 20, başlık, &kart);
    ui::label(s, "koşualtınıbaşlığı", {230, 198, 220, 26}, "COINS EARNED", 20, başlık, &kart);
    store.highestText = &number(s, "koşutepesiyaz", {10, 224, 220, 52}, 44, ui::palette::ink, &kart);
    store.coinsText = &number(s, "koşualtınıyaz", {230, 224, 220, 52}, 44, ui::palette::gold, &kart);

    // Watching the rewarded video continues the run with one life.
    eng::Object& adStrip = ui::panel(s, "reklamşeridi", {30, 288, 400, 116}, eng::rgb(0x10152a, 170), &kart);
    eng::Object& ikon = s.createWidget("reklamizlesimgebutonu", {14, 12, 92, 92}, &adStrip);
    ikon.add<eng::Image>().sprite = game_art::videoIcon();
    eng::Button& iconButton = ikon.add<eng::Button>();
    iconButton.onClick = [c] {
        if (c) c->ödüllüreklamıgöster();
    };
    ctl.reklamizlesimgebutonu = &iconButton;
    eng::Button& textButton =
        ui::button(s, "reklamizleyazıbutonu", {120, 22, 266, 72}, "WATCH  +1 LIFE", ui::palette::action, &adStrip, 25);
    textButton.onClick = [c] {
        if (c) c->ödüllüreklamıgöster();
    };
    ctl.reklamizleyazıbutonu = &textButton;

    eng::Button& yeniden =
        ui::button(s, "Yenidenbaşlatbutonu", {60, 416, 340, 94}, "PLAY AGAIN", ui::palette::play, &kart, 36);
    yeniden.onClick = [c] {
        if (c) c->Yenidenbaşlatbutonu();
    };
}

}  // namespace

void buildGame(eng::Scene& s) {
    s.engine().audio().playMusic(sound::runMusic);
    s.physics().setGravity(physics::gravity);

    eng::Object& kamera = s.create("kamera");
    kamera.setLocalPosition({0.0f, kCameraStartY, kKameraZ});
    auto& cam = kamera.add<eng::Camera>();
    cam.halfHeight = 8.0f;
    cam.background = eng::rgb(0x0a1030);
    sky(s, kamera);

    eng::Object& yer = zemin(s);
    duvarlar(s);
    const std::vector<eng::Object*> startLedges = ledges(s);
    groundItems(s, yer);

    eng::Object& b = top(s);
    // The ball in the automation's state dump.
    s.addStateSection("ball", [ball = eng::ObjectRef(&b)] {
        eng::Object* o = ball.get();
        if (!o) return nlohmann::json(nlohmann::json::value_t::discarded);
        const eng::Vec3 p = o->position();
        nlohmann::json j = {{"x", p.x}, {"y", p.y}, {"vx", 0.0}, {"vy", 0.0}, {"simulated", false}};
        if (auto* rb = o->getComponent<eng::RigidBody>()) {
            const eng::Vec2 v = rb->velocity();
            j["vx"] = v.x;
            j["vy"] = v.y;
            j["simulated"] = rb->simulated();
        }
        return j;
    });
    // The camera follows the ball's height, and while it does it is drawn from where the ball is
    // drawn (Kamerakontrolleri sets the camera's drawnWith).
    kamera.add<Kamerakontrolleri>().topkonumu = &b;

    Topkontrolleri& ctl = b.add<Topkontrolleri>();
    ctl.zıplamahızı = physics::zıplamahızı;
    ctl.top = &b;
    // Skin 0 is the ball's own picture.
    skins::wireStoreSkins(ctl);

    // The spawner rides on the camera, so the column comes after it.
    level::Column column = level::buildColumn(s, kWallInner);
    column.oneWayBlocks.top = &b;
    for (eng::Object* ç : startLedges) ç->add<level::OneWayBlock>().gates = &column.oneWayBlocks.object();
    ctl.renkliblokk = &buildPlacedBlockTemplate(s);

    indicators(s, ctl);
    kontroller(s, ctl);
    blockIndicator(s, ctl);
    feedback::forRun(s, {ctl, b, kamera, column.spawner});
    // Over the HUD and the controls, under the result screen.
    durdurmaekranıscripti& durdurma = buildPausePanel(s);
    resultScreen(s, ctl);
    // The app sent to the background, or the window left: the run pauses, and stays paused.
    auto& arkaplan = s.create("arkaplandadurdur").add<PauseInBackground>();
    arkaplan.pause = &durdurma;
    arkaplan.resultScreen = ctl.ölümsonrasıekran;
}

}  // namespace stages
