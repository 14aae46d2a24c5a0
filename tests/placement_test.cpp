// Block placement: the block icon drops a coloured block one unit above the centre of the view;
// a press on the block, a drag and a release move it and fix it for good.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "connectivity/probe.h"
#include "placement/renkliblokekleme.h"
#include "placement/suruklebirak.h"
#include "platform/world/components.h"
#include "platform/world/input.h"
#include "platform/world/widgets.h"
#include "run/topkontrolleri.h"
#include "stages/placed_block.h"
#include "support/local_http_server.h"
#include "support/test_engine.h"

using namespace eng;
using testsupport::TestEngine;

namespace {

constexpr float kEps = 1e-4f;
constexpr Vec2 kTutulan{1.147051f, 1.372704f};
constexpr Vec2 kDuran{1.047051f, 1.272704f};

bool sensor(Object& o) {
    auto* box = o.getComponent<BoxCollider>();
    return box && box->fixture() && box->fixture()->IsSensor();
}
bool solid(Object& o) {
    auto* box = o.getComponent<BoxCollider>();
    return box && box->fixture() && !box->fixture()->IsSensor();
}

void expectScale(const Object& o, Vec2 s) {
    EXPECT_NEAR(o.localScale().x, s.x, kEps) << o.name;
    EXPECT_NEAR(o.localScale().y, s.y, kEps) << o.name;
}

void expectAt(const Object& o, float x, float y) {
    EXPECT_NEAR(o.position().x, x, kEps) << o.name;
    EXPECT_NEAR(o.position().y, y, kEps) << o.name;
}

// The smallest run that shows placement: a camera at the origin, the ground, a ball with its
// controller, a spike, a solid ledge and a column block, the block icon inside its indicator with the count
// text, and the coloured-block template. The probe's request is held by a local server and
// never answered, so no verdict changes the scene during a test.
class Placement : public ::testing::Test {
protected:
    void SetUp() override {
        server.route("/bekle", testsupport::Reply{200, "ok", {}, true, {}});
        savedProbe = connectivity::probeAddress();
        connectivity::setProbeAddress(server.url("/bekle"));
        t = std::make_unique<TestEngine>(testsupport::freshDir("placement"));
        t->open("oyunsahnesi", 1, [this](Scene& s) {
            Object& kamera = s.create("kamera");
            kamera.setLocalPosition({0.0f, 0.0f, -10.0f});
            kamera.add<Camera>().halfHeight = 8.0f;

            Object& zemin = s.create("zemin");
            zemin.tag = "zemin";
            zemin.setLocalPosition({0.0f, -7.0f, 0.0f});
            zemin.add<BoxCollider>().size = {12.0f, 1.0f};

            Object& top = s.create("top");
            top.setLocalPosition({-3.0f, -6.16f, 0.0f});
            top.add<RigidBody>().mass = 0.06f;
            top.add<CircleCollider>().radius = 0.34f;
            ctl = &top.add<Topkontrolleri>();
            ctl->top = &top;

            Object& diken = s.create("diken");
            diken.tag = "diken";
            diken.setLocalPosition({3.0f, -6.3f, 0.0f});
            diken.add<BoxCollider>().size = {0.28f, 0.26f};

            Object& çıkıntı = s.create("çıkıntı");
            çıkıntı.tag = "zemin";
            çıkıntı.setLocalPosition({2.5f, 3.0f, 0.0f});
            çıkıntı.add<BoxCollider>().size = {1.6f, 0.34f};

            // Blocks of the column where blocks dropped at camera heights 5 and 8 land, half
            // under each.
            for (auto [name, x, y] : {std::tuple{"sütunbloğu", 0.8f, 6.0f}, std::tuple{"sütunbloğu2", -0.8f, 9.0f}}) {
                Object& sütun = s.create(name);
                sütun.tag = "zemin";
                sütun.setLocalPosition({x, y, 0.0f});
                sütun.add<BoxCollider>().size = {1.6f, 0.34f};
            }

            Object& gösterge = s.createWidget("blokeklemegöstergesi", {16, 650, 120, 120});
            gösterge.add<Image>();
            ctl->blokeklemegöstergesi = &gösterge;
            auto& ikon = s.createWidget("Blokeklemeimajıtıkla", {14, 10, 92, 92}, &gösterge).add<Button>();
            ikon.onClick = [c = Ref<Topkontrolleri>(ctl)] {
                if (c) c->Blokeklemeimajıtıkla();
            };
            ikon.onPointerDown = [c = Ref<Topkontrolleri>(ctl)] {
                if (c) c->tıklamadown();
            };
            ctl->blokeklemetexti = &s.createWidget("blokeklemetexti", {60, 78, 58, 40}, &gösterge).add<Text>();

            ctl->renkliblokk = &stages::buildPlacedBlockTemplate(s);
        });
        t->frames(1);
    }
    void TearDown() override {
        t.reset();
        connectivity::setProbeAddress(savedProbe);
    }

