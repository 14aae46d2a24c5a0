// Hazards read at a glance, measured in frames drawn at 540 x 960 as the game draws them: every
// spike and bomb is at least 32 pixels wide and 16 high, its colour is far in hue from every
// pickup's, and it stands out on every block colour and on the night sky behind it; and the heads-up
// display's panels hide a coin that passes behind the coin counter.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "level/catalogue.h"
#include "level/column.h"
#include "names/tags.h"
#include "platform/world/components.h"
#include "run/topkontrolleri.h"
#include "save/keys.h"
#include "support/game_scene_fixture.h"
#include "support/picture.h"

namespace {

using testsupport::Picture;
using testsupport::Rgb;

// High up the tower, where nothing of the start is in view.
constexpr float kViewY = 100.0f;

class HazardLook : public testsupport::GameSceneTest {
protected:
    void SetUp() override {
        start();
        body().setSimulated(false);
        // The camera follows the ball up; the ball itself is out of sight behind the left wall.
        place(-4.0f, kViewY);
        t.frames(3);
        sp = t.scene().find("prefabyükle")->getComponent<prefabyükle>();
        cam = t.scene().mainCamera();
        // One item of every tag the column carries, from the templates' parts.
        for (const level::BlockRule* r : level::catalogue::rules) {
            const eng::Object& block = *(sp->*r->blockTemplate);
            for (const auto& part : block.children()) {
                if (!part->tag.empty()) items.emplace(part->tag, part.get());
                for (const auto& item : part->children()) items.emplace(item->tag, item.get());
            }
        }
    }

    /// A copy of an item (or a block) with its picture's centre at (x, y), switched on.
    eng::Object& put(const eng::Object& source, float x, float y) {
        const auto* r = source.getComponent<eng::SpriteRenderer>();
        eng::Object& o = t.scene().copy(source, {x - r->offset.x, y - r->offset.y, level::kBlockDepth});
        o.setActive(true);
        made.push_back(&o);
        return o;
    }
    void clear() {
        for (eng::Object* o : made) t.scene().destroy(*o);
        made.clear();
        t.frames(1);
    }
    Picture shot(const std::string& name) {
        const std::string path = dir + "/" + name + ".png";
        t.engine.requestScreenshot(path);
        t.frames(1);
        Picture p = Picture::read(path);
        EXPECT_FALSE(p.empty()) << path;
        return p;
    }
    /// The screen rectangle of an object's picture, a few pixels wider each way.
    eng::RectF onScreen(const eng::Object& o, float margin = 4.0f) {
        float x0, y0, x1, y1;
        o.getComponent<eng::SpriteRenderer>()->bounds(x0, y0, x1, y1);
        const eng::Vec2 a = cam->worldToScreen({x0, y1}), b = cam->worldToScreen({x1, y0});
        return {a.x - margin, a.y - margin, b.x - a.x + 2 * margin, b.y - a.y + 2 * margin};
    }

    /// What drawing an item changed: its pixels in `with` that differ from `without`.
    struct Drawn {
        std::vector<Rgb> pixels;
        int left = 1 << 30, right = -1, top = 1 << 30, bottom = -1;
        int width() const { return right - left + 1; }
        int height() const { return bottom - top + 1; }
    };
    static Drawn changed(const Picture& with, const Picture& without, eng::RectF r) {
        Drawn d;
        for (int y = std::max(0, int(r.y)); y < std::min(with.h, int(r.y + r.h)); ++y)
            for (int x = std::max(0, int(r.x)); x < std::min(with.w, int(r.x + r.w)); ++x) {
                // Faint edge pixels, drawn over the sky as much as the item, are left out.
                if (testsupport::difference(with.at(x, y), without.at(x, y)) < 40) continue;
                d.pixels.push_back(with.at(x, y));
                d.left = std::min(d.left, x), d.right = std::max(d.right, x);
                d.top = std::min(d.top, y), d.bottom = std::max(d.bottom, y);
            }
        return d;
    }
    static std::vector<double> luminances(const std::vector<Rgb>& pixels) {
        std::vector<double> out;
        for (const Rgb& p : pixels) out.push_back(testsupport::luminance(p));
        return out;
    }

