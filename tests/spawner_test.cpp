// The block spawner, driven by a camera moved by hand over the real column: band bounds, the
// spacing test in single precision, one block per frame, windows carried by exactly their copy,
// the resets, no refill after a fall, and the lane draws replayed from the same seed.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "level/catalogue.h"
#include "level/column.h"
#include "level/prefabyukle.h"
#include "platform/world/components.h"
#include "support/test_engine.h"

using testsupport::TestEngine;

namespace {

/// A scene with a camera, the real column, and nothing else: the camera height is set by hand
/// before each frame.
class Climb {
public:
    explicit Climb(float startHeight, uint64_t seed = 1) : t({}, seed) {
        t.open("sütun", 1, [&](eng::Scene& s) {
            camera = &s.create("kamera");
            camera->add<eng::Camera>();
            camera->setLocalPosition({0.0f, startHeight, 0.0f});
            spawner = &level::buildColumn(s).spawner;
        });
        t.frames(1);  // start-up and a first pass at the start height
        seen = t.scene().roots().size();
    }

    /// One frame with the camera at height h; the copies made in it.
    std::vector<eng::Object*> frameAt(float h) {
        camera->setPosition({0.0f, h, 0.0f});
        t.frames(1);
        std::vector<eng::Object*> made;
        const auto& roots = t.scene().roots();
        for (size_t i = seen; i < roots.size(); ++i) made.push_back(roots[i].get());
        seen = roots.size();
        return made;
    }

    /// The template object behind a spawner field.
    eng::Object& field(level::SpawnerField f) { return *(spawner->*f); }

    TestEngine t;
    eng::Object* camera = nullptr;
    prefabyükle* spawner = nullptr;
    size_t seen = 0;
};

/// The children that are switched on, as "part/k", in a block copy.
std::vector<std::string> carried(const eng::Object& block) {
    std::vector<std::string> on;
    for (const auto& part : block.children())
        for (size_t k = 0; k < part->childCount(); ++k)
            if (part->child(k)->activeSelf()) on.push_back(part->name + "/" + std::to_string(k));
    return on;
}

using P = prefabyükle;

// The 47 resets as the pass lists them: five inside the pass, then 42.
const std::vector<level::Reset> kAllResets = {
    {&P::bombaaçıkm_yblok3, 1},
    {&P::bombat_mblok3, 1},
    {&P::bombaçizgilibeyazblok4, 1},
    {&P::bombaçizgilituruncublok4, 1},
    {&P::bombaçizgiliyeşilblok4, 1},
    {&P::dikenmorblok1, 2},
    {&P::dikenmaviblok1, 1},
    {&P::dikenkırmızıblok1, 1},
    {&P::dikenyeşilblok1, 1},
    {&P::dikenk_mblok2, 1},
    {&P::dikenm_pblok2, 1},
    {&P::bombap_tblok2, 1},
    {&P::bombay_mblok2, 1},
    {&P::bombamorblok3, 1},
    {&P::hakkırmızıblok1, 2},
    {&P::hakyeşilblok1, 2},
    {&P::hakp_tblok2, 2},
    {&P::hakmorblok3, 2},
    {&P::hakaçıkm_yblok3, 2},
    {&P::hakçizgilibeyazblok4, 2},
    {&P::dikenmorblok1, 3},
    {&P::dikenmaviblok1, 2},
    {&P::dikenmorblok1, 1},
    {&P::dikenk_mblok2, 2},
    {&P::bombay_mblok2, 2},
    {&P::bombamorblok3, 3},
    {&P::bombaaçıkm_yblok3, 3},
    {&P::altın10, 1},
    {&P::altın11, 1},
    {&P::altın1, 4},
    {&P::altın2, 3},
    {&P::altın3, 3},
    {&P::altın4, 3},
    {&P::altın5, 3},
    {&P::altın6, 2},
    {&P::altın7, 3},
    {&P::altın8, 4},
    {&P::altın9, 4},
    {&P::altın12, 4},
    {&P::altın13, 2},
    {&P::altın14, 3},
    {&P::altın15, 2},
    {&P::altın16, 2},
    {&P::altındolusandık1, 4},
    {&P::altındolusandık2, 5},
    {&P::altındolusandık3, 3},
    {&P::altındolusandık4, 3},
};

}  // namespace

