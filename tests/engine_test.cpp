// The engine semantics the game relies on: frame order, deferred loads and destruction, template
// copies, contacts after the step, the time scale, and the pointer model.

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/world/components.h"
#include "platform/world/engine.h"
#include "platform/world/widgets.h"
#include "support/test_engine.h"

using namespace eng;
using testsupport::TestEngine;

namespace {

// Runs a small engine inside the test process through TestEngine and checks its behaviour, mostly
// against an ordered log of component callbacks. Recorder appends "object:moment" strings through
// this pointer, which the fixture aims at its own vector in SetUp and resets in TearDown. A
// typical test opens a scene from a builder lambda, advances frames, clears the log to drop what
// the setup produced, and then counts exact strings. Touches extends the fixture with one shared
// resting position for the contact and trigger tests.
std::vector<std::string>* gCalls = nullptr;

/// Records every moment it gets, with its object's name.
struct Recorder : ComponentOf<Recorder> {
    // The name is read at the moment of the call, so a renamed object logs under its new name from
    // then on. With gCalls null the call is dropped, which covers callbacks that run after
    // TearDown, while the fixture's engine is being destroyed.
    void note(const std::string& what) {
        if (gCalls) gCalls->push_back(object().name + ":" + what);
    }
    void creation() override { note("creation"); }
    void startUp() override { note("start"); }
    void frameUpdate() override { note("update"); }
    void physicsStep() override { note("step"); }
    // A contact entry has three parts, such as "ball:contactStart:floor". A contact whose other
    // object is null ends in "?" instead of being dereferenced.
    void contactStart(const Contact& c) override { note("contactStart:" + (c.other ? c.other->name : "?")); }
    void contactEnd(const Contact& c) override { note("contactEnd:" + (c.other ? c.other->name : "?")); }
    // The name logged last belongs to the object that owns the collider passed in, so
    // "ball:trigger:coin" reads as the ball having entered the coin.
    void triggerEntry(Collider& c) override { note("trigger:" + c.object().name); }
};

/// Holds references into its own tree.
struct Holder : ComponentOf<Holder> {
    // The four references cover the cases a copy has to tell apart: the root itself, a child, a
    // component on a child, and an object outside the tree.
    ObjectRef self;
    ObjectRef marker;
    Ref<SpriteRenderer> picture;
    ObjectRef outside;
};

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override { gCalls = &calls; }
    void TearDown() override { gCalls = nullptr; }
    // Declared before the engine, so it is destroyed after it and the log outlives the components
    // that write to it.
    std::vector<std::string> calls;
    TestEngine t;

    // The ball has radius 0.5 and the floor's top lies at -0.5, so a ball at y = 0 just rests on
    // the floor. One placed at y = 0.2 has 0.2 to fall.
    Object& ball(Scene& s, Vec3 at) {
        Object& b = s.create("ball");
        b.setLocalPosition(at);
        b.add<RigidBody>();
        b.add<CircleCollider>().radius = 0.5f;
        b.add<Recorder>();
        return b;
    }
    // The box is 1 high and centred on y = -1, so it spans -1.5 to -0.5, and it reaches from x =
    // -5 to 5. Several tests pick their positions from these edges.
    Object& floor(Scene& s, const std::string& name = "floor") {
        Object& f = s.create(name);
        f.setLocalPosition({0, -1, 0});
        f.add<BoxCollider>().size = {10, 1};
        return f;
    }
    // Compares whole strings, so a contact has to be asked for with its other object:
    // "ball:contactStart" alone matches nothing.
    int count(const std::string& call) { return int(std::count(calls.begin(), calls.end(), call)); }
};

// Two objects give 2 creations and 2 starts, then 2 steps and 2 updates in each of the two frames,
// 12 entries in all. Comparing the whole list also pins the order between objects: both take their
// step before either gets its update.
TEST_F(EngineTest, MomentsRunInOrderCreationBeforeStartBeforeFirstUpdate) {
    t.open("s", 0, [](Scene& s) {
        s.create("a").add<Recorder>();
        s.create("b").add<Recorder>();
    });
    t.frames(2);
    std::vector<std::string> want = {"a:creation", "b:creation", "a:start", "b:start", "a:step",   "b:step",
                                     "a:update",   "b:update",   "a:step",  "b:step",  "a:update", "b:update"};
    EXPECT_EQ(calls, want);
}

