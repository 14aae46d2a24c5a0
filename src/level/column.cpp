#include "level/column.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "level/catalogue.h"
#include "level/column_art.h"
#include "names/tags.h"
#include "platform/world/components.h"

namespace level {

namespace {

using P = prefabyükle;
using column_art::Look;
using eng::Color;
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
constexpr Color lightPurple = eng::rgb(0xc9aaff);
constexpr Color lightGreen = eng::rgb(0xa9efbf);
}  // namespace colour

Color tint(Color c, float towardWhite) {
    auto f = [towardWhite](uint8_t v) { return uint8_t(float(v) + (255.0f - float(v)) * towardWhite); };
    return Color{f(c.r), f(c.g), f(c.b), c.a};
}

// ---------------------------------------------------------------------------------------------
// What the column is made of

enum class Kind { Spike, Bomb, Life, Coin, Chest };

/// A template part: its spawner field and name, what its children are and the tag they carry.
struct PartSpec {
    // Doubles as the key of the part: childrenNeeded finds its windows and resets by comparing
    // this pointer, and buildTemplate stores the built part through it.
    SpawnerField field;
    const char* name;
    Kind kind;
    const char* tag;
};

PartSpec spikes(SpawnerField field, const char* name) { return {field, name, Kind::Spike, tags::diken}; }
PartSpec bombs(SpawnerField field, const char* name) { return {field, name, Kind::Bomb, tags::bomba}; }
PartSpec lives(SpawnerField field, const char* name) { return {field, name, Kind::Life, tags::hak}; }
// The tag is passed in because it differs with the coin's worth; buildChild also takes the picture
// and the size from it.
PartSpec coins(SpawnerField field, const char* name, const char* tag) { return {field, name, Kind::Coin, tag}; }
PartSpec chest(SpawnerField field, const char* name, const char* tag) { return {field, name, Kind::Chest, tag}; }

struct BlockSpec {
    SpawnerField field;
    const char* name;
    Look look;
    std::vector<PartSpec> parts;
    /// Carries a placeable-block pickup that no reset touches, so every copy has one.
    bool blockPickup = false;
    /// Carries a coin of this tag that no reset touches, so every copy has one (or none).
    const char* alwaysCoin = nullptr;
};

// A field of the spawner and its name, spelled once.
#define FIELD(f) &P::f, #f

// Coins grow richer with height: 5 $ up to 126, 10 $ up to 246, 50 $ above. The two lowest
// blocks also carry a 1 $ coin on every copy, so that a climb pays from its first blocks on.
const std::vector<BlockSpec>& blocks() {
    using namespace colour;
    static const std::vector<BlockSpec> list = {
        {FIELD(morblok1),
         {mor, mor, 1},
         {spikes(FIELD(dikenmorblok1)), coins(FIELD(altın1), tags::altın5dolar)},
         false,
         tags::altın1dolar},
        {FIELD(maviblok1),
         {mavi, mavi, 1},
         {spikes(FIELD(dikenmaviblok1)), coins(FIELD(altın2), tags::altın5dolar)},
         false,
         tags::altın1dolar},
        {FIELD(kırmızıblok1),
         {kırmızı, kırmızı, 1},
         {spikes(FIELD(dikenkırmızıblok1)), lives(FIELD(hakkırmızıblok1)), coins(FIELD(altın3), tags::altın5dolar)},
         true},
        {FIELD(yeşilblok1),
         {yeşil, yeşil, 1},
         {spikes(FIELD(dikenyeşilblok1)), lives(FIELD(hakyeşilblok1)), coins(FIELD(altın4), tags::altın5dolar),
          chest(FIELD(altındolusandık1), tags::altındolusandık1)}},
        {FIELD(k_mblok2), {kırmızı, mor, 2}, {spikes(FIELD(dikenk_mblok2)), coins(FIELD(altın5), tags::altın10dolar)}},
        {FIELD(m_pblok2), {mavi, pembe, 2}, {spikes(FIELD(dikenm_pblok2)), coins(FIELD(altın6), tags::altın10dolar)}},
        {FIELD(p_tblok2),
         {pembe, turuncu, 2},
         {bombs(FIELD(bombap_tblok2)), lives(FIELD(hakp_tblok2)), coins(FIELD(altın7), tags::altın10dolar)}},
        {FIELD(y_mblok2),
         {yeşil, mor, 2},
         {bombs(FIELD(bombay_mblok2)), coins(FIELD(altın8), tags::altın10dolar),
          chest(FIELD(altındolusandık2), tags::altındolusandık2)}},
        {FIELD(morblok3),
         {mor, tint(mor, 0.35f), 3},
         {bombs(FIELD(bombamorblok3)), lives(FIELD(hakmorblok3)), coins(FIELD(altın9), tags::altın50dolar)}},
        {FIELD(pembeblok3), {pembe, tint(pembe, 0.4f), 3}, {coins(FIELD(altın10), tags::altın50dolar)}, true},
        {FIELD(m_yblok3), {mor, yeşil, 3}, {coins(FIELD(altın11), tags::altın50dolar)}},
        {FIELD(açıkm_yblok3),
         {lightPurple, lightGreen, 3},
         {bombs(FIELD(bombaaçıkm_yblok3)), lives(FIELD(hakaçıkm_yblok3)), coins(FIELD(altın12), tags::altın50dolar)}},
        {FIELD(t_mblok3),
         {turuncu, mor, 3},
         {bombs(FIELD(bombat_mblok3)), coins(FIELD(altın13), tags::altın50dolar),
          chest(FIELD(altındolusandık3), tags::altındolusandık3)}},
        {FIELD(çizgilibeyazblok4),
         {beyaz, eng::rgb(0xb9c4da), 4},
         {bombs(FIELD(bombaçizgilibeyazblok4)), lives(FIELD(hakçizgilibeyazblok4)),
          coins(FIELD(altın14), tags::altın50dolar)}},
        {FIELD(çizgilituruncublok4),
         {turuncu, tint(turuncu, 0.5f), 4},
         {bombs(FIELD(bombaçizgilituruncublok4)), coins(FIELD(altın15), tags::altın50dolar)}},
        {FIELD(çizgiliyeşilblok4),
         {yeşil, tint(yeşil, 0.5f), 4},
         {bombs(FIELD(bombaçizgiliyeşilblok4)), coins(FIELD(altın16), tags::altın50dolar),
          chest(FIELD(altındolusandık4), tags::altındolusandık4)}},
    };
    return list;
}

#undef FIELD

/// How many children a part needs: one past the highest position any window or reset uses.
int childrenNeeded(SpawnerField part) {
    // Starting at -1 makes a part that no step mentions come out as 0 children.
    int most = -1;
    // The window vectors are filled during startup, so the column must not be built from a static
    // initialiser.
    for (const Step& step : catalogue::pass) {
        if (step.rule) {
            for (const Window& w : step.rule->windows)
                if (w.part == part) most = std::max(most, w.child);
        } else if (step.reset.part == part) {
            // Resets count too: hakaçıkm_yblok3 appears in no window, yet its reset of child 2
            // makes it need three children.
            most = std::max(most, step.reset.child);
        }
    }
    return most + 1;
}

// ---------------------------------------------------------------------------------------------
// Where things sit on a block (local to the block's centre; its top surface is at kTop)
//
// Every pickup and hazard is at least 0.54 across: 32 logical pixels at the game camera's 60
// pixels a unit; hazards are at least 0.27 high too (16 pixels). Two fit side by side on a block
// 1.4 wide, one to each half: spikes and bombs stand on the surface, coins, lives and block
// pickups hover over it, from 0.23 over the surface to just under the next block (at least 1.1
// higher), so nothing shares a half with anything else. The windows' children take their halves
// by position; a pickup on every copy takes the half they leave (BlockLayout).

constexpr float kTop = kBlockHeight * 0.5f;
// Across the block, in halves of its width from the centre, by child position.
constexpr std::array<float, 6> kHazardX = {0.0f, 0.5f, -0.5f, -0.5f, 0.5f, 0.0f};
constexpr std::array<float, 6> kCoinX = {-0.5f, -0.5f, -0.48f, -0.48f, -0.5f, 0.5f};
constexpr std::array<float, 6> kLifeX = {-0.5f, 0.5f, -0.5f, 0.0f, 0.0f, 0.0f};
constexpr std::array<float, 6> kChestX = {-0.5f, 0.5f, -0.5f, 0.5f, -0.5f, 0.5f};
constexpr float kPickupX = 0.5f;
constexpr float kAlwaysCoinX = 0.5f;
/// Sizes in world units.
constexpr eng::Vec2 kSpike{0.58f, 0.4f};
/// The bomb's picture; its round body is 0.82 of it across (0.57, 34 pixels), its fuse and spark
/// rise above it at the right.
constexpr float kBomb = 0.7f;
constexpr float kBombBody = kBomb * 0.41f;                      ///< the body's radius
constexpr eng::Vec2 kBombOffset{kBomb * 0.07f, kBomb * 0.07f};  ///< the picture's centre from the body's
constexpr float kPickup = 0.54f;                                ///< coins, lives; the block pickup is as wide
constexpr eng::Vec2 kChest{0.64f, 0.5f};
/// Pickups hover with their centre this far above the surface: a ball rolling by takes them.
constexpr float kFloat = 0.5f;
/// Hazards are set this far into the block: their dark foot is seen on the block's own colour.
constexpr float kSetIn = 0.07f;

// Turns a share of the half width into a local x, so 0.65 becomes 0.325 of the block's width. A
// position past the table uses its last entry; a negative one is not caught, and the callers count
// up from 0.
float at(const std::array<float, 6>& xs, int k) {
    return xs[size_t(std::min(k, int(xs.size()) - 1))] * kBlockWidth * 0.5f;
}

// ---------------------------------------------------------------------------------------------
// Building

constexpr int kBlockOrder = 0;
constexpr int kItemOrder = 1;

/// Spikes, bombs and lives are named after their tag, coins and chests after what they are.
std::string itemName(const PartSpec& spec) {
    switch (spec.kind) {
        case Kind::Coin: return "altın";
        case Kind::Chest: return "sandık";
        default: return spec.tag;
    }
}

void picture(eng::Object& o, SpriteRef sprite, eng::Vec2 size, eng::Vec2 offset = {}) {
    auto& r = o.add<eng::SpriteRenderer>();
    r.sprite = std::move(sprite);
    r.size = size;
    r.offset = offset;
    r.order = kItemOrder;
}

/// A coin hovering at x over a block's surface, its trigger as large as its picture.
void coinAt(eng::Object& c, const char* tag, float x) {
    c.tag = tag;
    c.setLocalPosition({x, kTop + kFloat, 0.0f});
    picture(c, column_art::coin(tag), {kPickup, kPickup});
    auto& trigger = c.add<eng::CircleCollider>();
    trigger.radius = kPickup * 0.5f;
    trigger.isTrigger = true;
}

/// Child k of a part: one spike, bomb, life, coin or chest, switched off.
void buildChild(eng::Scene& s, eng::Object& part, const PartSpec& spec, int k) {
    eng::Object& c = s.create(itemName(spec) + std::to_string(k), &part);
    c.tag = spec.tag;
    switch (spec.kind) {
        case Kind::Spike: {
            c.setLocalPosition({at(kHazardX, k), kTop + kSpike.y * 0.5f - kSetIn, 0.0f});
            picture(c, column_art::spike(kSpike.x / kSpike.y), kSpike);
            // A little inside the teeth, from the surface up.
            auto& box = c.add<eng::BoxCollider>();
            box.size = {kSpike.x * 0.75f, (kSpike.y - kSetIn) * 0.8f};
            box.offset = {0.0f, kSetIn + (kSpike.y - kSetIn) * 0.4f - kSpike.y * 0.5f};
            break;
        }
        case Kind::Bomb: {
            // The object sits on the bomb's round body, the picture centred in its half.
            c.setLocalPosition({at(kHazardX, k) - kBombOffset.x, kTop + kBombBody - kSetIn, 0.0f});
            picture(c, column_art::bomb(), {kBomb, kBomb}, kBombOffset);
            c.add<eng::CircleCollider>().radius = kBombBody * 0.95f;
            break;
        }
        case Kind::Life: {
            c.setLocalPosition({at(kLifeX, k), kTop + kFloat, 0.0f});
            picture(c, column_art::heart(), {kPickup, kPickup});
            auto& trigger = c.add<eng::CircleCollider>();
            trigger.radius = kPickup * 0.5f;
            trigger.isTrigger = true;
            break;
        }
        case Kind::Coin: coinAt(c, spec.tag, at(kCoinX, k)); break;
        case Kind::Chest: {
            c.setLocalPosition({at(kChestX, k), kTop + kChest.y * 0.5f, 0.0f});
            picture(c, column_art::chest(), kChest);
            c.add<eng::BoxCollider>().size = {kChest.x * 0.92f, kChest.y * 0.95f};
            break;
        }
    }
    c.setActive(false);
}

eng::Object& buildTemplate(eng::Scene& s, prefabyükle& spawner, const BlockSpec& spec, eng::Object& gates,
                           float wallInner) {
    eng::Object& block = s.createTemplate(spec.name);
    block.tag = tags::zemin;
    // First, so that the block enrols as one-way at its final size.
    auto& layout = block.add<BlockLayout>();
    layout.wallInner = wallInner;
    layout.look = spec.look;
    block.add<OneWayBlock>().gates = &gates;
    auto& look = block.add<eng::SpriteRenderer>();
    look.sprite = column_art::block(spec.look);
    look.size = {kBlockWidth, kBlockHeight};
    look.order = kBlockOrder;
    auto& box = block.add<eng::BoxCollider>();
    box.size = {kBlockWidth, kBlockHeight};
    box.friction = kBlockFriction;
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
        // Its picture has a glow round the block: drawn a little larger than the coins.
        picture(pickup, column_art::blockPickup(), {kPickup * 1.15f, kPickup * 0.85f});
        auto& trigger = pickup.add<eng::BoxCollider>();
        trigger.size = {kPickup * 0.9f, kPickup * 0.7f};
        trigger.isTrigger = true;
    }
    if (spec.alwaysCoin) coinAt(s.create("altın", &block), spec.alwaysCoin, kAlwaysCoinX * kBlockWidth * 0.5f);
    spawner.*spec.field = &block;
    return block;
}

}  // namespace