TEST(Spawner, StartUpRecordsTheCameraHeight) {
    Climb c(-14.5f);
    EXPECT_EQ(c.spawner->lastCopyHeight(), -14.5f);
    Climb inside(20.25f);
    EXPECT_EQ(inside.spawner->lastCopyHeight(), 20.25f);
    // Inside a band the first block needs a climb of 1.1 from the start-up height.
    EXPECT_TRUE(inside.frameAt(21.0f).empty());
    EXPECT_EQ(inside.frameAt(21.5f).size(), 1u);
}

TEST(Spawner, BandsIncludeBothEndsAndNothingIsMadeOutsideSixToFourEightySix) {
    struct Case {
        float height;
        const char* made;  // template copied, or nullptr
    };
    const Case cases[] = {
        {-14.5f, nullptr},  {5.99f, nullptr},  {6.0f, "morblok1"}, {21.0f, "morblok1"}, {486.0f, "çizgiliyeşilblok4"},
        {486.01f, nullptr}, {600.0f, nullptr},
    };
    for (const Case& k : cases) {
        Climb c(-30.0f);
        auto made = c.frameAt(k.height);
        SCOPED_TRACE(k.height);
        if (!k.made) {
            EXPECT_TRUE(made.empty());
            EXPECT_EQ(c.spawner->lastCopyHeight(), -30.0f);  // fark keeps its value
        } else {
            ASSERT_EQ(made.size(), 1u);
            EXPECT_EQ(made[0]->name, k.made);
            EXPECT_EQ(c.spawner->lastCopyHeight(), k.height);
        }
    }
}

TEST(Spawner, EachBandCopiesItsTemplateAndSharedBoundsGoToTheEarlierRuleInThePass) {
    const std::map<float, std::string> expected = {
        // one height inside each band
        {20, "morblok1"},
        {50, "maviblok1"},
        {80, "kırmızıblok1"},
        {110, "yeşilblok1"},
        {140, "k_mblok2"},
        {170, "m_pblok2"},
        {200, "p_tblok2"},
        {230, "y_mblok2"},
        {260, "morblok3"},
        {290, "çizgilibeyazblok4"},
        {320, "çizgilituruncublok4"},
        {350, "açıkm_yblok3"},
        {380, "t_mblok3"},
        {410, "pembeblok3"},
        {440, "m_yblok3"},
        {470, "çizgiliyeşilblok4"},
        // the fifteen shared bounds
        {36, "morblok1"},
        {66, "maviblok1"},
        {96, "kırmızıblok1"},
        {126, "k_mblok2"},
        {156, "k_mblok2"},
        {186, "m_pblok2"},
        {216, "p_tblok2"},
        {246, "y_mblok2"},
        {276, "morblok3"},
        {306, "çizgilibeyazblok4"},
        {336, "açıkm_yblok3"},
        {366, "açıkm_yblok3"},
        {396, "pembeblok3"},
        {426, "pembeblok3"},
        {456, "m_yblok3"},
    };
    for (const auto& [h, name] : expected) {
        Climb c(h - 5.0f);
        auto made = c.frameAt(h);
        ASSERT_EQ(made.size(), 1u) << h;
        EXPECT_EQ(made[0]->name, name) << h;
    }
}

TEST(Spawner, TheSpacingTestPassesAClimbOfExactlyOnePointOne) {
    // 0.5f and 1.6f are exactly 1.1f apart in single precision; the float below 1.6f is short of it.
    ASSERT_EQ(1.6f - 0.5f, level::kSpacing);
    EXPECT_TRUE(level::climbedEnough(1.6f, 0.5f));
    EXPECT_FALSE(level::climbedEnough(std::nextafter(1.6f, 0.0f), 0.5f));
    EXPECT_TRUE(level::climbedEnough(std::nextafter(1.6f, 2.0f), 0.5f));
}