TEST_F(EngineTest, SceneLoadTakesEffectAtEndOfFrameAndRestOfHandlerRunsInOldScene) {
    std::string sceneSeenAfterRequest;
    // The second scene is only registered here, under build index 1. Its builder must not run
    // until the load takes effect, which the count of n's creation checks further down.
    t.engine.registerScene({"second", 1, [](Scene& s) { s.create("n").add<Recorder>(); }});
    t.open("first", 0, [&](Scene& s) {
        auto& o = s.create("o");
        o.add<Recorder>();
    });
    t.engine.loadScene("second");
    sceneSeenAfterRequest = t.engine.activeSceneName();
    EXPECT_EQ(sceneSeenAfterRequest, "first");
    // Drops what opening the first scene recorded, so the counts below belong to the one frame in
    // which the switch happens.
    calls.clear();
    t.frames(1);
    EXPECT_EQ(t.engine.activeSceneName(), "second");
    EXPECT_EQ(t.engine.activeBuildIndex(), 1);
    // The old scene's components still ran this frame; the new one only got its creation.
    EXPECT_EQ(count("o:update"), 1);
    EXPECT_EQ(count("n:creation"), 1);
    EXPECT_EQ(count("n:update"), 0);
    // Loads by build index this time. 0 is the index "first" was opened with, so one more frame
    // has to bring that scene back.
    t.engine.loadScene(0);
    t.frames(1);
    EXPECT_EQ(t.engine.activeSceneName(), "first");
}

TEST_F(EngineTest, DestructionIsDeferredButHandlesAndCallsStopAtOnce) {
    ObjectRef ref;
    t.open("s", 0, [&](Scene& s) {
        ref = &s.create("victim");
        ref->add<Recorder>();
    });
    t.frames(1);
    // Taken while the victim is still alive and compared after the next frame, by which time
    // exactly one object must have left the scene.
    size_t before = t.scene().objectCount();
    t.scene().destroy(*ref);
    EXPECT_FALSE(ref);  // gone for every handle at once
    calls.clear();
    t.frames(1);
    EXPECT_EQ(count("victim:update"), 0);
    EXPECT_EQ(t.scene().objectCount(), before - 1);
}

// Children are addressed by index in the order they were made: child 0 is the marker and child 1
// the spike. Creating them in another order would make the checks below look at the wrong object.
TEST_F(EngineTest, TemplateCopyTakesChildStateAndRemapsInternalReferences) {
    Object* tmpl = nullptr;
    Object* outsider = nullptr;
    t.open("s", 0, [&](Scene& s) {
        outsider = &s.create("outsider");
        tmpl = &s.createTemplate("block");
        tmpl->tag = "zemin";
        Object& marker = s.create("marker", tmpl);
        Object& spike = s.create("spike", tmpl);
        spike.setActive(false);
        spike.tag = "diken";
        spike.add<BoxCollider>();
        auto& pic = marker.add<SpriteRenderer>();
        auto& h = tmpl->add<Holder>();
        h.self = tmpl;
        h.marker = &marker;
        h.picture = &pic;
        h.outside = outsider;
        tmpl->add<Recorder>();
    });
    t.frames(1);
    EXPECT_EQ(count("block:creation"), 0);  // templates are out of play
    // The template's child is switched between the two copies, so a and b differ only in the
    // spike's activation. That shows a copy takes the state as it is at the moment of the call,
    // not as it was when the template was built.
    tmpl->child(1)->setActive(true);        // switched on just before the copy
    Object& a = t.scene().copy(*tmpl, {1.5f, 20.0f, 10.55f});
    tmpl->child(1)->setActive(false);
    Object& b = t.scene().copy(*tmpl, {-1.0f, 21.0f, 10.55f});
    // No frame has run since the copies were made, so creation must have been called within copy
    // itself, once for each of the two.
    EXPECT_EQ(count("block:creation"), 2);
    EXPECT_TRUE(a.child(1)->activeSelf());
    EXPECT_FALSE(b.child(1)->activeSelf());
    EXPECT_EQ(a.tag, "zemin");
    EXPECT_EQ(a.position().x, 1.5f);
    // The spike was given no position of its own, so it stands where its root stands, at the
    // height of 20 passed to copy.
    EXPECT_EQ(a.child(1)->position().y, 20.0f);
    auto* h = a.getComponent<Holder>();
    // References to the template's root, child and child component must now point at their
    // counterparts in the copy. If they still led to the template, a copied block would act on the
    // original.
    EXPECT_EQ(h->self.get(), &a);
    EXPECT_EQ(h->marker.get(), a.child(0));
    EXPECT_EQ(h->picture->objectPtr(), a.child(0));
    EXPECT_EQ(h->outside.get(), outsider);  // references out of the tree stay
    // The active copied spike has a collider in the world; the inactive one has none.
    EXPECT_EQ(t.scene().physics().overlapPoint({1.5f, 20.0f}).size(), 1u);
    EXPECT_TRUE(t.scene().physics().overlapPoint({-1.0f, 21.0f}).empty());
}

