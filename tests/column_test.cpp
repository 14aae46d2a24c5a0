// The column's content: templates that are solid ground, parts inside the template of the rule
// that switches them, a child at every position a window or reset uses, tags as the contacts
// expect them, items that sit on their block without overlapping, blocks that appear out of sight
// above the view and that the ball jumps up through; and the demo player climbing into it.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ads/reklam.h"
#include "connectivity/probe.h"
#include "demo/player.h"
#include "level/catalogue.h"
#include "level/column.h"
#include "platform/sdk/ads.h"
#include "platform/world/components.h"
#include "save/keys.h"
#include "screens/market.h"
#include "stages/stages.h"
#include "support/game_scene_fixture.h"
#include "support/local_http_server.h"
#include "support/silent_probe.h"
#include "support/test_engine.h"

using testsupport::TestEngine;

namespace {

class ColumnTest : public ::testing::Test {
protected:
    void SetUp() override {
        t.open("sütun", 1, [&](eng::Scene& s) {
            camera = &s.create("kamera");
            camera->add<eng::Camera>();
            camera->setLocalPosition({0.0f, -14.5f, 0.0f});
            spawner = &level::buildColumn(s).spawner;
        });
        t.frames(1);
    }
    eng::Object& field(level::SpawnerField f) { return *(spawner->*f); }

    std::vector<eng::Object*> templates() {
        std::vector<eng::Object*> out;
        for (const level::BlockRule* r : level::catalogue::rules) out.push_back(&field(r->blockTemplate));
        return out;
    }