    Scene& scene() { return t->scene(); }
    Object& camera() { return scene().mainCamera()->object(); }
    Object& find(const std::string& name) {
        Object* o = scene().find(name);
        EXPECT_NE(o, nullptr) << name;
        return *o;
    }

    /// Blocks the count allows, shown as the pickup would show them.
    void collect(int n) {
        ctl->blokeklemesayısı = n;
        if (n > 0) ctl->blokeklemegöstergesi->setActive(true);
        t->frames(1);
    }
    /// One tap on the block icon, then a frame; returns the newest coloured block, if any.
    Object* tapIcon() {
        size_t before = blocks().size();
        t->click("Blokeklemeimajıtıkla");
        t->frames(1);
        std::vector<Object*> now = blocks();
        return now.size() > before ? now.back() : nullptr;
    }
    /// Every copied coloured block, in the order they were dropped.
    std::vector<Object*> blocks() {
        std::vector<Object*> out;
        for (const auto& r : scene().roots())
            if (r->name == "renkliblokk" && !r->isTemplateRoot() && !r->destroyed()) out.push_back(r.get());
        return out;
    }

    Vec2 screenOf(Vec2 world) { return scene().mainCamera()->worldToScreen(world); }
    void down(Vec2 world, int64_t id = Input::kMouse) {
        t->engine.input().pointerDown(id, screenOf(world));
        t->frames(1);
    }
    void move(Vec2 world, int64_t id = Input::kMouse) {
        t->engine.input().pointerMove(id, screenOf(world));
        t->frames(1);
    }
    void up(Vec2 world, int64_t id = Input::kMouse) {
        t->engine.input().pointerUp(id, screenOf(world));
        t->frames(1);
    }
    /// Press at from, drag to to (in a few steps), let go there.
    void dragAndDrop(Vec2 from, Vec2 to, int64_t id = Input::kMouse) {
        down(from, id);
        for (int k = 1; k <= 4; ++k) {
            float f = float(k) / 4.0f;
            move({from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f}, id);
        }
        up(to, id);
    }

    /// Puts the (resting, maybe sleeping) ball somewhere to fall from.
    static void drop(Object& ball, Vec2 at) {
        ball.setPosition({at.x, at.y, 0.0f});
        ball.getComponent<RigidBody>()->body()->SetAwake(true);
    }

    static sürüklebırak& dragger(Object& block) { return *block.getComponent<sürüklebırak>(); }
    static bool held(Object& block) { return sürüklebırakInspector::Sürüklemedurumu(dragger(block)); }
    static bool waiting(Object& block) {
        return block.tag == "renkliblok" && !held(block) && block.find("hareketliyönokları") != nullptr;
    }
    /// Fixed for good: tag, resting size, solid block and top strip, no arrows.
    void expectFixed(Object& block) {
        EXPECT_EQ(block.tag, "sabit");
        EXPECT_FALSE(held(block));
        expectScale(block, kDuran);
        EXPECT_TRUE(solid(block));
        EXPECT_TRUE(solid(*block.child(0)));
        EXPECT_EQ(block.find("hareketliyönokları"), nullptr);
    }

    testsupport::LocalHttpServer server;
    std::string savedProbe;
    std::unique_ptr<TestEngine> t;
    Topkontrolleri* ctl = nullptr;
};

// ---- the template ---------------------------------------------------------------------------

TEST_F(Placement, DroppedBlockIsItsOwnMovableCopy) {
    collect(1);
    Object* block = tapIcon();
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->tag, "renkliblok");
    ASSERT_NE(block->getComponent<BoxCollider>(), nullptr);
    ASSERT_NE(block->child(0), nullptr);
    EXPECT_NE(block->child(0)->getComponent<BoxCollider>(), nullptr);
    EXPECT_EQ(block->child(0)->tag, "zemin");
    EXPECT_NE(block->getComponent<renkliblokekleme>(), nullptr);
    EXPECT_NE(block->getComponent<SpriteRenderer>(), nullptr);
    // The copy's component moves the copy, and its arrows are the copy's own.
    sürüklebırak& s = dragger(*block);
    EXPECT_EQ(s.sürüklenen.get(), block);
    ASSERT_TRUE(s.hareketliyönokları);
    EXPECT_TRUE(block->isAncestorOf(s.hareketliyönokları.get()));
    EXPECT_TRUE(solid(*block));
    EXPECT_TRUE(solid(*block->child(0)));
    EXPECT_TRUE(waiting(*block));
}