TEST(Spawner, TheSmallestClimbInABandThatMakesABlock) {
    // In the bands (heights from 6 up) floats lie 2^-21 or more apart, so no climb there is exactly
    // 1.1f: the smallest that makes a block is 10 + 1.1f over 10, the float below it makes none.
    const float start = 10.0f;
    const float exact = start + 1.1f;
    const float below = std::nextafter(exact, 0.0f);
    ASSERT_GE(exact - start, 1.1f);
    ASSERT_LT(below - start, 1.1f);

    Climb c(start);
    EXPECT_TRUE(c.frameAt(below).empty());
    EXPECT_EQ(c.spawner->lastCopyHeight(), start);
    EXPECT_EQ(c.frameAt(exact).size(), 1u);
    EXPECT_EQ(c.spawner->lastCopyHeight(), exact);
}

TEST(Spawner, OneBlockPerFrameHoweverFastTheClimbAndFarkTakesTheCameraHeight) {
    Climb c(-14.5f);
    EXPECT_EQ(c.frameAt(60.0f).size(), 1u);  // 74.5 climbed in one frame: one block
    EXPECT_EQ(c.spawner->lastCopyHeight(), 60.0f);
    EXPECT_TRUE(c.frameAt(61.0f).empty());  // the overshoot is not made up
    // 61.1f lies a little below 61.1: in single precision it is short of 60 + 1.1.
    EXPECT_TRUE(c.frameAt(61.1f).empty());
    EXPECT_EQ(c.frameAt(61.2f).size(), 1u);
    EXPECT_EQ(c.frameAt(300.0f).size(), 1u);
    EXPECT_TRUE(c.frameAt(300.0f).empty());
}

TEST(Spawner, CopiesSitAtTheSpawnersHeightAboveTheCamera) {
    Climb c(-14.5f);
    auto made = c.frameAt(40.0f);
    ASSERT_EQ(made.size(), 1u);
    eng::Vec3 p = made[0]->position();
    EXPECT_EQ(p.y, c.spawner->object().position().y);
    EXPECT_FLOAT_EQ(p.y, 40.0f + level::kSpawnerAboveCamera);
    EXPECT_EQ(p.z, 10.55f);
    EXPECT_EQ(made[0]->worldAngle(), 0.0f);
}

TEST(Spawner, NoRefillAfterAFall) {
    Climb c(-14.5f);
    int made = 0;
    for (float h = 6.0f; h <= 100.0f; h += 1.25f) made += int(c.frameAt(h).size());
    const float last = c.spawner->lastCopyHeight();
    EXPECT_EQ(made, 76);
    // Fall 20 and climb back up to just short of the last block's height plus 1.1.
    for (float h = last; h > last - 20.0f; h -= 2.0f) EXPECT_TRUE(c.frameAt(h).empty());
    for (float h = last - 20.0f; h < last + 1.05f; h += 0.5f) EXPECT_TRUE(c.frameAt(h).empty()) << h;
    EXPECT_EQ(c.frameAt(last + 1.2f).size(), 1u);
}

TEST(Spawner, WindowsAreCarriedByExactlyTheCopyMadeAtThatHeight) {
    struct Case {
        float height;
        const char* made;
        std::vector<std::string> carries;
    };
    const Case cases[] = {
        {6.0f, "morblok1", {"dikenmorblok1/3"}},
        {7.0f, "morblok1", {"dikenmorblok1/3"}},
        {8.0f, "morblok1", {}},
        {10.0f, "morblok1", {"dikenmorblok1/1", "altın1/4"}},  // two windows meet at 10
        {80.5f, "kırmızıblok1", {"hakkırmızıblok1/2"}},
        {125.5f, "yeşilblok1", {"altındolusandık1/4"}},
        {126.0f, "k_mblok2", {}},  // the chest window includes 126, but Blok2k_m serves it
        {210.0f, "p_tblok2", {"bombap_tblok2/1", "altın7/3"}},
        {243.0f, "y_mblok2", {"altındolusandık2/5"}},
        {258.5f, "morblok3", {"bombamorblok3/3"}},
        {395.5f, "t_mblok3", {"altındolusandık3/3"}},
        {396.0f, "pembeblok3", {}},  // no chest at 396 either
        {404.0f, "pembeblok3", {"altın10/1"}},
        {409.0f, "pembeblok3", {}},  // between the two long coin windows
        {425.0f, "pembeblok3", {"altın10/1"}},
        {440.0f, "m_yblok3", {"altın11/1"}},
        {480.0f, "çizgiliyeşilblok4", {"altın16/2", "bombaçizgiliyeşilblok4/1"}},
        {486.0f, "çizgiliyeşilblok4", {"altındolusandık4/3"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.height);
        Climb c(k.height - 3.0f);
        auto made = c.frameAt(k.height);
        ASSERT_EQ(made.size(), 1u);
        EXPECT_EQ(made[0]->name, k.made);
        auto got = carried(*made[0]);
        auto want = k.carries;
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want);
        // By the end of the frame the templates are all off again: the next copies carry only
        // their own windows.
        for (const level::Reset& r : kAllResets) EXPECT_FALSE(c.field(r.part).child(size_t(r.child))->activeSelf());
    }
}