TEST_F(EngineTest, ContactsAreDeliveredAfterTheStepWithTheOtherObject) {
    t.open("s", 0, [&](Scene& s) {
        floor(s);
        // The gap to the floor is 0.2, so the ball is not touching when the scene opens and the
        // contact has to come from a later step. It is counted once, although the ball goes on
        // resting there for the remaining frames.
        ball(s, {0, 0.2f, 0});
    });
    t.frames(30);
    EXPECT_EQ(count("ball:contactStart:floor"), 1);
    // The start came after a step, never inside it: the recorded order has a step before it.
    auto it = std::find(calls.begin(), calls.end(), "ball:contactStart:floor");
    // Stops here when the contact was never recorded, since the line below would otherwise compare
    // the log's last entry.
    ASSERT_NE(it, calls.end());
    EXPECT_EQ(*(it - 1), "ball:step");
}

TEST_F(EngineTest, TriggerEntryNamesTheTriggerAndDestroyingInHandlerIsSafe) {
    // The handler destroys the object whose collider it was just handed. Recorder sits on the same
    // ball and must still get its own entry for the coin, so the destruction may not cut short the
    // delivery to the other component.
    struct Eater : ComponentOf<Eater> {
        int eaten = 0;
        void triggerEntry(Collider& c) override {
            ++eaten;
            scene().destroy(c.object());
        }
    };
    Eater* eater = nullptr;
    t.open("s", 0, [&](Scene& s) {
        floor(s);
        Object& coin = s.create("coin");
        coin.setLocalPosition({0, 0.0f, 0});
        coin.add<BoxCollider>().isTrigger = true;
        Object& b = ball(s, {0, 2.0f, 0});
        eater = &b.add<Eater>();
    });
    // Long enough for the ball to fall from y = 2 through the coin at 0. The coin is eaten on the
    // first entry, so the count stays at 1.
    t.frames(60);
    EXPECT_EQ(eater->eaten, 1);
    EXPECT_EQ(count("ball:trigger:coin"), 1);
    EXPECT_EQ(t.scene().find("coin"), nullptr);
}

TEST_F(EngineTest, TimeScaleZeroRunsNoPhysicsStepsButFramesGoOn) {
    Object* b = nullptr;
    t.open("s", 0, [&](Scene& s) { b = &ball(s, {0, 5, 0}); });
    t.frames(5);
    // Steps and height are noted before the clock stops and compared exactly afterwards: with a
    // time scale of 0 not a single step may run, while the 30 frames still bring 30 updates.
    size_t steps = t.scene().physics().stepCount();
    float y = b->position().y;
    t.engine.setTimeScale(0.0f);
    calls.clear();
    t.frames(30);
    EXPECT_EQ(t.scene().physics().stepCount(), steps);
    EXPECT_EQ(b->position().y, y);
    EXPECT_EQ(count("ball:update"), 30);
    EXPECT_EQ(count("ball:step"), 0);
    t.engine.setTimeScale(1.0f);
    // One frame at normal speed gives exactly one step. The 30 frames spent at scale 0 must not
    // have saved up time that is now caught up.
    t.frames(1);
    EXPECT_EQ(t.scene().physics().stepCount(), steps + 1);
}

TEST_F(EngineTest, HeldButtonIsReleasedByItsOwnFingerWhileAnotherTaps) {
    std::vector<std::string> log;
    t.open("s", 0, [&](Scene& s) {
        auto& left = s.createWidget("Solagit", {0, 800, 150, 150});
        auto& lb = left.add<Button>();
        lb.onPress = [&] { log.push_back("left down"); };
        lb.onRelease = [&] { log.push_back("left up"); };
        auto& jump = s.createWidget("Zıplaa", {390, 800, 150, 150});
        auto& jb = jump.add<Button>();
        jb.onPress = [&] { log.push_back("jump"); };
        jb.onRelease = [&] { log.push_back("jump up"); };
    });
    Input& in = t.engine.input();
    // Rectangles are x, y, width and height, so both points are button centres: 0 + 75 and 390 +
    // 75 across, 800 + 75 down. The ids tell the fingers apart, and lifting finger 2 may release
    // only the button finger 2 pressed.
    in.pointerDown(1, {75, 875});
    in.pointerDown(2, {465, 875});
    in.pointerUp(2, {465, 875});
    EXPECT_TRUE(t.button("Solagit")->held());
    in.pointerMove(1, {300, 500});  // slides off the button: still held
    in.pointerUp(1, {300, 500});    // released wherever it is
    std::vector<std::string> want = {"left down", "jump", "jump up", "left up"};
    EXPECT_EQ(log, want);
    EXPECT_FALSE(t.button("Solagit")->held());
}