// ---- the block icon ---------------------------------------------------------------------------

TEST_F(Placement, IconTapSpendsOneBlockAndTidiesTheDisplay) {
    struct Case {
        int32_t count;
        int32_t after;
        const char* text;  // after the tap and one frame
        bool indicator;
        bool dropped;
    };
    const Case cases[] = {
        {3, 2, "+2", true, true},
        {2, 1, "", true, true},
        {1, 0, "", false, true},
        {0, 0, "+2", false, false},  // the indicator is hidden: the icon cannot be tapped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        ctl->blokeklemetexti->setText("+2");
        ctl->blokeklemegöstergesi->setActive(false);
        collect(c.count);
        // The view has climbed and the ball stands aside: the block still drops at x = 0, one
        // unit above the centre of the view.
        camera().setPosition({0.0f, 2.5f, -10.0f});
        Object* block = tapIcon();
        EXPECT_EQ(ctl->blokeklemesayısı, c.after);
        EXPECT_EQ(ctl->blokeklemetexti->text, c.text);
        EXPECT_EQ(ctl->blokeklemegöstergesi->activeSelf(), c.indicator);
        ASSERT_EQ(block != nullptr, c.dropped);
        if (block) {
            EXPECT_NEAR(block->position().x, 0.0f, kEps);
            EXPECT_NEAR(block->position().y, 3.5f, kEps);
            EXPECT_NEAR(block->position().z, 10.55f, kEps);
        }
    }
}

TEST_F(Placement, NoBlockIsSpentAtZeroOrBelow) {
    for (int32_t count : {0, -1}) {
        SCOPED_TRACE(count);
        ctl->blokeklemesayısı = count;
        ctl->blokeklemetexti->setText("kalan");
        ctl->Blokeklemeimajıtıkla();
        t->frames(1);
        EXPECT_EQ(ctl->blokeklemesayısı, count);
        EXPECT_EQ(ctl->blokeklemetexti->text, "kalan");
        EXPECT_TRUE(blocks().empty());
    }
}

TEST_F(Placement, ControllerDragPutsItsObjectUnderThePointer) {
    // Not bound on the game scene, where the controller's object is the ball.
    Object& ball = find("top");
    t->engine.input().pointerDown(Input::kMouse, screenOf({1.5f, 2.0f}));
    ctl->sürüklemedrag();
    expectAt(ball, 1.5f, 2.0f);
    EXPECT_NEAR(ball.position().z, 0.0f, kEps);  // the camera's depth (-10), ten units deeper
    t->engine.input().pointerUp(Input::kMouse, screenOf({1.5f, 2.0f}));
}

// ---- drag and drop --------------------------------------------------------------------------

TEST_F(Placement, DragKeepsThePressedPointUnderThePointer) {
    collect(1);
    Object* b = tapIcon();
    ASSERT_NE(b, nullptr);
    Object& block = *b;

    down({0.4f, 1.05f});
    EXPECT_TRUE(held(block));
    expectScale(block, kTutulan);
    expectAt(block, 0.0f, 1.0f);  // picked up where it stood, not centred on the pointer

    move({2.4f, 4.05f});
    expectAt(block, 2.0f, 4.0f);
    EXPECT_NEAR(block.position().z, 10.55f, kEps);
    move({-1.6f, -2.95f});
    expectAt(block, -2.0f, -3.0f);

    up({-1.6f, -2.95f});
    expectAt(block, -2.0f, -3.0f);
    expectFixed(block);
}

TEST_F(Placement, HeldBlockPassesThroughSolidThingsAndIsSolidWhereLetGo) {
    collect(1);
    Object& block = *tapIcon();
    Object& ball = find("top");
    const Vec3 ballAt = ball.position();

    down({0.0f, 1.0f});
    // Still solid in the frame of the pick-up.
    EXPECT_TRUE(solid(block));
    EXPECT_TRUE(solid(*block.child(0)));
    // Through the ledge, then onto the resting ball, which it does not push.
    move({2.5f, 3.0f});
    EXPECT_TRUE(sensor(block));
    EXPECT_TRUE(sensor(*block.child(0)));
    move({-3.0f, -6.16f});
    t->frames(30);
    EXPECT_NEAR(ball.position().x, ballAt.x, 0.01f);
    EXPECT_NEAR(ball.position().y, ballAt.y, 0.01f);

    // Let go over the ledge: solid there, overlapping or not.
    move({2.5f, 3.0f});
    up({2.5f, 3.0f});
    expectAt(block, 2.5f, 3.0f);
    expectFixed(block);
}

