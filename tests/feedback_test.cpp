// The run's answers to the player, each set off through the real path (the physics, the pointer,
// the spawner): the red edge, the shake and the heart on a hit, "+N" flying to the counter, the
// heart's pulse on an extra life, the squash of a landing, the celebration at the top of the
// column, and buttons drawn pressed while held. And the effects change nothing of the game.

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "demo/player.h"
#include "level/column.h"
#include "level/prefabyukle.h"
#include "names/cues.h"
#include "names/scenes.h"
#include "names/tags.h"
#include "platform/world/components.h"
#include "platform/world/engine.h"
#include "platform/world/widgets.h"
#include "run/topkontrolleri.h"
#include "save/keys.h"
#include "stages/feedback.h"
#include "support/game_scene_fixture.h"

using feedback::RunEffects;
using testsupport::GameSceneTest;

namespace {

float distance(eng::Vec2 a, eng::Vec2 b) { return std::hypot(a.x - b.x, a.y - b.y); }
eng::Vec2 centre(eng::RectF r) { return {r.centerX(), r.centerY()}; }

class RunFeedback : public GameSceneTest {
protected:
    RunEffects& fx() { return *t.scene().find("geribildirim")->getComponent<RunEffects>(); }
    eng::Camera& cam() { return *camera().getComponent<eng::Camera>(); }
    eng::SpriteRenderer& ballPicture() { return *ball().getComponent<eng::SpriteRenderer>(); }
    eng::RectF heart() { return t.scene().find("canresmi")->localRect(); }
    float edgeAlpha() { return float(t.scene().find("kenarparlaması")->getComponent<eng::Image>()->color.a); }

    /// The "+N" texts in flight, by text.
    std::vector<eng::Text*> flying() {
        std::vector<eng::Text*> out;
        for (int k = 1; k <= 8; ++k)
            if (eng::Object* o = t.scene().find("uçanaltın" + std::to_string(k)); o && o->activeInHierarchy())
                out.push_back(o->getComponent<eng::Text>());
        return out;
    }

    /// Counts the cues of one name from now on.
    int* count(const char* name) {
        auto n = std::make_shared<int>(0);
        counters.push_back(n);
        listenings.push_back(t.engine.cues().listen([n, name](const eng::Cue& c) {
            if (c.name == name) ++*n;
        }));
        return n.get();
    }

    std::vector<std::shared_ptr<int>> counters;
    std::vector<eng::Cues::Listening> listenings;
};

TEST_F(RunFeedback, HitFlashesTheEdgeShakesTheViewAndPopsTheHeartThenAllSettles) {
    start();
    const eng::RectF restingHeart = heart();
    const eng::Vec3 cameraAtRest = camera().position();
    EXPECT_FALSE(shown("kenarparlaması"));

    // Roll into the floor's spike by the right wall.
    t.press("Sağagit");
    for (int f = 0; f < 300 && ctl().başlangıçhakkı == 3; ++f) t.frames();
    t.release("Sağagit");
    ASSERT_EQ(ctl().başlangıçhakkı, 2);
    // Away from the spike, so that the ball does not roll on into it.
    place(0.0f, ball().position().y);
    body().setVelocity({0.0f, 0.0f});

    EXPECT_TRUE(shown("kenarparlaması"));
    EXPECT_GT(std::hypot(cam().drawOffset.x, cam().drawOffset.y), 0.5f);
    EXPECT_GT(heart().w, restingHeart.w);
    EXPECT_NEAR(heart().centerX(), restingHeart.centerX(), 1e-3f);  // it grows about its centre
    // The shake is drawing only: the camera stands where the follow put it.
    EXPECT_EQ(camera().position().x, cameraAtRest.x);
    EXPECT_EQ(camera().position().y, cameraAtRest.y);

    // Still there a few frames on, fading.
    const float early = edgeAlpha();
    t.frames(6);
    EXPECT_TRUE(shown("kenarparlaması"));
    EXPECT_LT(edgeAlpha(), early);

    t.frames(int(RunEffects::kFlashSeconds * 60.0f));
    EXPECT_FALSE(shown("kenarparlaması"));
    EXPECT_EQ(cam().drawOffset.x, 0.0f);
    EXPECT_EQ(cam().drawOffset.y, 0.0f);
    EXPECT_EQ(heart().w, restingHeart.w);
    EXPECT_EQ(heart().x, restingHeart.x);
}

TEST_F(RunFeedback, CoinsAndChestsFlyToTheCounterAsPlusTheirValue) {
    struct Case {
        const char* tag;
        const char* shown;
        bool chest;  // pays when the ball leaves it, not on entry
    };
    for (const Case& c : {Case{tags::altın10dolar, "+10", false}, Case{tags::altın50dolar, "+50", false},
                          Case{tags::altındolusandık2, "+100", true}}) {
        SCOPED_TRACE(c.tag);
        start();
        const eng::Vec3 at = ball().position();
        solid(c.tag, at.x, at.y, {0.4f, 0.4f}, !c.chest);
        const eng::Vec2 onScreen = cam().worldToScreen({at.x, at.y});
        t.frames(2);
        if (c.chest) {
            EXPECT_TRUE(flying().empty()) << "a chest pays when the ball leaves it";
            place(at.x, at.y + 4.0f);
            t.frames(1);
        }
        // Lifted off the chest, the ball may take a coin of the starting ledges too: only this one's text.
        std::vector<eng::Text*> texts = flying();
        std::erase_if(texts, [&](const eng::Text* x) { return c.chest && x->text != c.shown; });
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0]->text, c.shown);

