#include "stages/placed_block.h"

#include "level/column.h"
#include "names/tags.h"
#include "placement/renkliblokekleme.h"
#include "placement/suruklebirak.h"
#include "platform/render/sprite.h"
#include "platform/world/components.h"

namespace stages {

namespace {

using eng::Pattern;
using eng::Shape;
using eng::SpriteLayer;

constexpr eng::Vec2 kDuranBoyut = sürüklebırak::kDuranBoyut;
// The top strip: as wide as the block, flush with its top face, so a ball resting on the block
// touches both.
constexpr float kZeminKalınlığı = 0.06f;
// Drawn over the column (blocks 0, their items 1), the arrows over the block.
constexpr int kBlokSırası = 2;
constexpr int kOkSırası = 3;
// The arrows reach a little beyond the block's ends and above and below it (world units).
constexpr float kOkGenişliği = 2.3f;
constexpr float kOkYüksekliği = 1.2f;
constexpr float kOkBoyu = 0.3f;

// Purple with light stripes and a white rim, like the block icon that drops it.
eng::SpriteRef blokResmi() {
    static const eng::SpriteRef resim = [] {
        const SpriteLayer gövde{.shape = Shape::RoundedBox,
                                .fill = eng::rgb(0xb05cff),
                                .outline = eng::rgb(0xffffff),
                                .outlineWidth = 0.12f,
                                .cornerRadius = 0.42f,
                                .pattern = Pattern::Stripes,
                                .patternColor = eng::rgb(0xd59bff),
                                .patternScale = 1.6f};
        // Soft bands across the body: a shadow low down, a shine along the top.
        auto bant = [](float y, float h, eng::Color c) {
            return SpriteLayer{
                .shape = Shape::RoundedBox, .x = 0.05f, .y = y, .w = 0.9f, .h = h, .fill = c, .cornerRadius = 0.5f};
        };
        // The aspect of the block as it stands, so the picture is not squashed.
        const float oran = (kRenkliBlokGenişliği * kDuranBoyut.x) / (kRenkliBlokYüksekliği * kDuranBoyut.y);
        return eng::makeSprite(
            {gövde, bant(0.68f, 0.16f, eng::rgb(0x000000, 50)), bant(0.14f, 0.22f, eng::rgb(0xffffff, 110))}, oran,
            192);
    }();
    return resim;
}

// Four gold arrows pointing out from the block: left, right, up and down.
eng::SpriteRef okResmi() {
    static const eng::SpriteRef resim = [] {
        const float oran = kOkGenişliği / kOkYüksekliği;
        const float h = kOkBoyu / kOkYüksekliği;  // an arrow's box, square on screen
        const float w = h / oran;
        auto ok = [w, h](float x, float y, float yön) {
            return SpriteLayer{.shape = Shape::Triangle,
                               .x = x,
                               .y = y,
                               .w = w,
                               .h = h,
                               .fill = eng::rgb(0xffc93c),
                               .outline = eng::rgb(0x3a2200),
                               .outlineWidth = 0.14f,
                               .rotationDeg = yön};
        };
        const float ortaX = 0.5f - w * 0.5f, ortaY = 0.5f - h * 0.5f;
        return eng::makeSprite(
            {ok(0.0f, ortaY, 270.0f), ok(1.0f - w, ortaY, 90.0f), ok(ortaX, 0.0f, 0.0f), ok(ortaX, 1.0f - h, 180.0f)},
            oran, 256);
    }();
    return resim;
}

// The arrows breathe gently while the block waits.
eng::AnimationControllerRef okNabzı() {
    static const eng::AnimationControllerRef nabız = [] {
        auto a = std::make_shared<eng::AnimationController>();
        a->name = "oknabzı";
        a->pulseAmplitude = 0.06f;
        a->swayPeriod = 0.9f;
        return a;
    }();
    return nabız;
}

}  // namespace

eng::Object& buildPlacedBlockTemplate(eng::Scene& s) {
    eng::Object& blok = s.createTemplate("renkliblokk");
    blok.tag = tags::renkliblok;
    blok.setLocalScale(kDuranBoyut);
    auto& resim = blok.add<eng::SpriteRenderer>();
    resim.sprite = blokResmi();
    resim.size = {kRenkliBlokGenişliği, kRenkliBlokYüksekliği};
    resim.order = kBlokSırası;
    blok.add<eng::BoxCollider>().size = {kRenkliBlokGenişliği, kRenkliBlokYüksekliği};

    // The first child: the block's top, which the ball may jump from.
    eng::Object& zemin = s.create("renkliblokzemini", &blok);
    zemin.tag = tags::zemin;
    zemin.setLocalPosition({0.0f, (kRenkliBlokYüksekliği - kZeminKalınlığı) * 0.5f, 0.0f});
    auto& üst = zemin.add<eng::BoxCollider>();
    üst.size = {kRenkliBlokGenişliği, kZeminKalınlığı};
    üst.friction = level::kBlockFriction;  // the ball rolls on it as on the column's blocks

    eng::Object& oklar = s.create("hareketliyönokları", &blok);
    auto& okGörünüşü = oklar.add<eng::SpriteRenderer>();
    okGörünüşü.sprite = okResmi();
    // Sized in world units at the block's resting scale.
    okGörünüşü.size = {kOkGenişliği / kDuranBoyut.x, kOkYüksekliği / kDuranBoyut.y};
    okGörünüşü.order = kOkSırası;
    oklar.add<eng::Animator>().setController(okNabzı());

    auto& sürükle = blok.add<sürüklebırak>();
    sürükle.sürüklenen = &blok;
    sürükle.hareketliyönokları = &oklar;
    blok.add<renkliblokekleme>();
    return blok;
}

}  // namespace stages