TEST(Spawner, TheFortySevenResetsRunEveryFrameAndLeaveOtherChildrenAlone) {
    ASSERT_EQ(kAllResets.size(), 47u);
    std::vector<level::Reset> inThePass;
    for (const level::Step& step : level::catalogue::pass)
        if (!step.rule) inThePass.push_back(step.reset);
    ASSERT_EQ(inThePass.size(), 47u);
    for (size_t i = 0; i < 47; ++i) {
        EXPECT_EQ(inThePass[i].part, kAllResets[i].part) << i;
        EXPECT_EQ(inThePass[i].child, kAllResets[i].child) << i;
    }
    for (float outOfBand : {3.0f, 20.5f, 500.0f}) {  // below the bands, no spacing, above the bands
        Climb c(20.0f);
        // Quiet passes first (no copy, nothing switched): the spawner may let its resets rest
        // then, but a child switched on from outside is still switched off by the next pass.
        ASSERT_TRUE(c.frameAt(20.0f).empty());
        ASSERT_TRUE(c.frameAt(20.0f).empty());
        for (const level::Reset& r : kAllResets) c.field(r.part).child(size_t(r.child))->setActive(true);
        eng::Object* untouched = c.field(&P::dikenmorblok1).child(0);
        untouched->setActive(true);
        EXPECT_TRUE(c.frameAt(outOfBand).empty());
        for (const level::Reset& r : kAllResets)
            EXPECT_FALSE(c.field(r.part).child(size_t(r.child))->activeSelf()) << outOfBand;
        EXPECT_TRUE(untouched->activeSelf());
    }
}

TEST(Spawner, AWholeClimbReplaysTheSeedLaneIntegerFirstAndCarriesOnlyItsWindows) {
    for (uint64_t seed : {7u, 2024u}) {
        Climb c(-14.5f, seed);
        eng::Random replay;
        replay.reseed(seed);
        eng::Random steps(seed + 1000);  // climb steps, apart from the game's generator
        int blocks = 0, oneLane = 0;
        float h = -14.5f;
        while (h < 495.0f) {
            h += steps.range(0.05f, 1.6f);
            auto made = c.frameAt(h);
            ASSERT_LE(made.size(), 1u);
            if (made.empty()) continue;
            ++blocks;
            // The rule: the first in the pass whose band holds h.
            const level::BlockRule* rule = nullptr;
            for (const level::Step& step : level::catalogue::pass)
                if (step.rule && !rule && h >= step.rule->low && h <= step.rule->high) rule = step.rule;
            ASSERT_NE(rule, nullptr) << h;
            EXPECT_EQ(made[0]->name, c.field(rule->blockTemplate).name) << h;
            level::Lane lane = level::kOneLane;
            if (rule->placement == level::Placement::ThreeLanes)
                lane = level::kThreeLanes[size_t(replay.range(0, 3))];
            else
                ++oneLane;
            EXPECT_EQ(made[0]->position().x, replay.range(lane.xMin, lane.xMax)) << h;
            std::vector<std::string> want;
            for (const level::Window& w : rule->windows)
                if (w.lo <= h && h <= w.hi) want.push_back(c.field(w.part).name + "/" + std::to_string(w.child));
            auto got = carried(*made[0]);
            std::sort(want.begin(), want.end());
            want.erase(std::unique(want.begin(), want.end()), want.end());
            std::sort(got.begin(), got.end());
            EXPECT_EQ(got, want) << h;
        }
        // Blocks all the way from 6 to 486, some of them from the one-lane rules.
        EXPECT_GT(blocks, 250);
        EXPECT_GT(oneLane, 25);
        EXPECT_LE(c.spawner->lastCopyHeight(), 486.0f);
    }
}