Column buildColumn(eng::Scene& s, float wallInner) {
    eng::Camera* camera = s.mainCamera();
    eng::Object& holder = s.create("prefabyükle", camera ? &camera->object() : nullptr);
    holder.setLocalPosition({0.0f, kSpawnerAboveCamera, 0.0f});
    auto& spawner = holder.add<prefabyükle>();
    eng::Object& gates = s.create("tekyönlübloklar");
    auto& oneWay = gates.add<OneWayBlocks>();
    for (const BlockSpec& b : blocks()) buildTemplate(s, spawner, b, gates, wallInner);
    return {spawner, oneWay};
}

// ---------------------------------------------------------------------------------------------
// Laying out a copy

namespace {

bool isHazard(std::string_view tag) { return tag == tags::diken || tag == tags::bomba; }

/// An item's picture across the block, local to the block's centre.
struct Across {
    float left, right;
};
Across acrossOf(const eng::Object& item) {
    const auto* r = item.getComponent<eng::SpriteRenderer>();
    const float c = item.localPosition().x + (r ? r->offset.x : 0.0f), half = r ? r->size.x * 0.5f : 0.0f;
    return {c - half, c + half};
}

/// Which halves of the block (1.4 wide, centred) a stretch covers: bit 0 the left, bit 1 the right.
int halvesOf(Across a) {
    constexpr float kHalf = kBlockWidth * 0.5f;
    return (a.left < 0.0f && a.right > -kHalf ? 1 : 0) | (a.right > 0.0f && a.left < kHalf ? 2 : 0);
}

void shiftBy(eng::Object& item, float dx) {
    const eng::Vec3 p = item.localPosition();
    item.setLocalPosition({p.x + dx, p.y, p.z});
}

}  // namespace