    TestEngine t;
    eng::Object* camera = nullptr;
    prefabyükle* spawner = nullptr;
};

bool startsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

/// The tag every child of a part must carry, from the part's name.
std::set<std::string> tagsFor(const std::string& part) {
    if (startsWith(part, "altındolusandık"))
        return {"altındolusandık" + part.substr(std::string("altındolusandık").size())};
    if (startsWith(part, "altın")) return {"altın1dolar", "altın5dolar", "altın10dolar", "altın50dolar"};
    if (startsWith(part, "diken")) return {"diken"};
    if (startsWith(part, "bomba")) return {"bomba"};
    if (startsWith(part, "hak")) return {"hak"};
    return {};
}

bool isTriggerTag(const std::string& tag) {
    return tag == "hak" || tag == "renklibloktopla" || (startsWith(tag, "altın") && !startsWith(tag, "altındolu"));
}

const eng::Collider* colliderOf(const eng::Object& o) {
    if (auto* b = o.getComponent<eng::BoxCollider>()) return b;
    return o.getComponent<eng::CircleCollider>();
}

struct Box {
    float x0, y0, x1, y1;
    bool overlaps(const Box& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
};

/// The picture's bounds relative to the block's centre.
Box localBounds(const eng::Object& item, const eng::Object& block) {
    Box b{};
    item.getComponent<eng::SpriteRenderer>()->bounds(b.x0, b.y0, b.x1, b.y1);
    eng::Vec3 c = block.position();
    return {b.x0 - c.x, b.y0 - c.y, b.x1 - c.x, b.y1 - c.y};
}

}  // namespace

TEST_F(ColumnTest, TemplatesAreSolidGroundKeptOutOfPlayAndWiredIntoTheSpawner) {
    std::set<std::string> names;
    for (eng::Object* b : templates()) {
        SCOPED_TRACE(b->name);
        names.insert(b->name);
        EXPECT_TRUE(b->isTemplateRoot());
        EXPECT_EQ(b->tag, "zemin");
        auto* box = b->getComponent<eng::BoxCollider>();
        ASSERT_NE(box, nullptr);
        EXPECT_FALSE(box->isTrigger);
        EXPECT_EQ(box->size.x, level::kBlockWidth);
        ASSERT_NE(b->getComponent<eng::SpriteRenderer>(), nullptr);
        EXPECT_NE(b->getComponent<eng::SpriteRenderer>()->sprite, nullptr);
    }
    EXPECT_EQ(names.size(), 16u);
    EXPECT_EQ(t.scene().find("morblok1"), nullptr);  // templates are not scene objects in play
}

TEST_F(ColumnTest, EveryWindowAndResetFindsItsChildInsideTheRulesTemplate) {
    for (const level::BlockRule* r : level::catalogue::rules)
        for (const level::Window& w : r->windows) {
            eng::Object& part = field(w.part);
            SCOPED_TRACE(std::string(r->name) + " " + part.name);
            EXPECT_EQ(part.parent(), &field(r->blockTemplate));
            EXPECT_NE(part.child(size_t(w.child)), nullptr);
        }
    // The two parts whose names say so but no window switches them.
    EXPECT_EQ(field(&prefabyükle::hakaçıkm_yblok3).parent(), &field(&prefabyükle::açıkm_yblok3));
    for (const level::Step& step : level::catalogue::pass) {
        if (step.rule) continue;
        const level::Reset& r = step.reset;
        eng::Object& part = field(r.part);
        EXPECT_NE(part.child(size_t(r.child)), nullptr) << part.name << " " << r.child;
        ASSERT_NE(part.parent(), nullptr);
        EXPECT_TRUE(part.parent()->isTemplateRoot()) << part.name;
    }
    // A spike, bomb or life part carries its template's name.
    for (eng::Object* b : templates()) {
        for (const auto& part : b->children()) {
            if (startsWith(part->name, "altın") || part->name == "renklibloktopla") continue;
            EXPECT_TRUE(part->name.size() > b->name.size() &&
                        part->name.compare(part->name.size() - b->name.size(), b->name.size(), b->name) == 0)
                << part->name << " in " << b->name;
        }
    }
}

TEST_F(ColumnTest, ChildrenCarryTheTagsOfTheContactsSolidOrTriggerAndStartOff) {
    int pickups = 0;
    for (eng::Object* b : templates())
        for (const auto& part : b->children()) {
            if (!part->tag.empty()) {
                // A pickup of the block itself (a placeable block, a coin): touched by no reset,
                // so on in the template and in every copy of it.
                ++pickups;
                EXPECT_TRUE(part->tag == "renklibloktopla" || startsWith(part->tag, "altın")) << part->tag;
                EXPECT_TRUE(part->activeSelf());
                ASSERT_NE(colliderOf(*part), nullptr);
                EXPECT_TRUE(colliderOf(*part)->isTrigger);
                continue;
            }
            std::set<std::string> allowed = tagsFor(part->name);
            ASSERT_FALSE(allowed.empty()) << part->name;
            ASSERT_GT(part->childCount(), 0u) << part->name;
            for (const auto& item : part->children()) {
                SCOPED_TRACE(part->name + "/" + item->name);
                EXPECT_TRUE(allowed.count(item->tag)) << item->tag;
                EXPECT_FALSE(item->activeSelf());
                const eng::Collider* c = colliderOf(*item);
                ASSERT_NE(c, nullptr);
                EXPECT_EQ(c->isTrigger, isTriggerTag(item->tag));
                EXPECT_NE(item->getComponent<eng::SpriteRenderer>(), nullptr);
            }
        }
    EXPECT_GE(pickups, 2);
}

TEST_F(ColumnTest, CoinsGrowRicherWithHeight) {
    const std::map<std::string, int> value = {
        {"altın1dolar", 1}, {"altın5dolar", 5}, {"altın10dolar", 10}, {"altın50dolar", 50}};
    int previous = 0;
    for (const level::BlockRule* r : level::catalogue::rules)  // band order
        for (const level::Window& w : r->windows) {
            eng::Object& part = field(w.part);
            if (!startsWith(part.name, "altın") || startsWith(part.name, "altındolu")) continue;
            int v = value.at(part.child(size_t(w.child))->tag);
            EXPECT_GE(v, previous) << r->name;
            previous = v;
        }
    EXPECT_EQ(previous, 50);
}

TEST_F(ColumnTest, ItemsSitOnTheirBlockBelowTheNextOneAndWhatShowsTogetherDoesNotOverlap) {
    const float top = level::kBlockHeight * 0.5f;
    // The next block is at least 1.1 higher: its underside is this far above the centre.
    const float nextUnderside = level::kSpacing - level::kBlockHeight * 0.5f;
    for (eng::Object* b : templates())
        for (const auto& part : b->children()) {
            std::vector<const eng::Object*> items;
            if (!part->tag.empty())
                items.push_back(part.get());
            else
                for (const auto& item : part->children()) items.push_back(item.get());
            for (const eng::Object* item : items) {
                Box box = localBounds(*item, *b);
                SCOPED_TRACE(part->name + "/" + item->name);
                // On the surface or above it; spikes and bombs are set into it a little.
                const bool hazard = item->tag == "diken" || item->tag == "bomba";
                EXPECT_GE(box.y0, top - (hazard ? 0.1f : 0.02f));
                EXPECT_LT(box.y1, nextUnderside);
                EXPECT_GE(box.x0, -level::kBlockWidth * 0.5f);
                EXPECT_LE(box.x1, level::kBlockWidth * 0.5f);
            }
        }
    // Every copy a rule makes, with the children of each window or of two windows that hold at one
    // height: what is on it (the pickups that are on every copy too) does not cover anything else.
    for (const level::BlockRule* r : level::catalogue::rules) {
        eng::Object& block = field(r->blockTemplate);
        std::vector<std::vector<const level::Window*>> together;
        for (size_t i = 0; i < r->windows.size(); ++i) {
            together.push_back({&r->windows[i]});
            for (size_t j = i + 1; j < r->windows.size(); ++j)
                if (r->windows[i].lo <= r->windows[j].hi && r->windows[j].lo <= r->windows[i].hi)
                    together.push_back({&r->windows[i], &r->windows[j]});
        }
        for (const auto& windows : together) {
            for (const level::Window* w : windows) field(w->part).child(size_t(w->child))->setActive(true);
            eng::Object& copy = t.scene().copy(block, {0.0f, 40.0f, level::kBlockDepth});
            for (const level::Window* w : windows) field(w->part).child(size_t(w->child))->setActive(false);
            std::vector<const eng::Object*> on;
            std::function<void(const eng::Object&)> walk = [&](const eng::Object& o) {
                for (const auto& c : o.children()) {
                    if (!c->activeSelf()) continue;
                    if (!c->tag.empty()) on.push_back(c.get());
                    walk(*c);
                }
            };
            walk(copy);
            EXPECT_GE(on.size(), windows.size()) << r->name;
            for (size_t i = 0; i < on.size(); ++i)
                for (size_t j = i + 1; j < on.size(); ++j)
                    EXPECT_FALSE(localBounds(*on[i], copy).overlaps(localBounds(*on[j], copy)))
                        << r->name << " at " << windows.front()->lo << ": " << on[i]->name << " and " << on[j]->name;
            t.scene().destroy(copy);
        }
    }
}

TEST_F(ColumnTest, ACopyIsSolidGroundWithOnlyItsSwitchedOnItemsInTheWorld) {
    prefabyükle& sp = *spawner;
    eng::Object& tmpl = *sp.morblok1;
    sp.dikenmorblok1->child(1)->setActive(true);
    eng::Object& copy = t.scene().copy(tmpl, {0.5f, 30.0f, 10.55f});
    sp.dikenmorblok1->child(1)->setActive(false);
    t.frames(1);
    auto& world = t.scene().physics();
    auto at = [&](eng::Vec2 p) {
        std::vector<std::string> tags;
        for (const auto& h : world.overlapPoint(p)) tags.push_back(h.object->tag);
        return tags;
    };
    const float top = level::kBlockHeight * 0.5f;
    EXPECT_EQ(at({0.5f, 30.0f}), std::vector<std::string>{"zemin"});
    eng::Vec3 spike = copy.find("dikenmorblok1")->child(1)->position();
    EXPECT_EQ(at({spike.x, 30.0f + top + 0.08f}), std::vector<std::string>{"diken"});
    eng::Vec3 coin = copy.find("altın1")->child(4)->position();
    for (const std::string& tag : at({coin.x, coin.y}))  // switched off: not in the world at all
        EXPECT_NE(tag, copy.find("altın1")->child(4)->tag);
    // The spike stands on a stretch of its own at the block's end toward the middle of the tower
    // (the left end, for a block right of the middle): the block is longer by it, and what else
    // it carries keeps its place.
    const auto* box = copy.getComponent<eng::BoxCollider>();
    const float spikeWidth = copy.find("dikenmorblok1")->child(1)->getComponent<eng::SpriteRenderer>()->size.x;
    const float left = 0.5f + box->offset.x - box->size.x * 0.5f;
    EXPECT_NEAR(left, 0.5f - level::kBlockWidth * 0.5f - spikeWidth, 0.01f);
    EXPECT_NEAR(0.5f + box->offset.x + box->size.x * 0.5f, 0.5f + level::kBlockWidth * 0.5f, 1e-4f);
    EXPECT_NEAR(spike.x, left + spikeWidth * 0.5f, 0.01f);
    const eng::Object* always = copy.find("altın");
    ASSERT_NE(always, nullptr);
    EXPECT_TRUE(always->activeSelf());
    EXPECT_NEAR(always->position().x, 0.5f + level::kBlockWidth * 0.25f, 1e-4f);
}

TEST_F(ColumnTest, NewBlocksAppearAboveTheTopEdgeOfTheViewAndTheSpawnerRidesWithTheCamera) {
    const float halfHeight = camera->getComponent<eng::Camera>()->halfHeight;
    for (float h : {6.0f, 120.0f, 300.0f, 486.0f}) {
        camera->setPosition({0.0f, h, 0.0f});
        const size_t before = t.scene().roots().size();
        t.frames(1);
        ASSERT_EQ(t.scene().roots().size(), before + 1) << h;
        eng::Object& made = *t.scene().roots().back();
        EXPECT_FLOAT_EQ(spawner->object().position().y, h + level::kSpawnerAboveCamera);
        float x0, y0, x1, y1;
        made.getComponent<eng::SpriteRenderer>()->bounds(x0, y0, x1, y1);
        EXPECT_GT(y0, h + halfHeight) << h;
    }
}

// ---------------------------------------------------------------------------------------------
// One-way blocks, with real physics: the ball jumps up through a block and lands on its top.

namespace {

class OneWayTest : public ::testing::Test {
protected:
    void SetUp() override {
        t.open("sütun", 1, [&](eng::Scene& s) {
            s.physics().setGravity({0.0f, -24.0f});
            camera = &s.create("kamera");
            camera->add<eng::Camera>();
            camera->setLocalPosition({0.0f, -14.5f, 0.0f});
            level::Column column = level::buildColumn(s);
            spawner = &column.spawner;
            ball = &s.create("top");
            ball->setLocalPosition({0.0f, 0.0f, 0.0f});
            auto& rb = ball->add<eng::RigidBody>();
            rb.mass = 0.06f;
            rb.fixedRotation = true;
            ball->add<eng::CircleCollider>().radius = kRadius;
            column.oneWayBlocks.top = ball;
        });
        t.frames(1);
        block = &t.scene().copy(*spawner->maviblok1, {0.0f, 2.0f, level::kBlockDepth});
    }
    eng::RigidBody& body() { return *ball->getComponent<eng::RigidBody>(); }
    float onTop() const { return 2.0f + level::kBlockHeight * 0.5f + kRadius; }