    prefabyükle* sp = nullptr;
    const eng::Camera* cam = nullptr;
    std::map<std::string, const eng::Object*> items;
    std::vector<eng::Object*> made;
};

bool isHazard(const std::string& tag) { return tag == tags::diken || tag == tags::bomba; }

/// Spot k of a grid of four columns and eight rows between the heads-up display and the controls.
eng::Vec2 spot(int k) { return {-2.4f + 1.6f * float(k % 4), kViewY + 4.6f - 1.15f * float(k / 4)}; }

TEST_F(HazardLook, HazardsAreLargeAndFarInHueFromEveryPickup) {
    ASSERT_TRUE(items.count(tags::diken) && items.count(tags::bomba));
    // Every kind side by side.
    std::vector<std::pair<std::string, eng::Object*>> placed;
    int k = 0;
    for (const auto& [tag, item] : items) {
        const eng::Vec2 at = spot(2 * k++);
        placed.push_back({tag, &put(*item, at.x, at.y)});
    }
    ASSERT_GE(placed.size(), 12u);  // two hazards, a life, a block, four coins, four chests
    const Picture with = shot("items");
    std::vector<eng::RectF> rects;
    for (const auto& p : placed) rects.push_back(onScreen(*p.second));
    clear();
    const Picture without = shot("bare");

    std::map<std::string, std::vector<Rgb>> colours;
    for (size_t i = 0; i < placed.size(); ++i) {
        const std::string& tag = placed[i].first;
        const Drawn d = changed(with, without, rects[i]);
        ASSERT_FALSE(d.pixels.empty()) << tag;
        colours[tag] = d.pixels;
        if (isHazard(tag)) {
            EXPECT_GE(d.width(), 32) << tag;
            EXPECT_GE(d.height(), 16) << tag;
        }
    }
    // A hazard is of one hue; no pickup has more than a twentieth of its colour within 60 degrees
    // of it, be it the main colour or a second one.
    for (const char* hazard : {tags::diken, tags::bomba}) {
        const double hue = testsupport::dominantHue(colours[hazard]);
        EXPECT_GT(testsupport::shareNear(colours[hazard], hue, 30.0), 0.9) << hazard << " at " << hue;
        for (const auto& [pickup, pixels] : colours) {
            if (isHazard(pickup)) continue;
            EXPECT_LT(testsupport::shareNear(pixels, hue, 60.0), 0.05)
                << hazard << " at " << hue << " degrees, " << pickup << " at " << testsupport::dominantHue(pixels);
        }
    }
    EXPECT_LT(testsupport::hueDistance(testsupport::dominantHue(colours[tags::diken]),
                                       testsupport::dominantHue(colours[tags::bomba])),
              20.0)
        << "one colour for every hazard";
}

TEST_F(HazardLook, HazardsStandOutOnEveryBlockColourAndOnTheSky) {
    // Each hazard on the left half of a copy of each of the sixteen blocks (the right half may
    // hold a pickup of the block's own).
    struct Placing {
        std::string block, hazard;
        eng::Object* blockCopy;
        eng::Object* item;
    };
    std::vector<Placing> placed;
    int k = 0;
    for (const level::BlockRule* r : level::catalogue::rules)
        for (const char* tag : {tags::diken, tags::bomba}) {
            const auto [x, y] = spot(k++);
            eng::Object& block = put(*(sp->*r->blockTemplate), x, y);
            const float surface = y + level::kBlockHeight * 0.5f;
            const eng::Object& item = *items.at(tag);
            // The item's picture stands on the surface as it does on its own block.
            float x0, y0, x1, y1;
            item.getComponent<eng::SpriteRenderer>()->bounds(x0, y0, x1, y1);
            const float ownSurface = item.parent()->parent()->position().y + level::kBlockHeight * 0.5f;
            const float centre = surface + (y0 - ownSurface) + 0.5f * (y1 - y0);
            placed.push_back({r->name, tag, &block, &put(item, x - 0.35f, centre)});
        }
    ASSERT_EQ(placed.size(), 32u);
    const Picture with = shot("hazards-on-blocks");
    std::vector<eng::RectF> hazardRects, blockRects;
    for (const Placing& p : placed) {
        hazardRects.push_back(onScreen(*p.item));
        blockRects.push_back(onScreen(*p.blockCopy, 0.0f));
    }
    for (Placing& p : placed) {
        t.scene().destroy(*p.item);
        made.erase(std::find(made.begin(), made.end(), p.item));
    }
    t.frames(1);
    const Picture without = shot("blocks");

    for (size_t i = 0; i < placed.size(); ++i) {
        SCOPED_TRACE(placed[i].hazard + " on " + placed[i].block);
        const eng::RectF b = blockRects[i], h = hazardRects[i];
        // What the hazard sets over its block, and what it shows above it against the sky.
        const Drawn onBlock = changed(with, without, {h.x, b.y, h.w, b.h});
        const Drawn overSky = changed(with, without, {h.x, h.y, h.w, b.y - h.y});
        ASSERT_GT(onBlock.pixels.size(), 30u);
        ASSERT_GT(overSky.pixels.size(), 200u);
        // The block's colour and the sky's there, from the frame without it.
        std::vector<Rgb> blockPixels, skyPixels;
        for (int y = int(b.y); y < int(b.y + b.h); ++y)
            for (int x = int(h.x); x < int(h.x + h.w); ++x) blockPixels.push_back(without.at(x, y));
        for (int y = int(h.y); y < int(b.y); ++y)
            for (int x = int(h.x); x < int(h.x + h.w); ++x) skyPixels.push_back(without.at(x, y));
        const double block = testsupport::quantile(luminances(blockPixels), 0.5);
        const double sky = testsupport::quantile(luminances(skyPixels), 0.5);
        // 3 to 1 at the least, as the accessibility guidelines ask of what must be seen: most of
        // what it sets over the block, and the brighter part of what it shows against the sky.
        EXPECT_GE(testsupport::contrast(testsupport::quantile(luminances(onBlock.pixels), 0.75), block), 3.0);
        EXPECT_GE(testsupport::contrast(testsupport::quantile(luminances(overSky.pixels), 0.75), sky), 3.0);
    }
}

}  // namespace