TEST_F(EngineTest, NonInteractableOrHiddenButtonsTakeNoPress) {
    int presses = 0;
    t.open("s", 0, [&](Scene& s) {
        auto& panel = s.createWidget("panel", {0, 0, 540, 960});
        auto& b = s.createWidget("b", {100, 100, 100, 100}, &panel);
        b.add<Button>().onClick = [&] { ++presses; };
    });
    t.click("b");
    EXPECT_EQ(presses, 1);
    t.button("b")->setInteractable(false);
    t.click("b");
    t.button("b")->setInteractable(true);
    t.scene().find("panel")->setActive(false);
    // The point is the centre of b, 100 + 100 / 2 on each axis. The button is interactable again
    // and was never switched off itself, so only its inactive parent can keep the press away.
    t.engine.input().pointerDown(3, {150, 150});
    t.engine.input().pointerUp(3, {150, 150});
    EXPECT_EQ(presses, 1);
}

// Pointers find buttons through the scene's index of widgets: it must follow widgets made,
// copied and destroyed while the scene runs, and read activation and rectangles as they are now.
TEST_F(EngineTest, PointersFindButtonsAsWidgetsComeGoAndMove) {
    t.open("s", 0, [&](Scene& s) {
        // These plain objects share the scene with the widgets but must not enter the widget
        // index, which the count of roots at the end confirms.
        for (int i = 0; i < 50; ++i) s.create("block" + std::to_string(i));  // the world: never a button
        s.createWidget("first", {0, 0, 100, 100}).add<Button>();
    });
    Scene& s = t.scene();
    Input& in = t.engine.input();
    // Gives "-" when no button lies under the point, so hits and misses can be compared in the
    // same way in the table.
    auto at = [&](Vec2 p) -> std::string {
        Button* b = in.buttonAt(p);
        return b ? b->object().name : "-";
    };
    Object& late = s.createWidget("late", {200, 200, 100, 100});
    late.add<Button>();
    Object& copied = s.copy(late, {});
    // The copy gets its own name and rectangle, so that a hit on it can be told from a hit on the
    // object it was made from.
    copied.name = "copied";
    copied.setRect({200, 400, 100, 100});
    struct Step {
        const char* what;
        std::function<void()> act;
        Vec2 point;
        const char* want;
    };
    // The rows run in order on one scene and build on each other: "late" is found at (350, 650)
    // only because an earlier row moved it there. No frame runs between most of them, so a lookup
    // has to see a new rectangle or activation at once.
    const Step steps[] = {
        {"made before the start", [] {}, {50, 50}, "first"},
        {"made while running", [] {}, {250, 250}, "late"},
        {"copied while running", [] {}, {250, 450}, "copied"},
        {"moved away",
         [&] {
             late.setRect({300, 600, 100, 100});
         },
         {250, 250},
         "-"},
        {"found where it went", [] {}, {350, 650}, "late"},
        {"switched off", [&] { late.setActive(false); }, {350, 650}, "-"},
        {"switched on", [&] { late.setActive(true); }, {350, 650}, "late"},
        {"destroyed",
         [&] {
             s.destroy(copied);
             // Destruction is completed by the frame, so one is run before looking for the
             // destroyed button.
             t.frames(1);
         },
         {250, 450},
         "-"},
        {"the others stay", [] {}, {50, 50}, "first"},
    };
    for (const Step& step : steps) {
        step.act();
        EXPECT_EQ(at(step.point), step.want) << step.what;
    }
    // Only "first" and "late" are left: the copy was destroyed, and the 50 blocks were never
    // widgets.
    EXPECT_EQ(s.widgetRoots().size(), 2u);
}

TEST_F(EngineTest, KeysPressTheirButtonUnlessAPanelShieldsIt) {
    int pauses = 0;
    t.open("s", 0, [&](Scene& s) {
        auto& b = s.createWidget("pause", {450, 10, 80, 80});
        b.add<Button>().onClick = [&] { ++pauses; };
        // Covers the whole 540 by 960 area, the pause button included, and has an image but no
        // button. It starts switched off, so the first key press reaches the button and the second
        // one, after it is switched on, does not.
        auto& cover = s.createWidget("result", {0, 0, 540, 960});
        cover.add<Image>();
        cover.setActive(false);
        s.engine().bindKey({"escape", "pause", false});
    });
    t.engine.input().keyEvent("escape", true);
    t.engine.input().keyEvent("escape", false);
    EXPECT_EQ(pauses, 1);
    t.scene().find("result")->setActive(true);
    t.engine.input().keyEvent("escape", true);
    t.engine.input().keyEvent("escape", false);
    EXPECT_EQ(pauses, 1);
}