TEST_F(Placement, FixedBlockNeverMovesAgain) {
    collect(1);
    Object& block = *tapIcon();
    dragAndDrop({0.0f, 1.0f}, {1.0f, 2.0f});
    expectFixed(block);

    dragAndDrop({1.0f, 2.0f}, {-2.0f, -1.0f});
    expectAt(block, 1.0f, 2.0f);
    expectFixed(block);
}

TEST_F(Placement, BallLandsOnAFixedBlockAndMayJumpFromIt) {
    collect(1);
    Object& block = *tapIcon();
    dragAndDrop({0.0f, 1.0f}, {-3.0f, -2.0f});
    expectFixed(block);
    Object& ball = find("top");
    drop(ball, {-3.0f, -0.5f});
    t->frames(90);
    // Resting on the block's top (half its height at the resting size, plus the ball's radius).
    const float top = -2.0f + 0.5f * stages::kRenkliBlokYüksekliği * kDuran.y;
    EXPECT_NEAR(ball.position().y, top + 0.34f, 0.03f);
    EXPECT_TRUE(ctl->zıpla);
}

TEST_F(Placement, TwoWaitingBlocksAreEachMovedAndFixedOnTheirOwn) {
    // Either block dragged first, right across the other, which stays where it waits.
    for (bool lowerFirst : {true, false}) {
        SCOPED_TRACE(lowerFirst ? "lower block first" : "upper block first");
        for (Object* b : blocks()) scene().destroy(*b);
        camera().setPosition({0.0f, 0.0f, -10.0f});
        collect(2);
        Object& lower = *tapIcon();  // at (0, 1)
        camera().setPosition({0.0f, 3.0f, -10.0f});
        Object& upper = *tapIcon();  // at (0, 4)
        camera().setPosition({0.0f, 0.0f, -10.0f});
        Object& first = lowerFirst ? lower : upper;
        Object& second = lowerFirst ? upper : lower;
        const Vec2 firstAt = lowerFirst ? Vec2{0.0f, 1.0f} : Vec2{0.0f, 4.0f};
        const Vec2 secondAt = lowerFirst ? Vec2{0.0f, 4.0f} : Vec2{0.0f, 1.0f};
        // Its steps pass over the other block on the way.
        const Vec2 to = {0.0f, secondAt.y + (secondAt.y - firstAt.y)};
        dragAndDrop(firstAt, to);
        expectAt(first, to.x, to.y);
        expectFixed(first);
        expectAt(second, secondAt.x, secondAt.y);
        EXPECT_TRUE(waiting(second));
        expectScale(second, kDuran);

        dragAndDrop({secondAt.x + 0.3f, secondAt.y}, {-2.0f, secondAt.y + 0.5f});
        expectAt(second, -2.3f, secondAt.y + 0.5f);
        expectFixed(second);
        expectAt(first, to.x, to.y);
    }
}

TEST_F(Placement, APressOnBlocksDroppedOnTopOfEachOtherTakesOne) {
    collect(3);
    tapIcon();
    tapIcon();
    std::vector<Object*> stack = blocks();
    ASSERT_EQ(stack.size(), 2u);

    down({0.0f, 1.0f});
    EXPECT_NE(held(*stack[0]), held(*stack[1]));
    move({-2.0f, 1.0f});
    up({-2.0f, 1.0f});
    Object& moved = *(stack[0]->tag == "sabit" ? stack[0] : stack[1]);
    Object& left = *(&moved == stack[0] ? stack[1] : stack[0]);
    expectAt(moved, -2.0f, 1.0f);
    expectFixed(moved);
    expectAt(left, 0.0f, 1.0f);
    EXPECT_TRUE(waiting(left));

    dragAndDrop({0.0f, 1.0f}, {2.0f, 1.0f});
    expectAt(left, 2.0f, 1.0f);
    expectFixed(left);
}

