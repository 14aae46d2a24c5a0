// Numbers from outside held within what the program can hold: a float shown as a whole number,
// a count that stops at the largest int, and world positions far past the column in the render
// index.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "platform/core/numbers.h"
#include "platform/world/components.h"
#include "platform/world/scene.h"
#include "support/inspect.h"
#include "support/test_engine.h"

namespace {

constexpr int32_t kMost = std::numeric_limits<int32_t>::max();
constexpr int32_t kLeast = std::numeric_limits<int32_t>::min();
constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(ShownInteger, TruncatesTowardZeroAndHoldsEveryFloatWithinAnInt) {
    // Below 2^31 floats lie 128 apart, so 2147483520 is the largest that fits an int32_t and 2^31
    // itself must already be held at the bound. -2^31 fits exactly. Converting an out-of-range
    // float or a NaN is undefined in C++, so the limits have to be applied before the cast.
    const std::pair<float, int32_t> cases[] = {
        {0.0f, 0},
        {-0.0f, 0},
        {12.9f, 12},
        {-0.6f, 0},
        {-1.2f, -1},
        {2147483520.0f, 2147483520},
        {2147483648.0f, kMost},
        {3e9f, kMost},
        {3e38f, kMost},
        {kInf, kMost},
        {-2147483648.0f, kLeast},
        {-3e9f, kLeast},
        {-kInf, kLeast},
        {std::numeric_limits<float>::quiet_NaN(), 0},
        {std::numeric_limits<float>::denorm_min(), 0},
    };
    for (const auto& [v, shown] : cases) EXPECT_EQ(eng::shownInteger(v), shown) << v;
}

TEST(SaturatingAdd, StopsAtTheBoundsInsteadOfWrappingRound) {
    struct Case {
        int32_t a, b, sum;
    };
    // kMost - 5 + 5 lands exactly on the bound, and kMost - 3 + 5 would pass it by 2. With
    // opposite signs the sum cannot overflow, so kLeast + kMost is a plain -1.
    const Case cases[] = {
        {120, 5, 125},         {kMost - 5, 5, kMost}, {kMost - 3, 5, kMost}, {kMost, 1000, kMost},
        {kMost, kMost, kMost}, {kLeast, -1, kLeast},  {kLeast, kMost, -1},   {-5, 5, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(eng::saturatingAdd(c.a, c.b), c.sum) << c.a << " + " << c.b;
}

TEST(RenderIndexBounds, SpritesFarPastTheColumnAreFoundWithoutAnIndexOfTheirSize) {
    testsupport::TestEngine t;
    const eng::SpriteRef picture = eng::makeSprite(eng::SpriteLayer{});
    std::vector<eng::SpriteRenderer*> sprites;
    // The checks below pick sprites by position in this list: 1e11 is the first, -1e30 the second,
    // and the one inside the column has to stay last.
    const float far[] = {1e11f, -1e30f, 3e38f, kInf, std::numeric_limits<float>::quiet_NaN(), 5.0f};
    // Measured before the scene opens, so the 8 MiB allowed below covers the scene and its sprites
    // as well as the index.
    const size_t before = testsupport::residentBytes();
    t.open("uzak", 5, [&](eng::Scene& s) {
        for (float y : far) {
            eng::Object& o = s.create("blok");
            o.setLocalPosition({0.0f, y, 0.0f});
            auto& r = o.add<eng::SpriteRenderer>();
            r.sprite = picture;
            sprites.push_back(&r);
        }
    });
    t.frames(1);
    // A block dragged from the column to far away, and back.
    eng::Object& dragged = sprites.back()->object();
    dragged.setLocalPosition({0.0f, 1e12f, 0.0f});
    dragged.setLocalPosition({0.0f, -1e12f, 0.0f});
    // Ends at 6, not back at 5. The query from 4 to 8 must find it there once, with no entry left
    // from the earlier places.
    dragged.setLocalPosition({0.0f, 6.0f, 0.0f});
    EXPECT_LT(testsupport::residentBytes(), before + (size_t(8) << 20)) << "the index grew with the distance";

    eng::RenderIndex& index = t.scene().renderIndex();
    // The infinite and NaN heights are counted too: a sprite with no usable place still has its
    // entry.
    EXPECT_EQ(index.size(), std::size(far));
    std::vector<eng::SpriteRenderer*> found;
    index.query(4.0f, 8.0f, found);
    EXPECT_EQ(found, std::vector<eng::SpriteRenderer*>{sprites.back()});
    found.clear();
    // Floats near 1e11 are 8192 apart, so adding or taking 1 changes nothing and the range shrinks
    // to the single height 1e11. Other far sprites may come back with it, so the test asks just
    // that this one is found and the near one is not.
    index.query(1e11f - 1.0f, 1e11f + 1.0f, found);
    EXPECT_NE(std::find(found.begin(), found.end(), sprites[0]), found.end());
    EXPECT_EQ(std::find(found.begin(), found.end(), sprites.back()), found.end());
    found.clear();
    index.query(-1e30f, -1e29f, found);
    EXPECT_NE(std::find(found.begin(), found.end(), sprites[1]), found.end());
}

}  // namespace