// At 60, 90, 120 or 144 Hz a display shows a frame between fixed steps: a body is drawn between
// its last two steps by the time left over, so it moves on every frame by what that frame's time
// is worth, neither standing still nor jumping a step, while the object keeps the step's place.
TEST_F(EngineTest, BodiesAreDrawnBetweenTheirLastTwoStepsOnEveryFrame) {
    t.open("s", 0, [&](Scene& s) {
        // Without gravity the speed stays constant, so the distance expected in a frame is simply
        // speed times frame time.
        s.physics().setGravity({0, 0});
        Object& b = s.create("ball");
        b.add<RigidBody>();
        b.add<CircleCollider>().radius = 0.5f;
    });
    t.engine.setHeadless(false);  // frames take the times given
    t.frames(1);
    Object& ball = *t.scene().find("ball");
    auto* body = ball.getComponent<RigidBody>();
    constexpr float kSpeed = 6.0f;
    body->setVelocity({kSpeed, 0.0f});
    // Runs one frame at the new speed before measuring, so the baseline is taken from a body
    // already in motion.
    t.engine.frame(1.0f / 60.0f);
    const float step = t.engine.fixedDeltaTime();
    // The mix runs from 1/240 s to 1/30 s. At speed 6 a frame of 1/144 s is worth about 0.042
    // units and one of 1/30 s is worth 0.2, so a body that stood still or jumped a step would miss
    // by far more than the tolerance of 0.002.
    const float frameTimes[] = {1 / 144.0f, 1 / 90.0f,  1 / 120.0f, 1 / 60.0f,  1 / 144.0f, 1 / 75.0f,
                                1 / 30.0f,  1 / 144.0f, 1 / 50.0f,  1 / 240.0f, 1 / 90.0f};
    float drawn = body->drawnPosition(t.engine.stepRemainder()).x;
    const float firstDrawn = drawn, start = ball.position().x;
    float elapsed = 0.0f;
    // 220 frames are 20 passes through the 11 frame times, enough for the remainder left after the
    // steps to take many different values.
    for (int i = 0; i < 220; ++i) {
        const float dt = frameTimes[size_t(i) % std::size(frameTimes)];
        t.engine.frame(dt);
        elapsed += dt;
        const float now = body->drawnPosition(t.engine.stepRemainder()).x;
        EXPECT_NEAR(now - drawn, kSpeed * dt, 2e-3f) << "frame " << i << " of " << dt * 1000.0f << " ms";
        drawn = now;
        // The object stands where a whole number of steps took it.
        const float steps = (ball.position().x - start) / (kSpeed * step);
        EXPECT_NEAR(steps, std::round(steps), 1e-2f) << "frame " << i;
    }
    // Drawn, it went the whole way the frames' time is worth.
    EXPECT_NEAR(drawn - firstDrawn, kSpeed * elapsed, 0.02f);

    // Put somewhere by hand, a body is drawn there at once.
    ball.setPosition({-3.0f, 2.0f, 0.0f});
    // Asking for the halfway point would show a mix of old and new place if the position before
    // the move were still blended in. Getting the new place exactly means both ends of the blend
    // were reset.
    EXPECT_FLOAT_EQ(body->drawnPosition(0.5f).x, -3.0f);
    EXPECT_FLOAT_EQ(body->drawnPosition(0.5f).y, 2.0f);
}

TEST_F(EngineTest, RayCastReportsColliderUnderStartAndSkipsZeroLengthRay) {
    t.open("s", 0, [&](Scene& s) {
        floor(s, "under");
        Object& far = s.create("far");
        far.setLocalPosition({0, -0.4f, 0});  // overlapping the top of "under"
        far.add<BoxCollider>().size = {0.2f, 0.2f};
        Object& ignored = s.create("ignored");
        // Stands exactly where "under" stands, so only its ignoreRaycast flag can keep it out of
        // the hits.
        ignored.setLocalPosition({0, -1, 0});
        auto& c = ignored.add<BoxCollider>();
        c.ignoreRaycast = true;
    });
    // The ray starts at the centre of "under", inside the box, which is why that box must come
    // first with a distance of 0.
    auto hits = t.scene().physics().rayCastAll({0, -1}, {0, -1}, 1.0f);
    ASSERT_FALSE(hits.empty());
    EXPECT_EQ(hits[0].object->name, "under");
    EXPECT_EQ(hits[0].distance, 0.0f);
    for (const auto& h : hits) EXPECT_NE(h.object->name, "ignored");
    // A ray from the world origin has no direction: only the point is tested, no assertion.
    auto atOrigin = t.scene().physics().rayCastAll({0, 0}, {0, 0}, 1.0f);
    // "under" ends at y = -0.5 and "far" spans about -0.5 to -0.3, so no collider covers the
    // origin and the point test finds nothing.
    EXPECT_TRUE(atOrigin.empty());
}