void BlockLayout::creation() {
    auto* box = getComponent<eng::BoxCollider>();
    auto* picture = getComponent<eng::SpriteRenderer>();
    if (!box || !picture) return;
    std::vector<eng::Object*> hazards, pickups, always;
    for (const auto& part : object().children()) {
        if (!part->activeSelf()) continue;
        if (!part->tag.empty()) {
            always.push_back(part.get());
            continue;
        }
        for (const auto& item : part->children())
            if (item->activeSelf()) (isHazard(item->tag) ? hazards : pickups).push_back(item.get());
    }
    const float x = object().position().x;
    // Across the block, local to its centre.
    float left = box->offset.x - box->size.x * 0.5f, right = left + box->size.x;

    // A spike or bomb stands on a stretch of its own added to the block's end toward the middle
    // of the tower, so that it takes nothing of the room there is to land on. Every touch of it
    // then comes within the middle band of the knock-aside (no hazard stands near a wall, where
    // the knock-aside moves nothing), and a touch from the block knocks the ball back onto the
    // block, 0.43 inside its end.
    const bool towardRight = x < 0.0f;
    for (eng::Object* h : hazards) {
        const Across a = acrossOf(*h);
        const float width = a.right - a.left;
        if (towardRight) {
            shiftBy(*h, right - a.left);
            right += width;
        } else {
            shiftBy(*h, left - a.right);
            left -= width;
        }
    }

    // A block that would leave a gap beside a wall too narrow for the ball to fall through
    // reaches in behind the wall's face instead, its width rounded up to a hundredth (one
    // picture a width).
    if (wallInner > 0.0f) {
        const float gapLeft = x + left + wallInner, gapRight = wallInner - (x + right);
        // A block already in a wall leaves no gap there.
        if (gapLeft > 0.0f && gapLeft < kNarrowestGap)
            left = right - std::ceil((right + x + wallInner + kIntoWall) * 100.0f) / 100.0f;
        if (gapRight > 0.0f && gapRight < kNarrowestGap)
            right = left + std::ceil((wallInner + kIntoWall - x - left) * 100.0f) / 100.0f;
    }
    if (right - left != box->size.x) {
        box->size.x = right - left;
        box->offset.x = 0.5f * (left + right);
        picture->size.x = box->size.x;
        picture->offset.x = box->offset.x;
        picture->sprite = column_art::block(look, box->size.x);
        // The collider is made again where it now is, and the picture indexed at its new size.
        object().setLocalPosition(object().localPosition());
    }

    // What the windows hold, then the pickups on every copy, one to each half of the block's own
    // 1.4: each keeps its half if it is free and else takes the other one; a pickup on every copy
    // finding neither is left out.
    int taken = 0;
    for (eng::Object* h : hazards) taken |= halvesOf(acrossOf(*h));
    auto place = [&taken](eng::Object* item, bool everyCopy) {
        const int own = halvesOf(acrossOf(*item));
        if (!(own & taken)) {
            taken |= own;
            return;
        }
        const eng::Vec3 p = item->localPosition();
        item->setLocalPosition({-p.x, p.y, p.z});
        const int other = halvesOf(acrossOf(*item));
        if (!(other & taken) || !everyCopy) {
            taken |= other;
            return;
        }
        item->setLocalPosition(p);
        item->setActive(false);  // no room on this copy
    };
    for (eng::Object* item : pickups) place(item, false);
    for (eng::Object* item : always) place(item, true);
}