        const eng::Vec2 counter = centre(t.scene().find("altınresmi")->screenRect());
        const float start = distance(centre(texts[0]->object().screenRect()), counter);
        if (!c.chest) {
            EXPECT_LT(distance(centre(texts[0]->object().screenRect()), onScreen), 40.0f) << "from the coin";
        }
        t.frames(20);
        const float midway = distance(centre(texts[0]->object().screenRect()), counter);
        EXPECT_LT(midway, start);
        t.frames(int(RunEffects::kFlySeconds * 60.0f));
        EXPECT_TRUE(flying().empty());
    }
}

TEST_F(RunFeedback, ExtraLifePulsesTheHeartTwiceAndLetsItRest) {
    start();
    const eng::RectF resting = heart();
    const eng::Vec3 at = ball().position();
    solid(tags::hak, at.x, at.y, {0.4f, 0.4f}, true);
    std::vector<float> widths;
    for (int f = 0; f < int(RunEffects::kHeartPulseSeconds * 60.0f) + 5; ++f) {
        t.frames();
        widths.push_back(heart().w);
    }
    EXPECT_EQ(ctl().başlangıçhakkı, 4);
    int beats = 0;
    for (size_t k = 1; k + 1 < widths.size(); ++k)
        if (widths[k] > widths[k - 1] && widths[k] >= widths[k + 1] && widths[k] > resting.w * 1.1f) ++beats;
    EXPECT_EQ(beats, 2);
    EXPECT_EQ(heart().w, resting.w);
}

TEST_F(RunFeedback, LandingSquashesThePictureAndLeavesTheBallItsSize) {
    start();
    auto* collider = ball().getComponent<eng::CircleCollider>();
    const float radius = collider->radius;
    EXPECT_EQ(ballPicture().drawScale.x, 1.0f) << "resting at the start is no landing";
    EXPECT_EQ(ballPicture().drawScale.y, 1.0f);

    place(0.0f, kGroundY + 5.0f);
    float flattest = 1.0f, widest = 1.0f;
    for (int f = 0; f < 120; ++f) {
        t.frames();
        flattest = std::min({flattest, ballPicture().drawScale.x, ballPicture().drawScale.y});
        widest = std::max({widest, ballPicture().drawScale.x, ballPicture().drawScale.y});
        EXPECT_EQ(collider->radius, radius);
        EXPECT_EQ(collider->fixture()->GetShape()->m_radius, radius);
    }
    EXPECT_LT(flattest, 0.9f);
    EXPECT_GT(widest, 1.05f);
    EXPECT_EQ(ballPicture().drawScale.x, 1.0f);
    EXPECT_EQ(ballPicture().drawScale.y, 1.0f);
}