TEST_F(EngineTest, DisabledBodyStopsAndKeepsVelocityOnReenable) {
    Object* b = nullptr;
    t.open("s", 0, [&](Scene& s) { b = &ball(s, {0, 5, 0}); });
    t.frames(10);
    auto* rb = b->getComponent<RigidBody>();
    // Velocity is noted while the ball is falling. After switching back on it is compared before
    // any further step, so gravity has had no chance to change it, and the next frame must carry
    // on the fall.
    Vec2 v = rb->velocity();
    rb->setSimulated(false);
    float y = b->position().y;
    t.frames(10);
    EXPECT_EQ(b->position().y, y);
    rb->setSimulated(true);
    EXPECT_FLOAT_EQ(rb->velocity().y, v.y);
    t.frames(1);
    EXPECT_LT(b->position().y, y);
}

// A circle of radius 0.34 has an area of about 0.36, so a mass taken from the shape would hardly
// be 0.06 by chance. Mass and radius are assigned after add has returned, and the body must
// reflect both whichever component was added first.
TEST_F(EngineTest, BodyWeighsItsMassWhicheverPartCameFirst) {
    Object* a = nullptr;
    Object* b = nullptr;
    t.open("s", 0, [&](Scene& s) {
        a = &s.create("bodyFirst");
        a->add<RigidBody>().mass = 0.06f;
        a->add<CircleCollider>().radius = 0.34f;
        b = &s.create("colliderFirst");
        b->setLocalPosition({3, 0, 0});
        b->add<CircleCollider>().radius = 0.34f;
        b->add<RigidBody>().mass = 0.06f;
    });
    EXPECT_NEAR(a->getComponent<RigidBody>()->body()->GetMass(), 0.06f, 1e-6f);
    EXPECT_NEAR(b->getComponent<RigidBody>()->body()->GetMass(), 0.06f, 1e-6f);
}

TEST_F(EngineTest, RestingBodyMovedByHandWakesAndFallsFromThere) {
    Object* b = nullptr;
    t.open("s", 0, [&](Scene& s) {
        floor(s);
        b = &ball(s, {0, 0.0f, 0});
    });
    t.frames(240);  // settled and asleep on the floor
    // The test is about waking, so it stops here if the body has not fallen asleep; a body still
    // awake would fall in any case and prove nothing.
    ASSERT_FALSE(b->getComponent<RigidBody>()->body()->IsAwake());
    b->setPosition({1.0f, 3.0f, 0.0f});
    t.frames(20);
    EXPECT_LT(b->position().y, 2.9f);
    EXPECT_NEAR(b->position().x, 1.0f, 0.05f);
}

