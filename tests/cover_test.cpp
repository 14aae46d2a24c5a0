// What of a frame's pictures is left to draw once the opaque pictures drawn after them are taken
// out: the sky behind the walls, tiles that hide together, and what hides nothing.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/render/cover.h"

namespace {

using eng::Drawn;
using eng::RectF;

constexpr RectF kScreen{0.0f, 0.0f, 540.0f, 960.0f};

/// A wall of opaque 72 x 254 tiles laid edge to edge from above the screen to below it.
void wall(std::vector<Drawn>& frame, float x) {
    for (float y = -200.0f; y < 1100.0f; y += 254.0f) frame.push_back({{x, y, 72.0f, 254.0f}, true});
}

void expectRect(const RectF& got, const RectF& want) {
    EXPECT_FLOAT_EQ(got.x, want.x);
    EXPECT_FLOAT_EQ(got.y, want.y);
    EXPECT_FLOAT_EQ(got.w, want.w);
    EXPECT_FLOAT_EQ(got.h, want.h);
}

bool empty(const RectF& r) { return !(r.w > 0.0f && r.h > 0.0f); }

TEST(ShownParts, OpaquePicturesDrawnLaterCutWhatTheyHideFromThoseBefore) {
    struct Case {
        const char* name;
        std::vector<Drawn> frame;  // the picture looked at comes first
        float inset;
        RectF shown;  // of the first picture
    };
    const RectF sky{-12.0f, -18.0f, 564.0f, 996.0f};
    std::vector<Drawn> walls{{sky, true}};
    wall(walls, 0.0f);
    wall(walls, 468.0f);
    const Case cases[] = {
        // The tiles of each wall hide as one band from the top of the screen to the bottom.
        {"the walls hide the sky's sides", walls, 0.0f, {72.0f, 0.0f, 396.0f, 960.0f}},
        // An edge pixel is rounded: a cover hides only from a pixel inside its edge.
        {"an inset keeps the pixel under the walls' edges", walls, 1.0f, {71.0f, 0.0f, 398.0f, 960.0f}},
        {"a ground across the bottom cuts it from below",
         {{{100.0f, 500.0f, 300.0f, 400.0f}, false}, {{50.0f, 700.0f, 400.0f, 300.0f}, true}},
         0.0f,
         {100.0f, 500.0f, 300.0f, 200.0f}},
        {"a wall over only some of its rows cuts nothing",
         {{{100.0f, 100.0f, 300.0f, 300.0f}, false}, {{50.0f, 150.0f, 100.0f, 100.0f}, true}},
         0.0f,
         {100.0f, 100.0f, 300.0f, 300.0f}},
        {"a translucent or turned picture hides nothing",
         {{{100.0f, 100.0f, 50.0f, 50.0f}, true}, {{0.0f, 0.0f, 540.0f, 960.0f}, false}},
         0.0f,
         {100.0f, 100.0f, 50.0f, 50.0f}},
        {"a picture drawn before the one it lies over is not cut by it",
         {{{0.0f, 0.0f, 540.0f, 960.0f}, true}, {{100.0f, 100.0f, 50.0f, 50.0f}, false}},
         0.0f,
         {0.0f, 0.0f, 540.0f, 960.0f}},
        {"a mirrored picture is cut as the rectangle it covers",
         {{{400.0f, 100.0f, -300.0f, 200.0f}, false}, {{350.0f, 0.0f, 100.0f, 960.0f}, true}},
         0.0f,
         {100.0f, 100.0f, 250.0f, 200.0f}},
        {"a wall on the screen's edge hides to it, inset or not",
         {{sky, false}, {{0.0f, -10.0f, 72.0f, 1000.0f}, true}},
         1.0f,
         {71.0f, 0.0f, 469.0f, 960.0f}},
        {"off the screen is not shown",
         {{{-50.0f, 900.0f, 100.0f, 100.0f}, false}},
         0.0f,
         {0.0f, 900.0f, 50.0f, 60.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<RectF> shown = eng::shownParts(c.frame, kScreen, c.inset);
        ASSERT_EQ(shown.size(), c.frame.size());
        expectRect(shown[0], c.shown);
    }
}

TEST(ShownParts, TilesMeetingSideBySideOrStackedHideAsOne) {
    const RectF star{200.0f, 300.0f, 40.0f, 40.0f};
    // Neither tile alone spans the star; the two meeting at x = 220 (or y = 320) do.
    const std::vector<Drawn> sideBySide{
        {star, false}, {{150.0f, 250.0f, 70.0f, 140.0f}, true}, {{220.0f, 250.0f, 70.0f, 140.0f}, true}};
    const std::vector<Drawn> stacked{
        {star, false}, {{150.0f, 250.0f, 140.0f, 70.0f}, true}, {{150.0f, 320.0f, 140.0f, 70.0f}, true}};
    // Offset rows: they do not make one rectangle, and each alone covers only part of the rows.
    const std::vector<Drawn> offset{
        {star, false}, {{150.0f, 250.0f, 70.0f, 80.0f}, true}, {{220.0f, 310.0f, 70.0f, 80.0f}, true}};
    EXPECT_TRUE(empty(eng::shownParts(sideBySide, kScreen, 0.0f)[0]));
    EXPECT_TRUE(empty(eng::shownParts(stacked, kScreen, 0.0f)[0]));
    expectRect(eng::shownParts(offset, kScreen, 0.0f)[0], star);
    // The opaque tiles themselves are shown whole.
    const std::vector<RectF> shown = eng::shownParts(sideBySide, kScreen, 0.0f);
    expectRect(shown[1], sideBySide[1].rect);
    expectRect(shown[2], sideBySide[2].rect);
}

}  // namespace