TEST_F(RunFeedback, TopOfTheColumnIsCelebratedOnceWithItsCue) {
    start();
    int* tops = count(cues::top);
    // Carry the ball up the column, out of the physics, so the camera climbs and the spawner
    // makes every block of the column.
    body().setSimulated(false);
    auto& spawner = *t.scene().find("prefabyükle")->getComponent<prefabyükle>();
    for (float y = kGroundY + 3.0f; camera().position().y < 488.0f; y += 0.5f) {
        ball().setPosition({0.0f, y, ball().position().z});
        t.frames();
    }
    const float lastBlock = spawner.lastCopyHeight() + level::kSpawnerAboveCamera;
    // The two highest blocks.
    const eng::Object* highest = nullptr;
    const eng::Object* below = nullptr;
    for (const auto& o : t.scene().roots()) {
        if (o->tag != tags::zemin || !o->activeInHierarchy()) continue;
        if (!highest || o->position().y > highest->position().y) {
            below = highest;
            highest = o.get();
        } else if (!below || o->position().y > below->position().y) {
            below = o.get();
        }
    }
    ASSERT_NE(highest, nullptr);
    ASSERT_NE(below, nullptr);
    ASSERT_NEAR(highest->position().y, lastBlock, 0.3f);

    auto standOn = [&](const eng::Object& block) {
        body().setSimulated(true);
        place(block.position().x, block.position().y + 0.8f);
        body().setVelocity({0.0f, 0.0f});
        auto standing = [&] {
            return ctl().zıpla && std::fabs(body().velocity().y) < 0.01f &&
                   ball().position().y - block.position().y < 0.6f;
        };
        for (int f = 0; f < 60 && !standing(); ++f) t.frames();
        ASSERT_TRUE(standing());
    };
    standOn(*below);
    t.frames(10);
    EXPECT_EQ(*tops, 0) << "one block short of the top";
    EXPECT_FALSE(shown("tepekutlaması"));

    standOn(*highest);
    t.frames(2);
    EXPECT_EQ(*tops, 1);
    EXPECT_TRUE(fx().topCelebrated());
    ASSERT_TRUE(shown("tepeyazısı"));
    EXPECT_EQ(text("tepeyazısı"), "You reached the top!");
    EXPECT_EQ(text("tepealtyazısı"), std::to_string(int(ctl().yükseltideğeri)) + " metres up");
    t.frames(40);
    int confetti = 0;
    for (int k = 1; k <= 28; ++k) confetti += shown("konfeti" + std::to_string(k)) ? 1 : 0;
    EXPECT_GT(confetti, 10);

    // Jumping and landing on it again is not a second time.
    t.click("Zıplaa");
    t.frames(90);
    EXPECT_TRUE(ctl().zıpla);
    EXPECT_EQ(*tops, 1);
    t.frames(int(RunEffects::kTopSeconds * 60.0f));
    EXPECT_FALSE(shown("tepekutlaması"));
    EXPECT_EQ(*tops, 1);
}

// ---------------------------------------------------------------------------------------------
// The effects only present: the demo player plays the same game with them and without them.

TEST_F(RunFeedback, TheRunPlaysTheSameWithoutItsEffects) {
    auto play = [&](bool effects) {
        t.engine.random().reseed(11);
        t.prefs().setInt(keys::altınıkaydet, 0);
        t.prefs().setFloat(keys::eskiskor, 0.0f);
        t.prefs().setFloat(keys::enyüksektırmanış, 0.0f);
        t.engine.openScene(scenes::oyunsahnesi.ad);
        demo::Player player;
        std::vector<std::string> trace;
        size_t scene = 0;
        for (int f = 0; f < 2400; ++f) {
            // Every run of the scene, a restart too, without them.
            if (!effects && scene != t.engine.scenesLoaded()) {
                scene = t.engine.scenesLoaded();
                fx().removeSelf();
            }
            player.tick(t.engine);
            t.frames();
            if (f % 60 != 59) continue;
            nlohmann::json s = t.engine.state();
            trace.push_back(s["ball"].dump() + s["camera"].dump() + s["prefs"].dump() + s["tags"].dump() +
                            s["texts"]["haktexti"].dump() + s["texts"]["altınsayısıtexti"].dump());
        }
        return trace;
    };
    const std::vector<std::string> with = play(true), without = play(false);
    ASSERT_EQ(with.size(), without.size());
    for (size_t k = 0; k < with.size(); ++k) ASSERT_EQ(with[k], without[k]) << "second " << k + 1;
}

// ---------------------------------------------------------------------------------------------
// Pressed buttons, as drawn