TEST_F(EngineTest, RandomIsSeededAndRangesHoldTheirBounds) {
    Random a(42), b(42);
    bool sawLow = false;
    for (int i = 0; i < 2000; ++i) {
        int r = a.range(0, 3);
        EXPECT_EQ(r, b.range(0, 3));
        EXPECT_GE(r, 0);
        EXPECT_LT(r, 3);
        float f = a.range(-2.2f, -1.5f);
        // The result is not needed, but the call keeps b in step with a. Without it the two
        // generators would drift apart and the integer comparison of the next round would fail.
        b.range(-2.2f, -1.5f);
        EXPECT_GE(f, -2.2f);
        EXPECT_LE(f, -1.5f);
        // Integers exclude the upper bound, so 0 to 3 gives 0, 1 or 2. This flag proves that the
        // lower bound can be drawn.
        sawLow = sawLow || r == 0;
    }
    EXPECT_TRUE(sawLow);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Touches across a body switched off and on, and colliders switched between solid and trigger.

namespace {

class Touches : public EngineTest {
protected:
    /// A ball resting on the floor, against a block beside it, inside a trigger.
    void build() {
        t.open("s", 0, [&](Scene& s) {
            floor(s);
            Object& side = s.create("side");
            // The block is 0.4 wide, so its left face lies at 0.7 - 0.2 = 0.5, exactly the ball's
            // radius away from the ball's centre.
            side.setLocalPosition({0.7f, 0.0f, 0});
            side.add<BoxCollider>().size = {0.4f, 0.6f};
            Object& zone = s.create("zone");
            zone.add<BoxCollider>().isTrigger = true;
            b = &ball(s, {0.0f, 0.0f, 0});
        });
        t.frames(60);
        ASSERT_EQ(count("ball:contactStart:floor"), 1);
        ASSERT_EQ(count("ball:contactStart:side"), 1);
        ASSERT_EQ(count("ball:trigger:zone"), 1);
        // Cleared after the first touches have been confirmed, so the tests see only what happens
        // after the ball has come to rest.
        calls.clear();
    }
    RigidBody& rb() { return *b->getComponent<RigidBody>(); }
    // Counts contact starts, contact ends and trigger entries of the ball by prefix, leaving out
    // its steps and updates. A test can then state that nothing beyond the expected touches was
    // reported.
    int touches() {
        int n = 0;
        for (const std::string& c : calls)
            if (c.rfind("ball:contact", 0) == 0 || c.rfind("ball:trigger", 0) == 0) ++n;
        return n;
    }
    Object* b = nullptr;
};

}  // namespace

TEST_F(Touches, ASwitchedOffBodyKeepsItsTouchesWhenSwitchedOnWhereItWas) {
    build();
    rb().setSimulated(false);
    t.frames(30);
    rb().setSimulated(true);
    t.frames(30);
    EXPECT_EQ(touches(), 0) << "the touches it had were ended or begun again";
    // A touch begun afresh afterwards counts as always.
    b->setPosition({-2.0f, 0.0f, 0.0f});
    // A few frames with the ball at x = -2, clear of the block, let a step see them apart. Only
    // then is the way back a new touch, with one end, one start and one fresh trigger entry.
    t.frames(5);
    b->setPosition({0.0f, 0.0f, 0.0f});
    t.frames(5);
    EXPECT_EQ(count("ball:contactEnd:side"), 1);
    EXPECT_EQ(count("ball:contactStart:side"), 1);
    EXPECT_EQ(count("ball:trigger:zone"), 1);
}

TEST_F(Touches, KeptTouchesThatNoLongerTouchEndAfterTheFirstStep) {
    build();
    rb().setSimulated(false);
    t.frames(5);
    b->setPosition({-3.0f, 3.0f, 0.0f});  // moved away while switched off
    rb().setSimulated(true);
    t.frames(1);
    EXPECT_EQ(count("ball:contactEnd:floor"), 1);
    EXPECT_EQ(count("ball:contactEnd:side"), 1);
    EXPECT_EQ(touches(), 2);  // a trigger has no end to report
    // Switched off and on again before a step: still kept, and still no start.
    calls.clear();
    // The ball falls from y = 3 back to the floor, which reaches to x = -5, and lands with one
    // start. The pair of switches that follows has no frame between them, so that start must
    // remain the only one.
    t.frames(60);
    ASSERT_EQ(count("ball:contactStart:floor"), 1);
    rb().setSimulated(false);
    rb().setSimulated(true);
    t.frames(10);
    EXPECT_EQ(count("ball:contactStart:floor"), 1);
    EXPECT_EQ(count("ball:contactEnd:floor"), 0);
}

TEST_F(Touches, AColliderTurnedSolidUnderTheBallStartsAContactAndTurnedTriggerEndsIt) {
    build();
    // The ball already overlaps the zone, so becoming solid has to start a contact without any new
    // approach. Turning back into a trigger ends that contact but reports no entry, because the
    // ball never left.
    auto* zone = t.scene().find("zone")->getComponent<BoxCollider>();
    zone->setTrigger(false);
    t.frames(1);
    EXPECT_EQ(count("ball:contactStart:zone"), 1);
    zone->setTrigger(true);
    t.frames(1);
    EXPECT_EQ(count("ball:contactEnd:zone"), 1);
    EXPECT_EQ(count("ball:trigger:zone"), 0);  // it was inside all along
    EXPECT_EQ(touches(), 2);
    // Far from the ball, a switch reports nothing.
    auto* side = t.scene().find("side")->getComponent<BoxCollider>();
    b->setPosition({-2.0f, 0.0f, 0.0f});
    t.frames(5);
    calls.clear();
    // Both switches happen before the next step, with the ball about 2 units away from the block,
    // so there is no touch to start or end.
    side->setTrigger(true);
    side->setTrigger(false);
    t.frames(2);
    EXPECT_EQ(touches(), 0);
}

// ---------------------------------------------------------------------------------------------
// An overlay that pauses the app.

TEST_F(EngineTest, BehindAnOverlayThatPausesTheAppTheGameStandsStill) {
    // One flag answers both questions, holding input and pausing the app, so clearing it closes
    // the overlay completely. The tick count shows that the overlay itself goes on running while
    // the game behind it does not.
    struct Cover : Overlay {
        bool on = true;
        int ticks = 0;
        bool holdsInput() const override { return on; }
        bool pausesApp() const override { return on; }
        void tick(float) override { ++ticks; }
        void draw(Canvas&) override {}
    } cover;
    Object* b = nullptr;
    t.open("s", 0, [&](Scene& s) { b = &ball(s, {0, 5, 0}); });
    t.frames(5);
    t.engine.addOverlay(&cover);
    int posted = 0;
    // Work posted to the main thread has to wait as long as the app is paused: the counter stays 0
    // through 30 frames and becomes 1 in the first frame after closing.
    t.engine.mainThread().post([&] { ++posted; });
    const size_t steps = t.scene().physics().stepCount();
    const float y = b->position().y;
    const uint64_t frame = t.engine.frameCount();
    calls.clear();
    t.frames(30);
    EXPECT_EQ(t.engine.frameCount(), frame + 30);
    EXPECT_EQ(cover.ticks, 30);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(t.scene().physics().stepCount(), steps);
    EXPECT_EQ(b->position().y, y);
    EXPECT_EQ(posted, 0);
    // Closed: the queue first, then the game goes on from where it stood.
    cover.on = false;
    t.frames(1);
    EXPECT_EQ(posted, 1);
    EXPECT_EQ(t.scene().physics().stepCount(), steps + 1);
    EXPECT_EQ(count("ball:update"), 1);
    // The engine was given the address of a local variable and outlives it, so the overlay is
    // taken off before the test returns.
    t.engine.removeOverlay(&cover);
}

// The lean state (`state FILE view`) a program that plays reads every frame: what the camera sees,
// the screen's widgets, and the tagged things around the view; the full dump lists everything.
TEST_F(EngineTest, TheLeanStateListsWhatIsInViewAndTaggedThingsNearIt) {
    const SpriteRef picture = makeSprite(SpriteLayer{});
    t.open("s", 0, [&](Scene& s) {
        Object& cam = s.create("kamera");
        cam.setLocalPosition({0.0f, 100.0f, -10.0f});
        cam.add<Camera>().halfHeight = 8.0f;  // the view: y 92 to 108, x -4.5 to 4.5
        struct Thing {
            const char* name;
            const char* tag;
            Vec3 at;
            bool drawn;
        } things[] = {
            {"inview", "", {1.0f, 101.0f, 0.0f}, false},
            {"inviewdrawn", "", {4.4f, 107.5f, 0.0f}, true},
            {"edgeoverlap", "", {4.8f, 100.0f, 0.0f}, true},  // its picture reaches into the view
            {"outside", "", {0.0f, 109.0f, 0.0f}, false},     // a star just above the view
            {"faraside", "", {0.0f, 300.0f, 0.0f}, true},
            {"blockabove", "zemin", {0.0f, 120.0f, 0.0f}, true},  // a view above
            {"coinbelow", "altın1dolar", {0.0f, 77.0f, 0.0f}, false},
            {"climbed", "zemin", {0.0f, 40.0f, 0.0f}, true},  // far below: counted, not listed
        };
        for (const Thing& k : things) {
            Object& o = s.create(k.name);
            o.tag = k.tag;
            o.setLocalPosition(k.at);
            if (k.drawn) o.add<SpriteRenderer>().sprite = picture;
        }
        s.createWidget("button", RectF{10.0f, 10.0f, 100.0f, 50.0f});
        s.createWidget("offscreen", RectF{600.0f, 10.0f, 100.0f, 50.0f});
        Object& hidden = s.create("hiddeninview");
        hidden.setLocalPosition({0.0f, 100.0f, 0.0f});
        hidden.setActive(false);
    });
    t.frames(1);
    auto names = [](const nlohmann::json& state) {
        std::set<std::string> out;
        for (const auto& o : state["objects"]) out.insert(o["name"].get<std::string>());
        return out;
    };
    const nlohmann::json lean = t.engine.state(Engine::StateObjects::InView);
    EXPECT_EQ(names(lean), (std::set<std::string>{"kamera", "inview", "inviewdrawn", "edgeoverlap", "blockabove",
                                                  "coinbelow", "button"}));
    EXPECT_EQ(lean["tags"]["zemin"], 2);  // the counts stay whole
    const nlohmann::json full = t.engine.state();
    EXPECT_EQ(names(full), (std::set<std::string>{"kamera", "inview", "inviewdrawn", "edgeoverlap", "outside",
                                                  "faraside", "blockabove", "coinbelow", "climbed", "button",
                                                  "offscreen"}));
    // Apart from its list of objects the lean state is the full one.
    nlohmann::json a = full, b = lean;
    a.erase("objects");
    b.erase("objects");
    a.erase("sounds");
    b.erase("sounds");
    EXPECT_EQ(a, b);
    EXPECT_EQ(t.engine.stateText(-1, Engine::StateObjects::All), t.engine.stateText(-1));
}