// ---------------------------------------------------------------------------------------------
// One-way blocks

void OneWayBlock::creation() {
    if (gates)
        if (auto* keeper = gates->getComponent<OneWayBlocks>()) keeper->add(object());
}

void OneWayBlocks::add(eng::Object& block) {
    auto* box = block.getComponent<eng::BoxCollider>();
    if (!box) return;
    const eng::Vec3 p = block.position();
    const float top = p.y + box->offset.y + box->size.y * 0.5f;
    const float left = p.x + box->offset.x - box->size.x * 0.5f, right = left + box->size.x;
    // Copies come in climbing order; a block placed lower goes in its place.
    std::vector<Gate> hazards;
    for (const auto& part : block.children())
        for (const auto& item : part->children()) {
            if (!item->activeSelf() || !isHazard(item->tag)) continue;
            const eng::Vec3 q = item->position();
            if (auto* b = item->getComponent<eng::BoxCollider>()) {
                const float cx = q.x + b->offset.x, cy = q.y + b->offset.y, hw = b->size.x * 0.5f,
                            hh = b->size.y * 0.5f;
                hazards.push_back({eng::Ref<eng::Collider>(b), cx - hw, cx + hw, cy - hh, cy + hh, 0.0f, true});
            } else if (auto* c = item->getComponent<eng::CircleCollider>()) {
                const float cx = q.x + c->offset.x, cy = q.y + c->offset.y, r = c->radius;
                hazards.push_back({eng::Ref<eng::Collider>(c), cx - r, cx + r, cy - r, cy + r, r, true});
            }
        }
    auto at = std::upper_bound(blocks_.begin(), blocks_.end(), top, [](float t, const Entry& e) { return t < e.top; });
    blocks_.insert(at, {eng::ObjectRef(&block), top, left, right, true, std::move(hazards)});
}