/// The mean brightness of a region of a screenshot.
double brightness(const std::string& png, eng::RectF r) {
    SDL_Surface* loaded = IMG_Load(png.c_str());
    EXPECT_NE(loaded, nullptr) << IMG_GetError();
    if (!loaded) return 0.0;
    SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    double sum = 0.0;
    int n = 0;
    for (int y = int(r.y); y < int(r.y + r.h); ++y)
        for (int x = int(r.x); x < int(r.x + r.w); ++x) {
            const auto* p = static_cast<const uint8_t*>(s->pixels) + y * s->pitch + x * 4;
            sum += 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
            ++n;
        }
    SDL_FreeSurface(s);
    return n ? sum / n : 0.0;
}

TEST_F(RunFeedback, AHeldButtonIsDrawnDarkerAndSmallerByFingerOrKey) {
    start();
    t.frames(30);  // the ball at rest
    const eng::RectF left = t.scene().find("Solagit")->screenRect();
    // A thin band just inside the button's left edge: covered at rest, bare once it shrinks.
    const eng::RectF rim{left.x + 1.0f, left.centerY() - 8.0f, 4.0f, 16.0f};
    auto shot = [&](const std::string& name) {
        const std::string path = dir + "/" + name + ".png";
        t.engine.requestScreenshot(path);
        t.frames();
        return path;
    };
    const std::string before = shot("before");
    t.press("Solagit");
    const std::string finger = shot("finger");
    t.release("Solagit");
    t.engine.input().keyEvent("left", true);
    const std::string key = shot("key");
    t.engine.input().keyEvent("left", false);
    const std::string after = shot("after");

    for (const std::string& held : {finger, key}) {
        SCOPED_TRACE(held);
        EXPECT_LT(brightness(held, left), brightness(before, left) * 0.9);
        EXPECT_LT(brightness(held, rim), brightness(before, rim) * 0.8);
    }
    EXPECT_NEAR(brightness(after, left), brightness(before, left), 0.5);
}

}  // namespace

namespace {

TEST_F(RunFeedback, AButtonHeldThroughAKnockAsideIsDrawnReleasedUntilASteeringPressAgain) {
    start();
    t.frames(30);
    const eng::RectF right = t.scene().find("Sağagit")->screenRect();
    auto shot = [&](const std::string& name) {
        const std::string path = dir + "/" + name + ".png";
        t.engine.requestScreenshot(path);
        t.frames();
        return path;
    };
    auto pressed = [&](const char* name) { return t.engine.state()["buttons"][name]["pressed"].get<bool>(); };
    const std::string before = shot("before");
    t.press("Sağagit", 1);
    const std::string held = shot("held");
    EXPECT_TRUE(pressed("Sağagit"));

    // A spike beside the ball: the knock-aside moves the ball and takes the steering away.
    eng::Object& spike = thing("diken", ball().position().x - 0.3f, ball().position().y);
    ctl().contactStart(eng::Contact{eng::ObjectRef(&spike), nullptr});
    ASSERT_EQ(ctl().hız, 0.0f);
    t.frames(40);  // the flash and the shake over, the ball at rest
    const std::string knocked = shot("knocked");
    EXPECT_TRUE(t.button("Sağagit")->held());  // the finger is still on it
    EXPECT_FALSE(pressed("Sağagit"));
    EXPECT_NEAR(brightness(knocked, right), brightness(before, right), 0.5);
    EXPECT_LT(brightness(held, right), brightness(before, right) * 0.9);

    // Another steering press gives the held one its push back: it is drawn pressed again.
    t.press("Solagit", 2);
    t.frames();
    EXPECT_TRUE(pressed("Sağagit"));
    EXPECT_TRUE(pressed("Solagit"));
    t.release("Solagit", 2);
    t.release("Sağagit", 1);
    t.frames();
    EXPECT_FALSE(pressed("Sağagit"));

    // Held through a knock-aside and let go, then pressed again: pressed, and pushing.
    t.press("Sağagit", 1);
    ctl().contactStart(eng::Contact{eng::ObjectRef(&spike), nullptr});
    t.frames();
    EXPECT_FALSE(pressed("Sağagit"));
    t.release("Sağagit", 1);
    t.press("Sağagit", 1);
    t.frames();
    EXPECT_TRUE(pressed("Sağagit"));
    EXPECT_EQ(ctl().hız, 60.0f);
    t.release("Sağagit", 1);
}

}  // namespace