TEST_F(Placement, ABlockDroppedOverTheColumnCanStillBeTaken) {
    // Pressed where the block and a column block overlap, on either side. Both are under the
    // pointer, reported in no set order; re-making the column block's collider after the drop
    // reverses the order they come in.
    const struct {
        const char* column;
        float cameraY;
        Vec2 press;
        bool remake;
    } cases[] = {
        {"sütunbloğu", 5.0f, {0.4f, 6.0f}, false},
        {"sütunbloğu2", 8.0f, {-0.4f, 9.0f}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.column);
        collect(1);
        camera().setPosition({0.0f, c.cameraY, -10.0f});
        Object& block = *tapIcon();
        Object& column = find(c.column);
        const Vec3 columnAt = column.position();
        if (c.remake) column.getComponent<BoxCollider>()->rebuild();
        dragAndDrop(c.press, {c.press.x - 2.0f, c.press.y - 2.0f});
        expectAt(block, -2.0f, c.cameraY - 1.0f);
        expectFixed(block);
        expectAt(column, columnAt.x, columnAt.y);
        EXPECT_EQ(column.tag, "zemin");
        expectScale(column, {1.0f, 1.0f});
    }
}

TEST_F(Placement, APressOnAnythingElseChangesNothing) {
    // The ball, a spike, a solid ledge and empty space: nothing is picked up, retagged,
    // resized or made solid, and the waiting block keeps its arrows.
    const struct {
        const char* target;
        Vec2 at;
    } cases[] = {
        {"top", {-3.0f, -6.16f}},
        {"diken", {3.0f, -6.3f}},
        {"çıkıntı", {2.5f, 3.0f}},
        {nullptr, {-2.5f, 5.0f}},
    };
    collect(1);
    Object& block = *tapIcon();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target ? c.target : "empty space");
        Object* target = c.target ? &find(c.target) : nullptr;
        const std::string tag = target ? target->tag : "";
        const Vec3 at = target ? target->position() : Vec3{};
        dragAndDrop(c.at, {c.at.x + 1.0f, c.at.y + 1.0f});
        if (target) {
            EXPECT_EQ(target->tag, tag);
            expectScale(*target, {1.0f, 1.0f});
            EXPECT_NEAR(target->position().x, at.x, 0.01f);
            EXPECT_NEAR(target->position().y, at.y, 0.01f);
        }
        EXPECT_TRUE(waiting(block));
        expectAt(block, 0.0f, 1.0f);
        expectScale(block, kDuran);
    }
    // A spike that was pressed still costs a life.
    drop(find("top"), {3.0f, -5.5f});
    t->frames(30);
    EXPECT_LT(ctl->başlangıçhakkı, 3);
    // And the block is still there to be placed.
    dragAndDrop({0.0f, 1.0f}, {-1.0f, 2.0f});
    expectAt(block, -1.0f, 2.0f);
    expectFixed(block);
}

TEST_F(Placement, PressBesideTheBlockPicksItUpWhenItSlidesOnto) {
    collect(1);
    Object& block = *tapIcon();
    // Left of the block and above the origin: the look beyond the pointer goes up and to the
    // left, away from the block.
    down({-2.5f, 1.0f});
    EXPECT_FALSE(held(block));
    move({-1.5f, 1.0f});
    EXPECT_FALSE(held(block));
    expectScale(block, kDuran);
    move({-0.5f, 1.0f});
    EXPECT_TRUE(held(block));
    expectAt(block, 0.0f, 1.0f);
    move({-0.5f, 3.0f});
    expectAt(block, 0.0f, 3.0f);
    up({-0.5f, 3.0f});
    expectFixed(block);
}

TEST_F(Placement, APointerAtTheWorldOriginIsSafe) {
    collect(1);
    // Nothing there: the query looks at the point alone and finds nothing.
    down({0.0f, 0.0f});
    up({0.0f, 0.0f});
    // A block dropped over the origin is picked up there.
    camera().setPosition({0.0f, -1.0f, -10.0f});
    Object& block = *tapIcon();
    expectAt(block, 0.0f, 0.0f);
    down({0.0f, 0.0f});
    EXPECT_TRUE(held(block));
    move({1.0f, 0.5f});
    up({1.0f, 0.5f});
    expectAt(block, 1.0f, 0.5f);
    expectFixed(block);
}

TEST_F(Placement, AFingerDragsLikeTheMouse) {
    collect(1);
    Object& block = *tapIcon();
    dragAndDrop({0.2f, 1.0f}, {1.2f, -1.0f}, 3);
    expectAt(block, 1.0f, -1.0f);
    expectFixed(block);
}

}  // namespace