float lowestOver(float x, float y, float radius, float left, float right) {
    const float dx = std::max({left - x, 0.0f, x - right});
    return dx < radius ? y - std::sqrt(radius * radius - dx * dx) : y - radius;
}

void OneWayBlocks::physicsStep() {
    if (!top || blocks_.empty()) return;
    const eng::CircleCollider* ball = ballCollider_.get();
    if (!ball || ball->objectPtr() != top.get()) {
        ballCollider_ = top->getComponent<eng::CircleCollider>();
        ball = ballCollider_.get();
    }
    const float radius = ball ? ball->radius : 0.0f;
    const eng::Vec3 at = top->position();
    const float bottom = at.y - radius;
    // Only the blocks within reach of the ball this step can change.
    constexpr float kReach = 3.0f;
    auto lo = std::lower_bound(blocks_.begin(), blocks_.end(), bottom - kReach,
                               [](const Entry& e, float y) { return e.top < y; });
    // Solid once the ball is above the top (a little sunk in still counts as above).
    auto above = [&](float top, float left, float right) {
        return lowestOver(at.x, at.y, radius, left, right) >= top - 0.06f;
    };
    // Whether the ball overlaps a spike's box or a bomb's circle.
    auto overlaps = [&](const Gate& h) {
        if (h.radius > 0.0f) {
            const float dx = at.x - 0.5f * (h.left + h.right), dy = at.y - 0.5f * (h.bottom + h.top);
            return dx * dx + dy * dy < (radius + h.radius) * (radius + h.radius);
        }
        const float dx = std::clamp(at.x, h.left, h.right) - at.x, dy = std::clamp(at.y, h.bottom, h.top) - at.y;
        return dx * dx + dy * dy < radius * radius;
    };
    for (auto it = lo; it != blocks_.end() && it->top < bottom + kReach + 2.0f * radius; ++it) {
        if (!it->block) continue;
        const bool level = bottom >= it->top - 0.06f;
        for (Gate& h : it->hazards) {
            // Passable from below; once passable, solid again only once the ball is clear of it,
            // above it or level with the block (Box2D meets an overlap a step late, so a solid one
            // stays solid while the ball is level).
            const bool solid = h.solid ? level || above(h.top, h.left, h.right)
                                       : (level || above(h.top, h.left, h.right)) && !overlaps(h);
            if (solid == h.solid || !h.collider) continue;
            h.solid = solid;
            h.collider->setTrigger(!solid);
        }
        const bool solid = above(it->top, it->left, it->right);
        if (solid == it->solid) continue;
        it->solid = solid;
        if (auto* box = it->block->getComponent<eng::BoxCollider>()) box->setTrigger(!solid);
    }
}

}  // namespace level