    static constexpr float kRadius = 0.34f;
    TestEngine t;
    eng::Object* camera = nullptr;
    eng::Object* ball = nullptr;
    eng::Object* block = nullptr;
    prefabyükle* spawner = nullptr;
};

}  // namespace

TEST_F(OneWayTest, TheBallJumpsUpThroughABlockAndLandsOnItsTop) {
    body().setVelocity({0.0f, 14.0f});  // enough to rise some 4 units
    float highest = ball->position().y;
    for (int i = 0; i < 120; ++i) {
        t.frames(1);
        highest = std::max(highest, ball->position().y);
    }
    EXPECT_GT(highest, onTop() + 0.5f);  // went through the block, not stopped under it
    EXPECT_NEAR(ball->position().y, onTop(), 0.03f);
    EXPECT_NEAR(body().velocity().y, 0.0f, 0.05f);
}

TEST_F(OneWayTest, TheBallGoesThroughFromTheSideAndRestsOnTopWhenPutThere) {
    // Level with the block and moving across: straight through it.
    ball->setPosition({-1.6f, 1.95f, 0.0f});
    body().setVelocity({9.0f, 3.0f});
    t.frames(25);
    EXPECT_GT(ball->position().x, 1.0f);
    // Put on its top: it stays there.
    ball->setPosition({0.0f, onTop() + 0.01f, 0.0f});
    body().setVelocity({0.0f, 0.0f});
    t.frames(60);
    EXPECT_NEAR(ball->position().y, onTop(), 0.03f);
}

// The game scene wires its own ball into the one-way blocks.
class OneWayInTheGame : public testsupport::GameSceneTest {};

TEST_F(OneWayInTheGame, TheRunsBallJumpsUpThroughAColumnBlockAndLandsOnIt) {
    start();
    prefabyükle& sp = *t.scene().find("prefabyükle")->getComponent<prefabyükle>();
    // The ball rests on a block; the next one hangs 1.1 higher, right above it.
    t.scene().copy(*sp.maviblok1, {0.0f, 30.0f, level::kBlockDepth});
    t.scene().copy(*sp.maviblok1, {0.0f, 31.1f, level::kBlockDepth});
    const float r = ball().getComponent<eng::CircleCollider>()->radius;
    place(0.0f, 30.0f + level::kBlockHeight * 0.5f + r + 0.01f);
    t.frames(20);
    ASSERT_TRUE(ctl().zıpla);
    t.click("Zıplaa");
    const float onTop = 31.1f + level::kBlockHeight * 0.5f + r;
    float highest = ball().position().y;
    for (int i = 0; i < 120; ++i) {
        t.frames(1);
        highest = std::max(highest, ball().position().y);
    }
    EXPECT_GT(highest, onTop + 0.5f);
    EXPECT_NEAR(ball().position().y, onTop, 0.03f);
}

// A ball that rises only just into a block turns it solid while still inside it. Whatever the
// launch, a ball that comes to rest on the block has had the contact start a landing gives: it
// may jump, and its height was recorded.
TEST_F(OneWayInTheGame, EveryBallLeftStandingOnABlockMayJumpFromIt) {
    start();
    prefabyükle& sp = *t.scene().find("prefabyükle")->getComponent<prefabyükle>();
    t.scene().copy(*sp.maviblok1, {0.0f, 31.0f, level::kBlockDepth});
    const float r = ball().getComponent<eng::CircleCollider>()->radius;
    const float onTop = 31.0f + level::kBlockHeight * 0.5f + r;
    int rested = 0, stranded = 0;
    // From 1.2 under the block's top: rises that peak from a little under the top to a little over.
    for (float v = 13.5f; v <= 17.0f; v += 0.01f) {
        place(0.0f, onTop - r - 1.2f);
        body().setVelocity({0.0f, v});
        body().setAngularVelocity(0.0f);
        ctl().zıpla = false;
        t.prefs().setFloat(keys::enyüksekskor, -100.0f);
        t.frames(60);
        if (std::fabs(ball().position().y - onTop) > 0.03f || std::fabs(body().velocity().y) > 0.05f) continue;
        ++rested;
        const bool recorded = std::fabs(t.prefs().getFloat(keys::enyüksekskor) - (onTop + 17.146f)) < 0.5f;
        if (!ctl().zıpla || !recorded) {
            ++stranded;
            ADD_FAILURE() << "launched at " << v << ": stands on the block, may jump " << ctl().zıpla << ", recorded "
                          << t.prefs().getFloat(keys::enyüksekskor);
        }
    }
    EXPECT_GT(rested, 100);
    EXPECT_EQ(stranded, 0);
}

// ---------------------------------------------------------------------------------------------
// The whole game scene, played by the demo player through the on-screen buttons.

TEST(ColumnClimb, TheDemoPlayerClimbsIntoTheColumnPressingOnlyTheButtons) {
    const testsupport::SilentProbe silent;  // the probe waits: the run stays on the game scene
    auto& adverts = eng::ads::AdNetwork::instance();
    adverts.reset();
    {
        TestEngine t({}, 11);
        adverts.attach(t.engine);
        stages::registerAll(t.engine);
        t.engine.openScene(0);  // from the menu, whose play button it presses
        demo::Player player;
        float highest = -100.0f;
        for (int f = 0; f < 6000 && highest < 60.0f; ++f) {
            player.tick(t.engine);
            t.frames(1);
            if (t.engine.activeSceneName() == "oyunsahnesi")
                highest = std::max(highest, t.scene().mainCamera()->object().position().y);
        }
        // Camera height 60: some fifty blocks of the column, past its first spikes. The new scene
        // may take the old one's memory; no run was lost for all that.
        EXPECT_GE(highest, 60.0f) << player.describe();
        EXPECT_EQ(t.engine.activeSceneName(), "oyunsahnesi");
        EXPECT_EQ(player.runsLost(), 0);
        adverts.detach();
    }
    adverts.reset();
    reklam::reklamsınıfı.reset();
}

// A complete climb by the demo player pays at least the fourth skin's price.
TEST(ColumnClimb, TheDemoPlayersCompleteClimbPaysTheFourthSkin) {
    const testsupport::SilentProbe silent;  // the probe waits: the run stays on the game scene
    {
        TestEngine t({}, 7);
        stages::registerAll(t.engine);
        t.engine.openScene("oyunsahnesi");
        demo::Player player;
        float highest = -100.0f;
        for (int f = 0; f < 60 * 60 * 10 && highest < 486.0f; ++f) {
            player.tick(t.engine);
            t.frames(1);
            highest = std::max(highest, t.scene().mainCamera()->object().position().y);
        }
        ASSERT_GE(highest, 486.0f) << player.describe();
        EXPECT_EQ(player.runsLost(), 0);
        EXPECT_GE(t.scene().find("top")->getComponent<Topkontrolleri>()->altınsayısı, market::fiyatlar[4]);
    }
}
