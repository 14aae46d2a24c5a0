/*
 * Draws the pictures of the column's blocks and of what stands on them, each as a stack of simple
 * shapes handed to eng::makeSprite. A layer's place and size are fractions of the picture, with y
 * running downward, and layers are listed from back to front. Each picture is made at its first
 * request and kept in a static inside its function, so later calls return the same SpriteRef.
 * Blocks are kept by look and width, spikes by aspect and coins by their place in kCoins, while
 * the bomb, heart, chest and pickup have one picture each.
 */
#include "level/column_art.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

#include "level/column.h"
#include "names/tags.h"

namespace column_art {

namespace {

using eng::Color;
using eng::Pattern;
using eng::rgb;
using eng::Shape;
using eng::SpriteLayer;
using eng::SpriteRef;

// Shared by the coins' rims and by the glow and band of the chest, so a change here recolours them
// all.
constexpr Color kGold = rgb(0xffc93c);

// Scales the three colour channels by k and leaves alpha alone. The clamp keeps a k above 1 from
// running past what a uint8_t holds, and the fraction is cut off: 154 at 0.85 gives 130.9, stored
// as 130.
Color shade(Color c, float k) {
    auto f = [k](uint8_t v) { return uint8_t(std::clamp(float(v) * k, 0.0f, 255.0f)); };
    return Color{f(c.r), f(c.g), f(c.b), c.a};
}

/// What a family paints on a block's body.
struct Paint {
    Color fill;
    Pattern pattern = Pattern::None;
    Color patternColor{0, 0, 0, 0};
    float patternScale = 4.0f;
};

// Families other than 2, 3 and 4 are painted plain in main and ignore second. For family 2 the
// fill is second, so the outline that block() derives from the fill is a darker second, not a
// darker main.
Paint paintOf(const Look& look) {
    switch (look.family) {
        case 2: return {look.second, Pattern::VGradient, look.main};  // main on top, second below
        case 3: return {look.main, Pattern::Dots, look.second, 2.6f};
        case 4: return {look.main, Pattern::Stripes, look.second, 2.2f};
        default: return {look.main};
    }
}

/// The coins, cheapest first: a gold rim, a face, and an emblem in the middle.
struct CoinLook {
    // Compared by content with the string_view asked for, so the caller need not pass the same
    // pointer.
    const char* tag;
    float size;
    SpriteLayer face;
    SpriteLayer emblem;
};

constexpr Color kEmblem = rgb(0xfff3b0);
// Centred with a margin of 0.17 on each side (0.17 + 0.66 + 0.17 = 1), through which the rim drawn
// under it by coin() shows.
constexpr SpriteLayer kFace{.shape = Shape::Circle,
                            .x = 0.17f,
                            .y = 0.17f,
                            .w = 0.66f,
                            .h = 0.66f,
                            .fill = rgb(0xf0b020),
                            .outline = rgb(0xc88a00),
                            .outlineWidth = 0.07f,
                            .pattern = Pattern::VGradient,
                            .patternColor = rgb(0xffd95a)};
/// The dearest coin's face sparkles.
constexpr SpriteLayer sparkling(SpriteLayer face) {
    // The face comes in by value, so kFace itself keeps its gradient for the other coins; fill and
    // outline carry over unchanged.
    face.pattern = Pattern::Sparkles;
    face.patternColor = rgb(0xffffff);
    return face;
}

// The position in this table is also the slot in coin()'s cache, and the first entry stands in for
// unknown tags, so the cheapest coin has to stay first. Every emblem is centred on the face, as
// 0.32 + 0.36 / 2 = 0.5, and needs its x and y moved when its size changes.
const std::array<CoinLook, 4> kCoins = {{
    {tags::altın1dolar,
     0.54f,
     kFace,
     {.shape = Shape::Circle, .x = 0.4f, .y = 0.4f, .w = 0.2f, .h = 0.2f, .fill = kEmblem}},
    {tags::altın5dolar,
     0.56f,
     kFace,
     {.shape = Shape::Diamond, .x = 0.32f, .y = 0.32f, .w = 0.36f, .h = 0.36f, .fill = kEmblem}},
    {tags::altın10dolar,
     0.58f,
     kFace,
     {.shape = Shape::Star, .x = 0.32f, .y = 0.32f, .w = 0.36f, .h = 0.36f, .fill = kEmblem}},
    {tags::altın50dolar,
     0.6f,
     sparkling(kFace),
     {.shape = Shape::Diamond,
      .x = 0.32f,
      .y = 0.32f,
      .w = 0.36f,
      .h = 0.36f,
      .fill = rgb(0x5ee7ff),
      .outline = rgb(0x1a7fa0),
      .outlineWidth = 0.12f}},
}};

size_t coinIndex(std::string_view tag) {
    for (size_t i = 0; i < kCoins.size(); ++i)
        if (tag == kCoins[i].tag) return i;
    // An unknown tag counts as the cheapest coin, which keeps the index in range for both kCoins
    // and the cache.
    return 0;
}

}  // namespace

// A width of zero or less asks for the standard block. It is replaced before the key is built, so
// it shares one cached picture with an explicit kBlockWidth.
SpriteRef block(const Look& look, float width) {
    if (width <= 0.0f) width = level::kBlockWidth;
    // Widths in hundredths of a unit: a block that reaches into a wall is made to a whole step.
    static std::map<std::array<int, 8>, SpriteRef> cache;
    // Whatever changes the picture's colours or pattern through the look has to be in this key, or
    // two looks would share a picture. The width is rounded, so 1.4 becomes 140 and a float that
    // is off by a hair still finds the same entry.
    const std::array<int, 8> key = {look.main.r,   look.main.g,   look.main.b, look.second.r,
                                    look.second.g, look.second.b, look.family, int(std::lround(width * 100.0f))};
    // Looking up a missing key inserts an empty SpriteRef, and s refers to that entry, so the
    // assignment further down fills the cache itself.
    SpriteRef& s = cache[key];
    if (s) return s;
    const Paint paint = paintOf(look);
    const SpriteLayer body{.shape = Shape::RoundedBox,
                           .fill = paint.fill,
                           .outline = shade(paint.fill, 0.55f),
                           .outlineWidth = 0.11f,
                           .cornerRadius = 0.42f,
                           .pattern = paint.pattern,
                           .patternColor = paint.patternColor,
                           .patternScale = paint.patternScale};
    // Soft bands across the body: a shadow low down, a shine along the top.
    // The margins of the bands in units, whatever the width.
    const float inset = 0.05f * level::kBlockWidth / width;
    // Only height, place and colour differ between the two bands. At width 1.4 the inset is 0.05
    // and at 2.8 it is 0.025, both 0.07 units, so the bands end equally far from the block's ends
    // on long and short blocks.
    auto band = [inset](float y, float h, Color c) {
        return SpriteLayer{.shape = Shape::RoundedBox,
                           .x = inset,
                           .y = y,
                           .w = 1.0f - 2.0f * inset,
                           .h = h,
                           .fill = c,
                           .cornerRadius = 0.5f};
    };
    // The bands come after the body because they tint what lies under them. The last argument
    // grows with the width to keep a longer block as sharp: 192 up to the standard 1.4, 288 at
    // 2.1, and never less than 192 for a narrower one.
    s = eng::makeSprite({body, band(0.7f, 0.16f, rgb(0x000000, 45)), band(0.13f, 0.24f, rgb(0xffffff, 95))},
                        width / level::kBlockHeight,
                        int(std::lround(192.0f * std::max(1.0f, width / level::kBlockWidth))));
    return s;
}

// The aspect is matched exactly, without the rounding block() uses, so each distinct float adds a
// picture that stays for the whole run. Callers do best with a few fixed aspects.
SpriteRef spike(float aspect) {
    static std::map<float, SpriteRef> cache;
    SpriteRef& s = cache[aspect];
    if (s) return s;
    auto tooth = [](float x, float y, float w, float h) {
        return SpriteLayer{.shape = Shape::Triangle,
                           .x = x,
                           .y = y,
                           .w = w,
                           .h = h,
                           .fill = kHazardViolet,
                           .outline = kHazardEdge,
                           .outlineWidth = 0.07f,
                           .pattern = Pattern::VGradient,
                           .patternColor = rgb(0xd8c8ff)};
    };
    // A short tooth at each side, a tall one in front of them in the middle, on a dark plate that
    // parts them from the block they stand on.
    const SpriteLayer plate{.shape = Shape::RoundedBox,
                            .x = 0.02f,
                            .y = 0.8f,
                            .w = 0.96f,
                            .h = 0.2f,
                            .fill = kHazardEdge,
                            .cornerRadius = 0.4f};
    // All three teeth end at 0.9 (0.28 + 0.62 and 0.0 + 0.9), and the plate, drawn last, starts at
    // 0.8 and hides their feet. The middle tooth spans 0.2 to 0.8 and so overlaps each side tooth
    // by 0.26.
    s = eng::makeSprite(
        {tooth(0.0f, 0.28f, 0.46f, 0.62f), tooth(0.54f, 0.28f, 0.46f, 0.62f), tooth(0.2f, 0.0f, 0.6f, 0.9f), plate},
        aspect, 96);
    return s;
}

SpriteRef bomb() {
    // The three nested circles share the centre (0.43, 0.57), for example 0.02 + 0.82 / 2 and 0.15
    // + 0.56 / 2, and the foot is centred on the same x. Resizing one means moving its corner too,
    // or the ring turns uneven. The centre lies left of and below the picture's middle to leave
    // room for the fuse and spark.
    static const SpriteRef s = eng::makeSprite(
        {
            // The fuse behind the body.
            {.shape = Shape::Box, .x = 0.64f, .y = 0.08f, .w = 0.06f, .h = 0.14f, .fill = rgb(0xc9b8e0)},
            // A violet ring, paler on top, in a dark edge; the dark body inside it.
            {.shape = Shape::Circle, .x = 0.02f, .y = 0.16f, .w = 0.82f, .h = 0.82f, .fill = kHazardEdge},
            {.shape = Shape::Circle,
             .x = 0.055f,
             .y = 0.195f,
             .w = 0.75f,
             .h = 0.75f,
             .fill = kHazardViolet,
             .pattern = Pattern::VGradient,
             .patternColor = rgb(0xc8b0ff)},
            {.shape = Shape::Circle,
             .x = 0.15f,
             .y = 0.29f,
             .w = 0.56f,
             .h = 0.56f,
             .fill = rgb(0x231633),
             .outline = kHazardEdge,
             .outlineWidth = 0.06f,
             .pattern = Pattern::Sphere,
             .patternColor = rgb(0xa58bd6)},
            // The cap, the spark at the fuse's tip, and the dark foot it rests on.
            {.shape = Shape::RoundedBox,
             .x = 0.5f,
             .y = 0.16f,
             .w = 0.2f,
             .h = 0.15f,
             .fill = rgb(0x4a3e5c),
             .outline = kHazardEdge,
             .outlineWidth = 0.15f,
             .rotationDeg = 35.0f},
            {.shape = Shape::Star,
             .x = 0.62f,
             .y = 0.0f,
             .w = 0.3f,
             .h = 0.3f,
             .fill = rgb(0xe0d4ff),
             .outline = kHazardViolet,
             .outlineWidth = 0.22f},
            {.shape = Shape::Circle, .x = 0.15f, .y = 0.86f, .w = 0.56f, .h = 0.14f, .fill = kHazardEdge},
        },
        1.0f, 96);
    return s;
}

SpriteRef heart() {
    static const SpriteRef s = eng::makeSprite(SpriteLayer{.shape = Shape::Heart,
                                                           .fill = rgb(0xff3b5c),
                                                           .outline = rgb(0xffffff),
                                                           .outlineWidth = 0.08f,
                                                           .pattern = Pattern::RadialGlow,
                                                           .patternColor = rgb(0xff9db0)},
                                               1.0f, 96);
    return s;
}

SpriteRef coin(std::string_view tag) {
    // Sized from kCoins, so a coin added to the table gets its slot without a change here.
    static std::array<SpriteRef, kCoins.size()> cache;
    const size_t i = coinIndex(tag);
    if (!cache[i]) {
        const SpriteLayer rim{.shape = Shape::Circle,
                              .fill = kGold,
                              .outline = rgb(0x9a6a00),
                              .outlineWidth = 0.08f,
                              .pattern = Pattern::Sphere,
                              .patternColor = rgb(0xfff6cc)};
        cache[i] = eng::makeSprite({rim, kCoins[i].face, kCoins[i].emblem}, 1.0f, 96);
    }
    return cache[i];
}

// Uses the same lookup as coin(), so an unknown tag gets the size that belongs to the picture it
// is given.
float coinSize(std::string_view tag) { return kCoins[coinIndex(tag)].size; }

SpriteRef chest() {
    // The lambda is called on the spot and runs only for the first request; it allows the layers
    // to be named before they are stacked.
    static const SpriteRef s = [] {
        const Color wood = rgb(0x9a5b2a), edge = rgb(0x4a2a10);
        const SpriteLayer body{.shape = Shape::RoundedBox,
                               .y = 0.36f,
                               .h = 0.64f,
                               .fill = wood,
                               .outline = edge,
                               .outlineWidth = 0.08f,
                               .cornerRadius = 0.15f,
                               .pattern = Pattern::VStripes,
                               .patternColor = shade(wood, 0.85f),
                               .patternScale = 3.0f};
        const SpriteLayer lid{.shape = Shape::RoundedBox,
                              .h = 0.42f,
                              .fill = rgb(0xb06a32),
                              .outline = edge,
                              .outlineWidth = 0.08f,
                              .cornerRadius = 0.4f};
        // Gold shines from under the lid.
        const SpriteLayer glow{.shape = Shape::RoundedBox,
                               .x = 0.08f,
                               .y = 0.3f,
                               .w = 0.84f,
                               .h = 0.12f,
                               .fill = kGold,
                               .pattern = Pattern::Sparkles,
                               .patternColor = rgb(0xffffff)};
        // Lies over the lid's lower edge at 0.42, just beneath the glow, which ends there, and so
        // covers the seam with the body.
        const SpriteLayer band{.shape = Shape::Box, .y = 0.42f, .h = 0.09f, .fill = kGold};
        // Reaches from 0.38 to 0.64, across the band, and therefore has to come after it in the
        // list.
        const SpriteLayer lock{.shape = Shape::RoundedBox,
                               .x = 0.41f,
                               .y = 0.38f,
                               .w = 0.18f,
                               .h = 0.26f,
                               .fill = rgb(0xffe27a),
                               .outline = rgb(0x8a5a00),
                               .outlineWidth = 0.15f};
        return eng::makeSprite({body, lid, glow, band, lock}, 0.52f / 0.4f, 96);
    }();
    return s;
}

SpriteRef blockPickup() {
    // The first circle's fill has zero alpha, so only its radial glow shows behind the small
    // block. The star comes last because it overlaps the block's upper right corner, at (0.84,
    // 0.28).
    static const SpriteRef s = eng::makeSprite(
        {
            {.shape = Shape::Circle,
             .fill = rgb(0xffffff, 0),
             .pattern = Pattern::RadialGlow,
             .patternColor = rgb(0xfff2a0, 150)},
            {.shape = Shape::RoundedBox,
             .x = 0.16f,
             .y = 0.28f,
             .w = 0.68f,
             .h = 0.44f,
             .fill = rgb(0x44d3e6),
             .outline = rgb(0xffffff),
             .outlineWidth = 0.12f,
             .cornerRadius = 0.3f,
             .pattern = Pattern::Checker,
             .patternColor = rgb(0xffe066),
             .patternScale = 2.0f},
            {.shape = Shape::Star, .x = 0.62f, .y = 0.08f, .w = 0.3f, .h = 0.3f, .fill = rgb(0xfff3b0)},
        },
        1.0f, 96);
    return s;
}

}  // namespace column_art