namespace {

// The heads-up display's panels are opaque enough that a coin of the column passing behind the
// coin counter does not look like the counter's own coin.
TEST_F(HazardLook, ACoinBehindTheCoinCounterShowsFaintlyBesideItsIcon) {
    const eng::Object& counter = *t.scene().find("altınhapı");
    const eng::RectF pill = counter.screenRect(), icon = t.scene().find("altınresmi")->screenRect();
    // A coin behind the pill, right of the icon, where the digits are.
    const float sx = icon.x + icon.w + 30.0f, sy = pill.y + pill.h * 0.5f;
    const eng::Vec3 c = cam->object().position();
    const float ppu = cam->pixelsPerUnit();
    const Picture bare = shot("counter-bare");
    put(*items.at(tags::altın50dolar), c.x + (sx - 270.0f) / ppu, c.y - (sy - 480.0f) / ppu);
    const Picture behind = shot("counter-coin");
    // How much the coin shows through the pill, against how much the icon stands out from the pill.
    int through = 0;
    for (int y = int(pill.y) + 4; y < int(pill.y + pill.h) - 4; ++y)
        for (int x = int(icon.x + icon.w) + 4; x < int(pill.x + pill.w) - 4; ++x)
            through = std::max(through, testsupport::difference(behind.at(x, y), bare.at(x, y)));
    int icons = 0;
    const Rgb plain = bare.at(int(pill.x + pill.w) - 8, int(pill.y + pill.h * 0.5f));
    for (int y = int(icon.y); y < int(icon.y + icon.h); ++y)
        for (int x = int(icon.x); x < int(icon.x + icon.w); ++x)
            icons = std::max(icons, testsupport::difference(bare.at(x, y), plain));
    EXPECT_GT(through, 0) << "the coin is behind the pill";
    EXPECT_LT(through * 5, icons) << "through the pill " << through << ", the icon " << icons;
}

}  // namespace
