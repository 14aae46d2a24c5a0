// The whole column of each of seeds 1 to 20, swept. No gap holds the ball: every gap between a
// block and a wall, or between two blocks side by side, is either none or clearly wider than the
// ball, and the ball dropped into each one, in its middle and with its rim over the block's
// corner, falls through it. And every spike and bomb, rolled into from its block, costs one life
// and knocks the ball back onto the block, clear of it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "ads/reklam.h"
#include "level/column.h"
#include "names/cues.h"
#include "names/tags.h"
#include "platform/core/cues.h"
#include "platform/sdk/ads.h"
#include "platform/world/components.h"
#include "run/topkontrolleri.h"
#include "save/keys.h"
#include "stages/stages.h"
#include "support/silent_probe.h"
#include "support/test_engine.h"

namespace {

using testsupport::TestEngine;

struct Span {
    const eng::Object* block;
    float left, right, bottom, top;
};

Span spanOf(const eng::Object& o) {
    const auto* box = o.getComponent<eng::BoxCollider>();
    const eng::Vec3 p = o.position();
    const float cx = p.x + box->offset.x, cy = p.y + box->offset.y;
    return {&o, cx - box->size.x * 0.5f, cx + box->size.x * 0.5f, cy - box->size.y * 0.5f, cy + box->size.y * 0.5f};
}

/// The game scene of a seed with its whole column made: the ball carried up past the top.
void climbWholeColumn(TestEngine& t) {
    stages::registerAll(t.engine);
    t.engine.openScene("oyunsahnesi");
    t.frames(2);
    eng::Object& ball = *t.scene().find("top");
    auto& body = *ball.getComponent<eng::RigidBody>();
    body.setSimulated(false);
    const eng::Vec3 start = ball.position();
    // 0.05 a frame: blocks come 1.1 to 1.15 apart, as on a climb at a player's pace.
    for (float y = start.y; y < 500.0f; y += 0.05f) {
        ball.setPosition({start.x, y, start.z});
        t.frames(1);
    }
    body.setSimulated(true);
}

/// The copies of the column's blocks in the scene.
std::vector<eng::Object*> columnBlocks(eng::Scene& s) {
    std::vector<eng::Object*> out;
    for (const auto& r : s.roots())
        if (!r->isTemplateRoot() && r->getComponent<level::OneWayBlock>() && r->getComponent<level::BlockLayout>())
            out.push_back(r.get());
    return out;
}

bool isHazard(const std::string& tag) { return tag == tags::diken || tag == tags::bomba; }

TEST(ColumnSweep, NoGapBesideABlockHoldsTheBallOverTwentySeeds) {
    const testsupport::SilentProbe silent;  // the probe waits: the run stays on the game scene
    eng::ads::AdNetwork::instance().reset();
    int gaps = 0, dropped = 0;
    float narrowest = 1e9f;
    for (int seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        TestEngine t({}, uint64_t(seed));
        climbWholeColumn(t);
        eng::Scene& s = t.scene();
        const float wallLeft = spanOf(*s.find("solduvar")).right, wallRight = spanOf(*s.find("sağduvar")).left;
        // The column's blocks; what stands on them is taken away, so that only blocks and walls
        // are left to hold the ball.
        std::vector<Span> blocks;
        for (const eng::Object* b : columnBlocks(s)) blocks.push_back(spanOf(*b));
        ASSERT_GT(blocks.size(), 400u);
        std::function<void(eng::Object&)> bare = [&](eng::Object& o) {
            for (const auto& c : o.children()) {
                if (isHazard(c->tag) || tags::worth(c->tag, tags::chests) > 0) c->setActive(false);
                bare(*c);
            }
        };
        for (const auto& r : s.roots())
            if (!r->isTemplateRoot()) bare(*r);

        // Every gap: beside the walls, and between blocks whose sides face each other.
        struct Gap {
            const Span* block;
            float from, to;  // across
        };
        std::vector<Gap> found;
        for (const Span& b : blocks) {
            found.push_back({&b, wallLeft, b.left});
            found.push_back({&b, b.right, wallRight});
        }
        for (size_t i = 0; i < blocks.size(); ++i)
            for (size_t j = i + 1; j < blocks.size(); ++j) {
                const Span &a = blocks[i], &b = blocks[j];
                if (a.bottom >= b.top || b.bottom >= a.top) continue;  // not side by side
                const Span& l = a.left < b.left ? a : b;
                const Span& r = a.left < b.left ? b : a;
                found.push_back({l.top > r.top ? &l : &r, l.right, r.left});
            }

        eng::Object& ball = *s.find("top");
        auto& body = *ball.getComponent<eng::RigidBody>();
        Topkontrolleri& ctl = *ball.getComponent<Topkontrolleri>();
        const float r = ball.getComponent<eng::CircleCollider>()->radius;
        for (const Gap& g : found) {
            const float width = g.to - g.from;
            if (width <= 0.0f) continue;  // none: the block is in the wall, or meets the other
            ++gaps;
            narrowest = std::min(narrowest, width);
            EXPECT_GE(width, level::kNarrowestGap) << "beside the block at y " << g.block->top;
            // Where the ball is dropped: in the middle, and with its rim over the block's corner.
            const bool blockOnLeft = std::fabs(g.from - g.block->right) < 1e-4f;
            const float corner = blockOnLeft ? g.from + r * 0.5f : g.to - r * 0.5f;
            for (float x : {0.5f * (g.from + g.to), corner}) {
                ++dropped;
                ball.setPosition({x, g.block->top + r + 0.4f, ball.position().z});
                body.setVelocity({0.0f, 0.0f});
                body.setAngularVelocity(0.0f);
                if (b2Body* b = body.body()) b->SetAwake(true);
                t.frames(45);
                const eng::Vec3 p = ball.position();
                const bool fellThrough = p.y < g.block->bottom - r;
                const bool onTop =
                    std::fabs(p.y - (g.block->top + r)) < 0.05f && p.x > g.block->left && p.x < g.block->right;
                EXPECT_TRUE(fellThrough || onTop)
                    << "held at (" << p.x << ", " << p.y << ") in a gap of " << width << " beside the block at y "
                    << g.block->top << ", dropped at x " << x;
                ASSERT_EQ(t.engine.activeSceneName(), "oyunsahnesi");
                ASSERT_GT(ctl.başlangıçhakkı, 0);
            }
        }
    }
    std::printf("%d gaps beside blocks over 20 columns, the narrowest %.2f wide; the ball dropped %d times\n", gaps,
                narrowest, dropped);
    reklam::reklamsınıfı.reset();
}

TEST(ColumnSweep, EveryHazardRolledIntoFromItsBlockHitsOnceAndKnocksTheBallBackOntoIt) {
    const testsupport::SilentProbe silent;
    eng::ads::AdNetwork::instance().reset();
    int hazards = 0;
    for (int seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        TestEngine t({}, uint64_t(seed));
        climbWholeColumn(t);
        eng::Scene& s = t.scene();
        eng::Object& ball = *s.find("top");
        auto& body = *ball.getComponent<eng::RigidBody>();
        Topkontrolleri& ctl = *ball.getComponent<Topkontrolleri>();
        const float r = ball.getComponent<eng::CircleCollider>()->radius;
        int hits = 0;
        const eng::Cues::Listening counting = t.engine.cues().listen([&](const eng::Cue& c) {
            if (c.name == cues::hit) ++hits;
        });
        // Every spike and bomb with its block, gathered first: the frames below take coins away.
        std::vector<std::pair<eng::ObjectRef, Span>> found;
        for (eng::Object* block : columnBlocks(s))
            for (const auto& part : block->children())
                for (const auto& item : part->children())
                    if (item->activeInHierarchy() && isHazard(item->tag)) found.push_back({item.get(), spanOf(*block)});
        for (const auto& [item, b] : found) {
            if (!item) continue;
            ++hazards;
            const float o = item->position().x;
            // The block's side of it: where there is more of the block.
            const float side = (b.right - o) > (o - b.left) ? 1.0f : -1.0f;
            ball.setPosition({o + side * 1.1f, b.top + r + 0.02f, ball.position().z});
            body.setVelocity({0.0f, 0.0f});
            body.setAngularVelocity(0.0f);
            if (b2Body* bb = body.body()) bb->SetAwake(true);
            ctl.başlangıçhakkı = 3;
            t.frames(20);
            hits = 0;
            side > 0 ? ctl.Solagit() : ctl.Sağagit();
            for (int f = 0; f < 90 && hits == 0; ++f) t.frames(1);
            side > 0 ? ctl.Solagitme() : ctl.Sağagitme();
            ASSERT_EQ(hits, 1) << item->tag << " at x " << o << " on the block at y " << b.top;
            t.frames(60);  // a second more
            const eng::Vec3 p = ball.position();
            EXPECT_EQ(hits, 1) << "hit again within a second, " << item->tag << " at x " << o;
            EXPECT_NEAR(p.y, b.top + r, 0.05f) << "off the block, " << item->tag << " at x " << o;
            EXPECT_GT(side * (p.x - o), 0.6f) << item->tag << " at x " << o;
        }
    }
    EXPECT_GT(hazards, 400);
    reklam::reklamsınıfı.reset();
}

}  // namespace
