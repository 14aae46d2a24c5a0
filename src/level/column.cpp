#include "level/column.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "level/catalogue.h"
#include "platform/components.h"
#include "save/names.h"

namespace level {

namespace {

using P = prefabyükle;
using eng::Color;
using eng::Pattern;
using eng::Shape;
using eng::SpriteLayer;
using eng::SpriteRef;

// ---------------------------------------------------------------------------------------------
// Colours by name

namespace colour {
constexpr Color mor = eng::rgb(0x8e5bd6);
constexpr Color mavi = eng::rgb(0x3d8bfd);
constexpr Color kırmızı = eng::rgb(0xf0473c);
constexpr Color yeşil = eng::rgb(0x35c46a);
constexpr Color pembe = eng::rgb(0xff6fb0);
constexpr Color turuncu = eng::rgb(0xff9a2e);
constexpr Color beyaz = eng::rgb(0xf1f3f8);
constexpr Color açıkmor = eng::rgb(0xc9aaff);
constexpr Color açıkyeşil = eng::rgb(0xa9efbf);
constexpr Color gold = eng::rgb(0xffc93c);
}  // namespace colour

Color shade(Color c, float k) {
    auto f = [k](uint8_t v) { return uint8_t(std::clamp(float(v) * k, 0.0f, 255.0f)); };
    return Color{f(c.r), f(c.g), f(c.b), c.a};
}
Color tint(Color c, float towardWhite) {
    auto f = [towardWhite](uint8_t v) { return uint8_t(float(v) + (255.0f - float(v)) * towardWhite); };
    return Color{f(c.r), f(c.g), f(c.b), c.a};
}

// ---------------------------------------------------------------------------------------------
// What the column is made of

/// Block families: 1 plain, 2 two colours top to bottom, 3 dotted, 4 striped.
struct Look {
    Color main;
    Color second;
    int family;
};

enum class Kind { Spike, Bomb, Life, Coin, Chest };

struct PartSpec {
    SpawnerField field;
    const char* name;
    Kind kind;
    int value = 0;  ///< coins: dollars per coin; chests: the chest number of its tag
};

struct BlockSpec {
    SpawnerField field;
    const char* name;
    Look look;
    std::vector<PartSpec> parts;
    /// Carries a placeable-block pickup that no reset touches, so every copy has one.
    bool blockPickup = false;
};

// Coins grow richer with height: 1 $ up to 126, 5 $ up to 246, 10 $ up to 366, 50 $ above.
const std::vector<BlockSpec>& blocks() {
    using namespace colour;
    static const std::vector<BlockSpec> list = {
        {&P::morblok1,
         "morblok1",
         {mor, mor, 1},
         {{&P::dikenmorblok1, "dikenmorblok1", Kind::Spike}, {&P::altın1, "altın1", Kind::Coin, 1}}},
        {&P::maviblok1,
         "maviblok1",
         {mavi, mavi, 1},
         {{&P::dikenmaviblok1, "dikenmaviblok1", Kind::Spike}, {&P::altın2, "altın2", Kind::Coin, 1}}},
        {&P::kırmızıblok1,
         "kırmızıblok1",
         {kırmızı, kırmızı, 1},
         {{&P::dikenkırmızıblok1, "dikenkırmızıblok1", Kind::Spike},
          {&P::hakkırmızıblok1, "hakkırmızıblok1", Kind::Life},
          {&P::altın3, "altın3", Kind::Coin, 1}},
         true},
        {&P::yeşilblok1,
         "yeşilblok1",
         {yeşil, yeşil, 1},
         {{&P::dikenyeşilblok1, "dikenyeşilblok1", Kind::Spike},
          {&P::hakyeşilblok1, "hakyeşilblok1", Kind::Life},
          {&P::altın4, "altın4", Kind::Coin, 1},
          {&P::altındolusandık1, "altındolusandık1", Kind::Chest, 1}}},
        {&P::k_mblok2,
         "k_mblok2",
         {kırmızı, mor, 2},
         {{&P::dikenk_mblok2, "dikenk_mblok2", Kind::Spike}, {&P::altın5, "altın5", Kind::Coin, 5}}},
        {&P::m_pblok2,
         "m_pblok2",
         {mavi, pembe, 2},
         {{&P::dikenm_pblok2, "dikenm_pblok2", Kind::Spike}, {&P::altın6, "altın6", Kind::Coin, 5}}},
        {&P::p_tblok2,
         "p_tblok2",
         {pembe, turuncu, 2},
         {{&P::bombap_tblok2, "bombap_tblok2", Kind::Bomb},
          {&P::hakp_tblok2, "hakp_tblok2", Kind::Life},
          {&P::altın7, "altın7", Kind::Coin, 5}}},
        {&P::y_mblok2,
         "y_mblok2",
         {yeşil, mor, 2},
         {{&P::bombay_mblok2, "bombay_mblok2", Kind::Bomb},
          {&P::altın8, "altın8", Kind::Coin, 5},
          {&P::altındolusandık2, "altındolusandık2", Kind::Chest, 2}}},
        {&P::morblok3,
         "morblok3",
         {mor, tint(mor, 0.35f), 3},
         {{&P::bombamorblok3, "bombamorblok3", Kind::Bomb},
          {&P::hakmorblok3, "hakmorblok3", Kind::Life},
          {&P::altın9, "altın9", Kind::Coin, 10}}},
        {&P::pembeblok3, "pembeblok3", {pembe, tint(pembe, 0.4f), 3}, {{&P::altın10, "altın10", Kind::Coin, 50}}, true},
        {&P::m_yblok3, "m_yblok3", {mor, yeşil, 3}, {{&P::altın11, "altın11", Kind::Coin, 50}}},
        {&P::açıkm_yblok3,
         "açıkm_yblok3",
         {açıkmor, açıkyeşil, 3},
         {{&P::bombaaçıkm_yblok3, "bombaaçıkm_yblok3", Kind::Bomb},
          {&P::hakaçıkm_yblok3, "hakaçıkm_yblok3", Kind::Life},
          {&P::altın12, "altın12", Kind::Coin, 10}}},
        {&P::t_mblok3,
         "t_mblok3",
         {turuncu, mor, 3},
         {{&P::bombat_mblok3, "bombat_mblok3", Kind::Bomb},
          {&P::altın13, "altın13", Kind::Coin, 50},
          {&P::altındolusandık3, "altındolusandık3", Kind::Chest, 3}}},
        {&P::çizgilibeyazblok4,
         "çizgilibeyazblok4",
         {beyaz, eng::rgb(0xb9c4da), 4},
         {{&P::bombaçizgilibeyazblok4, "bombaçizgilibeyazblok4", Kind::Bomb},
          {&P::hakçizgilibeyazblok4, "hakçizgilibeyazblok4", Kind::Life},
          {&P::altın14, "altın14", Kind::Coin, 10}}},
        {&P::çizgilituruncublok4,
         "çizgilituruncublok4",
         {turuncu, tint(turuncu, 0.5f), 4},
         {{&P::bombaçizgilituruncublok4, "bombaçizgilituruncublok4", Kind::Bomb},
          {&P::altın15, "altın15", Kind::Coin, 10}}},
        {&P::çizgiliyeşilblok4,
         "çizgiliyeşilblok4",
         {yeşil, tint(yeşil, 0.5f), 4},
         {{&P::bombaçizgiliyeşilblok4, "bombaçizgiliyeşilblok4", Kind::Bomb},
          {&P::altın16, "altın16", Kind::Coin, 50},
          {&P::altındolusandık4, "altındolusandık4", Kind::Chest, 4}}},
    };
    return list;
}

/// How many children a part needs: one past the highest position any window or reset uses.
int childrenNeeded(SpawnerField part) {
    int most = -1;
    for (const Step& step : catalogue::pass) {
        if (step.rule) {
            for (const Window& w : step.rule->windows)
                if (w.part == part) most = std::max(most, w.child);
        } else if (step.reset.part == part) {
            most = std::max(most, step.reset.child);
        }
    }
    return most + 1;
}

// ---------------------------------------------------------------------------------------------
// Where things sit on a block (local to the block's centre; its top surface is at kTop)

constexpr float kTop = kBlockHeight * 0.5f;
// Across the block, in halves of its width from the centre, by child position.
constexpr std::array<float, 6> kHazardX = {0.0f, 0.65f, -0.65f, -0.375f, 0.375f, 0.0f};
constexpr std::array<float, 6> kCoinX = {-0.56f, 0.56f, -0.25f, -0.05f, 0.0f, 0.375f};
constexpr std::array<float, 6> kLifeX = {-0.375f, 0.375f, 0.0f, 0.0f, 0.0f, 0.0f};
constexpr std::array<float, 6> kChestX = {-0.56f, 0.56f, -0.56f, 0.56f, -0.56f, 0.56f};
constexpr float kPickupX = -0.62f;
/// Items are drawn for a block 1.6 wide and shrink with narrower ones.
constexpr float kItem = kBlockWidth < 1.6f ? kBlockWidth / 1.6f : 1.0f;
constexpr float kFloat = 0.44f * kItem + 0.06f;  ///< pickups hover this far above the surface

float at(const std::array<float, 6>& xs, int k) {
    return xs[size_t(std::min(k, int(xs.size()) - 1))] * kBlockWidth * 0.5f;
}

// ---------------------------------------------------------------------------------------------
// Pictures, each built once

SpriteRef blockSprite(const Look& look) {
    static std::map<std::array<uint8_t, 7>, SpriteRef> cache;
    const std::array<uint8_t, 7> key = {look.main.r,   look.main.g,   look.main.b,         look.second.r,
                                        look.second.g, look.second.b, uint8_t(look.family)};
    SpriteRef& s = cache[key];
    if (s) return s;
    SpriteLayer body;
    body.shape = Shape::RoundedBox;
    body.cornerRadius = 0.42f;
    body.fill = look.main;
    body.outline = shade(look.family == 2 ? look.second : look.main, 0.55f);
    body.outlineWidth = 0.11f;
    switch (look.family) {
        case 2:  // first colour on top, second below
            body.fill = look.second;
            body.pattern = Pattern::VGradient;
            body.patternColor = look.main;
            break;
        case 3:
            body.pattern = Pattern::Dots;
            body.patternColor = look.second;
            body.patternScale = 2.6f;
            break;
        case 4:
            body.pattern = Pattern::Stripes;
            body.patternColor = look.second;
            body.patternScale = 2.2f;
            break;
        default: break;
    }
    SpriteLayer shine;
    shine.shape = Shape::RoundedBox;
    shine.x = 0.05f;
    shine.y = 0.13f;
    shine.w = 0.9f;
    shine.h = 0.24f;
    shine.cornerRadius = 0.5f;
    shine.fill = eng::rgb(0xffffff, 95);
    SpriteLayer underside = shine;
    underside.y = 0.7f;
    underside.h = 0.16f;
    underside.fill = eng::rgb(0x000000, 45);
    s = eng::makeSprite({body, underside, shine}, kBlockWidth / kBlockHeight, 192);
    return s;
}

SpriteRef spikeSprite() {
    static SpriteRef s = [] {
        SpriteLayer l;
        l.shape = Shape::Triangle;
        l.fill = eng::rgb(0xd5dbe6);
        l.outline = eng::rgb(0x3c4252);
        l.outlineWidth = 0.09f;
        l.pattern = Pattern::VGradient;
        l.patternColor = eng::rgb(0xff5a4e);
        SpriteLayer left = l, right = l, middle = l;
        left.x = 0.0f;
        left.y = 0.3f;
        left.w = 0.45f;
        left.h = 0.7f;
        right = left;
        right.x = 0.55f;
        middle.x = 0.2f;
        middle.w = 0.6f;
        return eng::makeSprite({left, right, middle}, 0.38f / 0.3f, 96);
    }();
    return s;
}

SpriteRef bombSprite() {
    static SpriteRef s = [] {
        SpriteLayer body;
        body.shape = Shape::Circle;
        body.x = 0.06f;
        body.y = 0.24f;
        body.w = body.h = 0.72f;
        body.fill = eng::rgb(0x25262c);
        body.pattern = Pattern::Sphere;
        body.patternColor = eng::rgb(0xaab0c0);
        body.outline = eng::rgb(0x0c0c10);
        body.outlineWidth = 0.05f;
        SpriteLayer cap;
        cap.shape = Shape::RoundedBox;
        cap.x = 0.5f;
        cap.y = 0.2f;
        cap.w = 0.18f;
        cap.h = 0.14f;
        cap.fill = eng::rgb(0x6b7080);
        cap.rotationDeg = 35.0f;
        SpriteLayer fuse;
        fuse.shape = Shape::Box;
        fuse.x = 0.62f;
        fuse.y = 0.12f;
        fuse.w = 0.05f;
        fuse.h = 0.12f;
        fuse.fill = eng::rgb(0xc9a46a);
        SpriteLayer spark;
        spark.shape = Shape::Star;
        spark.x = 0.6f;
        spark.y = 0.0f;
        spark.w = spark.h = 0.3f;
        spark.fill = eng::rgb(0xffe14d);
        spark.outline = eng::rgb(0xff7a00);
        spark.outlineWidth = 0.15f;
        return eng::makeSprite({fuse, body, cap, spark}, 1.0f, 96);
    }();
    return s;
}

SpriteRef heartSprite() {
    static SpriteRef s = [] {
        SpriteLayer l;
        l.shape = Shape::Heart;
        l.fill = eng::rgb(0xff3b5c);
        l.pattern = Pattern::RadialGlow;
        l.patternColor = eng::rgb(0xff9db0);
        l.outline = eng::rgb(0xffffff);
        l.outlineWidth = 0.08f;
        return eng::makeSprite(l, 1.0f, 96);
    }();
    return s;
}

/// A gold coin; richer coins carry a richer emblem.
SpriteRef coinSprite(int dollars) {
    static std::map<int, SpriteRef> cache;
    SpriteRef& s = cache[dollars];
    if (s) return s;
    SpriteLayer rim;
    rim.shape = Shape::Circle;
    rim.fill = colour::gold;
    rim.pattern = Pattern::Sphere;
    rim.patternColor = eng::rgb(0xfff6cc);
    rim.outline = eng::rgb(0x9a6a00);
    rim.outlineWidth = 0.08f;
    SpriteLayer face = rim;
    face.x = face.y = 0.17f;
    face.w = face.h = 0.66f;
    face.fill = eng::rgb(0xf0b020);
    face.pattern = Pattern::VGradient;
    face.patternColor = eng::rgb(0xffd95a);
    face.outline = eng::rgb(0xc88a00);
    face.outlineWidth = 0.07f;
    SpriteLayer mark;
    mark.x = mark.y = 0.32f;
    mark.w = mark.h = 0.36f;
    mark.fill = eng::rgb(0xfff3b0);
    std::vector<SpriteLayer> layers = {rim, face};
    if (dollars >= 50) {
        face.pattern = Pattern::Sparkles;
        face.patternColor = eng::rgb(0xffffff);
        layers = {rim, face};
        mark.shape = Shape::Diamond;
        mark.fill = eng::rgb(0x5ee7ff);
        mark.outline = eng::rgb(0x1a7fa0);
        mark.outlineWidth = 0.12f;
        layers.push_back(mark);
    } else if (dollars >= 10) {
        mark.shape = Shape::Star;
        layers.push_back(mark);
    } else if (dollars >= 5) {
        mark.shape = Shape::Diamond;
        layers.push_back(mark);
    } else {
        mark.shape = Shape::Circle;
        mark.x = mark.y = 0.4f;
        mark.w = mark.h = 0.2f;
        layers.push_back(mark);
    }
    s = eng::makeSprite(layers, 1.0f, 96);
    return s;
}

SpriteRef chestSprite() {
    static SpriteRef s = [] {
        const Color wood = eng::rgb(0x9a5b2a), edge = eng::rgb(0x4a2a10);
        SpriteLayer body;
        body.shape = Shape::RoundedBox;
        body.y = 0.36f;
        body.h = 0.64f;
        body.cornerRadius = 0.15f;
        body.fill = wood;
        body.pattern = Pattern::VStripes;
        body.patternColor = shade(wood, 0.85f);
        body.patternScale = 3.0f;
        body.outline = edge;
        body.outlineWidth = 0.08f;
        SpriteLayer lid = body;
        lid.y = 0.0f;
        lid.h = 0.42f;
        lid.cornerRadius = 0.4f;
        lid.fill = eng::rgb(0xb06a32);
        lid.pattern = Pattern::None;
        SpriteLayer glow;
        glow.shape = Shape::RoundedBox;
        glow.x = 0.08f;
        glow.y = 0.3f;
        glow.w = 0.84f;
        glow.h = 0.12f;
        glow.fill = colour::gold;
        glow.pattern = Pattern::Sparkles;
        glow.patternColor = eng::rgb(0xffffff);
        SpriteLayer band;
        band.shape = Shape::Box;
        band.x = 0.0f;
        band.y = 0.42f;
        band.w = 1.0f;
        band.h = 0.09f;
        band.fill = colour::gold;
        SpriteLayer lock;
        lock.shape = Shape::RoundedBox;
        lock.x = 0.41f;
        lock.y = 0.38f;
        lock.w = 0.18f;
        lock.h = 0.26f;
        lock.fill = eng::rgb(0xffe27a);
        lock.outline = eng::rgb(0x8a5a00);
        lock.outlineWidth = 0.15f;
        return eng::makeSprite({body, lid, glow, band, lock}, 0.52f / 0.4f, 96);
    }();
    return s;
}

SpriteRef blockPickupSprite() {
    static SpriteRef s = [] {
        SpriteLayer glow;
        glow.shape = Shape::Circle;
        glow.fill = eng::rgb(0xffffff, 0);
        glow.pattern = Pattern::RadialGlow;
        glow.patternColor = eng::rgb(0xfff2a0, 150);
        SpriteLayer cube;
        cube.shape = Shape::RoundedBox;
        cube.x = 0.16f;
        cube.y = 0.28f;
        cube.w = 0.68f;
        cube.h = 0.44f;
        cube.cornerRadius = 0.3f;
        cube.fill = eng::rgb(0x44d3e6);
        cube.pattern = Pattern::Checker;
        cube.patternColor = eng::rgb(0xff74b8);
        cube.patternScale = 2.0f;
        cube.outline = eng::rgb(0xffffff);
        cube.outlineWidth = 0.12f;
        SpriteLayer plus;
        plus.shape = Shape::Star;
        plus.x = 0.62f;
        plus.y = 0.08f;
        plus.w = plus.h = 0.3f;
        plus.fill = eng::rgb(0xfff3b0);
        return eng::makeSprite({glow, cube, plus}, 1.0f, 96);
    }();
    return s;
}

// ---------------------------------------------------------------------------------------------
// Building

constexpr int kBlockOrder = 0;
constexpr int kItemOrder = 1;

const char* tagOf(Kind kind, int value) {
    switch (kind) {
        case Kind::Spike: return tags::diken;
        case Kind::Bomb: return tags::bomba;
        case Kind::Life: return tags::hak;
        case Kind::Coin: return tags::altınEtiketi(value);
        case Kind::Chest: return tags::sandıklar[size_t(value - 1)].etiket;
    }
    return "";
}

const char* nameOf(Kind kind) {
    switch (kind) {
        case Kind::Spike: return "diken";
        case Kind::Bomb: return "bomba";
        case Kind::Life: return "hak";
        case Kind::Coin: return "altın";
        case Kind::Chest: return "sandık";
    }
    return "";
}

void picture(eng::Object& o, SpriteRef sprite, eng::Vec2 size, eng::Vec2 offset = {}) {
    auto& r = o.add<eng::SpriteRenderer>();
    r.sprite = std::move(sprite);
    r.size = size;
    r.offset = offset;
    r.order = kItemOrder;
}

/// Child k of a part: one spike, bomb, life, coin or chest, switched off.
void buildChild(eng::Scene& s, eng::Object& part, const PartSpec& spec, int k) {
    eng::Object& c = s.create(std::string(nameOf(spec.kind)) + std::to_string(k), &part);
    c.tag = tagOf(spec.kind, spec.value);
    switch (spec.kind) {
        case Kind::Spike: {
            c.setLocalPosition({at(kHazardX, k), kTop + 0.15f * kItem, 0.0f});
            picture(c, spikeSprite(), {0.38f * kItem, 0.3f * kItem});
            auto& box = c.add<eng::BoxCollider>();
            box.size = {0.28f * kItem, 0.26f * kItem};
            box.offset = {0.0f, -0.02f * kItem};
            break;
        }
        case Kind::Bomb: {
            // The object sits on the bomb's round body; the fuse rises above it.
            const float r = 0.165f * kItem;
            c.setLocalPosition({at(kHazardX, k), kTop + r, 0.0f});
            picture(c, bombSprite(), {0.46f * kItem, 0.46f * kItem}, {0.02f * kItem, 0.055f * kItem});
            c.add<eng::CircleCollider>().radius = r * 0.95f;
            break;
        }
        case Kind::Life: {
            c.setLocalPosition({at(kLifeX, k), kTop + kFloat, 0.0f});
            picture(c, heartSprite(), {0.36f * kItem, 0.36f * kItem});
            auto& trigger = c.add<eng::CircleCollider>();
            trigger.radius = 0.19f * kItem;
            trigger.isTrigger = true;
            break;
        }
        case Kind::Coin: {
            const float d = (spec.value >= 50   ? 0.38f
                             : spec.value >= 10 ? 0.34f
                             : spec.value >= 5  ? 0.32f
                                                : 0.3f) *
                            kItem;
            c.setLocalPosition({at(kCoinX, k), kTop + kFloat, 0.0f});
            picture(c, coinSprite(spec.value), {d, d});
            auto& trigger = c.add<eng::CircleCollider>();
            trigger.radius = d * 0.5f;
            trigger.isTrigger = true;
            break;
        }
        case Kind::Chest: {
            c.setLocalPosition({at(kChestX, k), kTop + 0.2f * kItem, 0.0f});
            picture(c, chestSprite(), {0.52f * kItem, 0.4f * kItem});
            c.add<eng::BoxCollider>().size = {0.48f * kItem, 0.38f * kItem};
            break;
        }
    }
    c.setActive(false);
}

eng::Object& buildTemplate(eng::Scene& s, prefabyükle& spawner, const BlockSpec& spec, eng::Object& gates) {
    eng::Object& block = s.createTemplate(spec.name);
    block.tag = tags::zemin;
    block.add<TekYönlüBlok>().yönetici = &gates;
    auto& look = block.add<eng::SpriteRenderer>();
    look.sprite = blockSprite(spec.look);
    look.size = {kBlockWidth, kBlockHeight};
    look.order = kBlockOrder;
    block.add<eng::BoxCollider>().size = {kBlockWidth, kBlockHeight};
    for (const PartSpec& p : spec.parts) {
        eng::Object& part = s.create(p.name, &block);
        const int n = childrenNeeded(p.field);
        for (int k = 0; k < n; ++k) buildChild(s, part, p, k);
        spawner.*p.field = &part;
    }
    if (spec.blockPickup) {
        eng::Object& pickup = s.create(tags::renklibloktopla, &block);
        pickup.tag = tags::renklibloktopla;
        pickup.setLocalPosition({kPickupX * kBlockWidth * 0.5f, kTop + kFloat, 0.0f});
        picture(pickup, blockPickupSprite(), {0.44f * kItem, 0.44f * kItem});
        auto& trigger = pickup.add<eng::BoxCollider>();
        trigger.size = {0.36f * kItem, 0.26f * kItem};
        trigger.isTrigger = true;
    }
    spawner.*spec.field = &block;
    return block;
}

}  // namespace

Sütun buildColumn(eng::Scene& s) {
    eng::Camera* camera = s.mainCamera();
    eng::Object& holder = s.create("prefabyükle", camera ? &camera->object() : nullptr);
    holder.setLocalPosition({0.0f, kSpawnerAboveCamera, 0.0f});
    auto& spawner = holder.add<prefabyükle>();
    eng::Object& gates = s.create("tekyönlübloklar");
    auto& oneWay = gates.add<TekYönlüBloklar>();
    for (const BlockSpec& b : blocks()) buildTemplate(s, spawner, b, gates);
    return {spawner, oneWay};
}

// ---------------------------------------------------------------------------------------------
// One-way blocks

void TekYönlüBlok::creation() {
    if (yönetici)
        if (auto* gates = yönetici->getComponent<TekYönlüBloklar>()) gates->add(object());
}

void TekYönlüBloklar::add(eng::Object& block) {
    auto* box = block.getComponent<eng::BoxCollider>();
    if (!box) return;
    const float top = block.position().y + box->offset.y + box->size.y * 0.5f;
    // Copies come in climbing order; a block placed lower goes in its place.
    auto at = std::upper_bound(blocks_.begin(), blocks_.end(), top, [](float t, const Entry& e) { return t < e.top; });
    blocks_.insert(at, {eng::ObjectRef(&block), top, true});
}

void TekYönlüBloklar::physicsStep() {
    if (!top || blocks_.empty()) return;
    const auto* ball = top->getComponent<eng::CircleCollider>();
    const float radius = ball ? ball->radius : 0.0f;
    const float bottom = top->position().y - radius;
    // Only the blocks within reach of the ball this step can change.
    constexpr float kReach = 3.0f;
    auto lo = std::lower_bound(blocks_.begin(), blocks_.end(), bottom - kReach,
                               [](const Entry& e, float y) { return e.top < y; });
    for (auto it = lo; it != blocks_.end() && it->top < bottom + kReach + 2.0f * radius; ++it) {
        // Solid once the ball is above the top (a little sunk in still counts as above).
        const bool solid = bottom >= it->top - 0.06f;
        if (solid == it->solid || !it->block) continue;
        it->solid = solid;
        if (auto* box = it->block->getComponent<eng::BoxCollider>()) box->setTrigger(!solid);
    }
}

}  // namespace level
