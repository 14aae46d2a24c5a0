// The shared advert instance: registration, the store's banner, the full-screen advert of the
// transitions; and the rewarded revive of the ball controller.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "ads/reklam.h"
#include "connectivity/probe.h"
#include "platform/sdk/ads.h"
#include "platform/storage/prefs.h"
#include "platform/world/components.h"
#include "run/topkontrolleri.h"
#include "save/keys.h"
#include "support/local_http_server.h"
#include "support/test_engine.h"

using namespace eng;
using namespace eng::ads;
using testsupport::TestEngine;

namespace {

AdNetwork& net() { return AdNetwork::instance(); }

constexpr const char* kLogLine = "Tam ekran reklam yüklenemedi";

int logCount(Engine& e, const std::string& line) {
    const auto& lines = e.log().lines();
    return int(std::count(lines.begin(), lines.end(), line));
}

void tapAt(Engine& e, Vec2 p) {
    e.input().pointerDown(5, p);
    e.input().pointerUp(5, p);
}

Button& tapButton(Scene& s, const std::string& name, RectF r, std::function<void()> onClick) {
    Object& o = s.createWidget(name, r);
    auto& b = o.add<Button>();
    b.onClick = std::move(onClick);
    return b;
}

// A small menu, store and game that call the shared instance where the real screens do.
void buildMenu(Scene& s) {
    s.create("reklam").add<reklam>();
    tapButton(s, "Marketbutonu", {20, 20, 200, 100}, [&e = s.engine()] {
        e.loadScene("market");
        if (auto r = reklam::reklamsınıfı.lock()) r->Banneristek();
    });
    tapButton(s, "Oynabutonu", {20, 140, 200, 100}, [&e = s.engine()] { e.loadScene("oyun"); });
}

void buildMarket(Scene& s) {
    tapButton(s, "Marketçıkışbutonu", {20, 20, 200, 100}, [&e = s.engine()] {
        if (auto r = reklam::reklamsınıfı.lock()) {
            r->Bannerkaldır();
            r->Tamekranreklamgöster();
        }
        e.loadScene("anamenü");
    });
}

void buildGame(Scene& s) {
    tapButton(s, "Yenidenbaşlatbutonu", {20, 300, 200, 100}, [&e = s.engine()] {
        if (auto r = reklam::reklamsınıfı.lock()) r->Tamekranreklamgöster();
        e.loadScene(e.activeBuildIndex());
    });
}

class Reklam : public ::testing::Test {
protected:
    void SetUp() override {
        net().reset();
        reklam::reklamsınıfı.reset();
        net().attach(t.engine);
        t.engine.registerScene({"anamenü", 0, buildMenu});
        t.engine.registerScene({"oyun", 1, buildGame});
        t.engine.registerScene({"market", 2, buildMarket});
    }
    void TearDown() override {
        net().detach();
        reklam::reklamsınıfı.reset();
        net().reset();
    }

    void clickAndFrame(const std::string& button) {
        t.click(button);
        t.frames(1);
    }
    BannerView* lastBanner() { return reklamInspector::bannerreklam(*reklam::reklamsınıfı.lock()); }

    TestEngine t;
};

// ---- registration ---------------------------------------------------------------------------

TEST_F(Reklam, ASecondInstanceRemovesItselfWhileTheRegisteredOneIsAlive) {
    reklam* first = nullptr;
    Object* secondObject = nullptr;
    t.open("iki", 5, [&](Scene& s) {
        first = &s.create("reklam").add<reklam>();
        secondObject = &s.create("reklam2");
        secondObject->add<reklam>();
    });
    EXPECT_EQ(reklam::reklamsınıfı.lock().get(), first);
    EXPECT_EQ(secondObject->getComponent<reklam>(), nullptr);  // the component alone goes
    EXPECT_FALSE(secondObject->destroyed());
    t.frames(2);
    EXPECT_EQ(net().interstitialsMade(), 1u) << "the removed instance requested an advert";
    EXPECT_EQ(reklamInspector::bannerid(*first), kTestBannerUnitId);
    EXPECT_EQ(reklamInspector::tamekranid(*first), kTestInterstitialUnitId);
}

TEST_F(Reklam, TheRegisteredInstanceOutlivesItsSceneUntilAnotherRegisters) {
    t.engine.openScene("anamenü");
    t.frames(1);
    auto first = reklam::reklamsınıfı.lock();
    ASSERT_TRUE(first);
    EXPECT_EQ(net().interstitialsMade(), 1u);

    clickAndFrame("Oynabutonu");  // the game carries no reklam
    ASSERT_EQ(reklam::reklamsınıfı.lock(), first);
    EXPECT_TRUE(first->gone());
    first->Banneristek();  // still acts on its handles
    t.frames(60);
    EXPECT_EQ(net().shownBanners(), 1u);

    t.engine.loadScene("anamenü");
    t.frames(2);
    EXPECT_NE(reklam::reklamsınıfı.lock(), first);
    EXPECT_FALSE(reklam::reklamsınıfı.lock()->gone());
    EXPECT_EQ(net().interstitialsMade(), 2u);
}

TEST_F(Reklam, TheRegisteredInstanceGoesWithItsEngineAndNothingOfItStaysReachable) {
    std::weak_ptr<reklam> registered;
    {
        TestEngine other;
        other.engine.registerScene({"anamenü", 0, buildMenu});
        other.engine.registerScene({"oyun", 1, buildGame});
        other.engine.openScene("anamenü");
        other.frames(1);
        other.click("Oynabutonu");
        other.frames(1);
        registered = reklam::reklamsınıfı;
        ASSERT_NE(registered.lock(), nullptr) << "its scene left, the instance is still reachable";
        EXPECT_TRUE(registered.lock()->gone());
    }
    EXPECT_TRUE(registered.expired());
    EXPECT_TRUE(reklam::reklamsınıfı.expired()) << "the engine that held it has gone";
    // A restart in another engine meets no instance: it goes on without an advert or a log line.
    t.engine.openScene("oyun");
    clickAndFrame("Yenidenbaşlatbutonu");
    EXPECT_EQ(t.engine.activeSceneName(), "oyun");
    EXPECT_TRUE(t.engine.log().lines().empty());
}

// ---- the banner -----------------------------------------------------------------------------

TEST_F(Reklam, TwoStoreVisitsMakeTwoBannersAndEachExitHidesTheOneMadeLast) {
    t.engine.openScene("anamenü");
    t.frames(1);
    clickAndFrame("Marketbutonu");
    ASSERT_EQ(t.engine.activeSceneName(), "market");
    BannerView* firstBanner = lastBanner();
    ASSERT_NE(firstBanner, nullptr);
    EXPECT_EQ(firstBanner->adUnitId(), kTestBannerUnitId);
    t.frames(60);
    EXPECT_TRUE(firstBanner->IsShown());

    // Checked before the frame ends: the menu's new instance then takes the old one's place,
    // and the old handles go with it.
    t.click("Marketçıkışbutonu");
    EXPECT_FALSE(firstBanner->IsShown());
    EXPECT_EQ(net().shownBanners(), 0u);
    t.frames(1);
    ASSERT_TRUE(net().isShowingFullScreen());  // the exit's advert holds the input until closed
    tapAt(t.engine, {closeButtonArea().centerX(), closeButtonArea().centerY()});

    clickAndFrame("Marketbutonu");
    BannerView* secondBanner = lastBanner();
    EXPECT_EQ(net().bannersMade(), 2u);
    t.frames(60);
    EXPECT_TRUE(secondBanner->IsShown());
    t.click("Marketçıkışbutonu");
    EXPECT_FALSE(secondBanner->IsShown());
    t.frames(1);
    EXPECT_EQ(net().shownBanners(), 0u);

    // A request made over a shown banner leaves that one on screen: the exit hides the last only.
    reklam::reklamsınıfı.lock()->Banneristek();
    reklam::reklamsınıfı.lock()->Banneristek();
    t.frames(60);
    EXPECT_EQ(net().shownBanners(), 2u);
    reklam::reklamsınıfı.lock()->Bannerkaldır();
    EXPECT_EQ(net().shownBanners(), 1u);
    EXPECT_FALSE(lastBanner()->IsShown());
}

TEST_F(Reklam, HidingBeforeAnyBannerWasMadeDoesNothing) {
    t.engine.openScene("anamenü");
    t.frames(1);
    reklam::reklamsınıfı.lock()->Bannerkaldır();
    EXPECT_EQ(lastBanner(), nullptr);
    EXPECT_EQ(net().bannersMade(), 0u);
}

// ---- the full-screen advert -----------------------------------------------------------------

TEST_F(Reklam, RestartBeforeTheAdvertLoadedWritesTheLogLineAndTheRunRestarts) {
    struct Case {
        Fill fill;
        int framesBeforeRestart;
    };
    for (Case c : {Case{Fill::Fill, 30}, Case{Fill::Slow, 300}, Case{Fill::NoFill, 200}}) {
        SCOPED_TRACE(int(c.fill));
        net().reset();
        net().setFill(c.fill);
        t.engine.openScene("anamenü");
        t.frames(1);
        clickAndFrame("Oynabutonu");
        t.frames(c.framesBeforeRestart);
        int before = logCount(t.engine, kLogLine);
        size_t loads = t.engine.scenesLoaded();

        clickAndFrame("Yenidenbaşlatbutonu");
        EXPECT_EQ(logCount(t.engine, kLogLine), before + 1);
        EXPECT_FALSE(net().isShowingFullScreen());
        EXPECT_EQ(t.engine.scenesLoaded(), loads + 1);
        EXPECT_EQ(t.engine.activeSceneName(), "oyun");
    }
}

TEST_F(Reklam, AnAdvertShownOnceMeetsNotLoadedUntilAnInstanceStartsUpAgain) {
    t.engine.openScene("anamenü");
    t.frames(61);
    clickAndFrame("Oynabutonu");
    size_t loads = t.engine.scenesLoaded();
    clickAndFrame("Yenidenbaşlatbutonu");
    EXPECT_TRUE(net().isShowingFullScreen());
    EXPECT_EQ(logCount(t.engine, kLogLine), 0);
    EXPECT_EQ(t.engine.scenesLoaded(), loads + 1);  // the restart went on under the advert
    tapAt(t.engine, {closeButtonArea().centerX(), closeButtonArea().centerY()});
    EXPECT_FALSE(net().isShowingFullScreen());

    // The game carries no reklam: later restarts meet the advert already shown.
    for (int restart = 1; restart <= 2; ++restart) {
        t.frames(300);
        clickAndFrame("Yenidenbaşlatbutonu");
        EXPECT_FALSE(net().isShowingFullScreen());
        EXPECT_EQ(logCount(t.engine, kLogLine), restart);
    }
    EXPECT_EQ(net().interstitialsMade(), 1u) << "a show never requests a new advert";

    // Back in the menu a new instance registers and its start-up asks for a new one.
    t.engine.loadScene("anamenü");
    t.frames(62);
    EXPECT_EQ(net().interstitialsMade(), 2u);
    clickAndFrame("Oynabutonu");
    clickAndFrame("Yenidenbaşlatbutonu");
    EXPECT_TRUE(net().isShowingFullScreen());
}

TEST_F(Reklam, CallersDoNothingWithoutARegisteredInstance) {
    t.engine.openScene("market");  // opened directly: nothing registered
    t.frames(1);
    clickAndFrame("Marketçıkışbutonu");
    EXPECT_EQ(t.engine.activeSceneName(), "anamenü");
    EXPECT_EQ(logCount(t.engine, kLogLine), 0);
    EXPECT_EQ(net().bannersMade(), 0u);
}

// ---- the rewarded revive --------------------------------------------------------------------

// The smallest run that shows the revive: a ball high above the ground, its lives text and the
// result screen with the two watch-advert buttons. The probe's request is held by a local
// server and never answered, so no verdict changes the scene during a test.
class Revive : public ::testing::Test {
protected:
    void SetUp() override {
        server.route("/bekle", testsupport::Reply{200, "ok", {}, true, {}});
        savedProbe = connectivity::probeAddress();
        connectivity::setProbeAddress(server.url("/bekle"));
        net().reset();
        t = std::make_unique<TestEngine>(testsupport::freshDir("revive"));
        net().attach(t->engine);
        t->open("oyunsahnesi", 1, [this](Scene& s) {
            Object& zemin = s.create("zemin");
            zemin.tag = "zemin";
            zemin.setLocalPosition({0, -40, 0});
            zemin.add<BoxCollider>().size = {40, 2};

            Object& top = s.create("top");
            top.setLocalPosition({0, 5, 0});
            top.add<RigidBody>().mass = 0.1f;
            top.add<CircleCollider>().radius = 0.34f;
            ctl = &top.add<Topkontrolleri>();
            ctl->top = &top;
            ball = &top;

            ctl->haktexti = &s.createWidget("haktexti", {10, 10, 100, 50}).add<Text>();
            Object& ekran = s.createWidget("ölümsonrasıekran", {0, 0, 540, 960});
            ekran.add<Image>();
            ctl->ölümsonrasıekran = &ekran;
            for (const char* name : {"reklamizlesimgebutonu", "reklamizleyazıbutonu"}) {
                auto& b = s.createWidget(name, {0, 0, 200, 100}, &ekran).add<Button>();
                b.onClick = [c = Ref<Topkontrolleri>(ctl)] {
                    if (c) c->ödüllüreklamıgöster();
                };
            }
            s.find("reklamizleyazıbutonu")->setRect({0, 200, 200, 100});
            ctl->reklamizlesimgebutonu = s.find("reklamizlesimgebutonu")->getComponent<Button>();
            ctl->reklamizleyazıbutonu = s.find("reklamizleyazıbutonu")->getComponent<Button>();
        });
    }
    void TearDown() override {
        net().detach();
        t.reset();
        net().reset();
        connectivity::setProbeAddress(savedProbe);
    }

    /// The last life lost in mid-air: the run-end check stops the ball and shows the screen.
    void lose() {
        ctl->başlangıçhakkı = 0;
        t->prefs().setInt(keys::başlangıçhakkı, 0);
        ctl->Ölmeekranı();
    }
    bool screenShown() { return t->scene().find("ölümsonrasıekran")->activeSelf(); }
    Button& iconButton() { return *ctl->reklamizlesimgebutonu; }
    Button& textButton() { return *ctl->reklamizleyazıbutonu; }
    std::string livesText() { return ctl->haktexti->text; }
    RigidBody& body() { return *ball->getComponent<RigidBody>(); }
    void closeAdvert() { tapAt(t->engine, {closeButtonArea().centerX(), closeButtonArea().centerY()}); }

    /// Starts the run, lets the advert load, loses, and watches the video from the text button.
    void loseAndWatch() {
        t->frames(61);
        ASSERT_TRUE(TopkontrolleriInspector::ödüllüreklam(*ctl)->IsLoaded());
        lose();
        t->frames(1);
        t->click("reklamizleyazıbutonu");
        ASSERT_TRUE(net().isShowingVideo());
    }

    testsupport::LocalHttpServer server;
    std::string savedProbe;
    std::unique_ptr<TestEngine> t;
    Topkontrolleri* ctl = nullptr;
    Object* ball = nullptr;
};

class ReviveAmount : public Revive, public ::testing::WithParamInterface<double> {};

TEST_P(ReviveAmount, WatchingToTheRewardGivesTheRunBackWithExactlyOneLife) {
    net().setRewardAmount(GetParam());
    loseAndWatch();
    EXPECT_TRUE(iconButton().interactable);
    EXPECT_TRUE(textButton().interactable);
    float stoppedAt = ball->position().y;
    t->frames(299);
    EXPECT_TRUE(screenShown());
    EXPECT_EQ(ball->position().y, stoppedAt);

    // The reward is raised and handed on, but the game stands still behind the video.
    t->frames(2);
    EXPECT_TRUE(screenShown());
    EXPECT_EQ(ctl->başlangıçhakkı, 0);
    closeAdvert();
    t->frames(1);  // runs again: the main thread takes the reward first
    EXPECT_FALSE(screenShown());
    EXPECT_EQ(ctl->başlangıçhakkı, 1);
    EXPECT_EQ(t->prefs().getInt(keys::başlangıçhakkı), 1);
    EXPECT_TRUE(body().simulated());
    EXPECT_FALSE(iconButton().interactable);
    EXPECT_FALSE(textButton().interactable);
    t->frames(30);
    EXPECT_EQ(livesText(), "x1");
    EXPECT_LT(ball->position().y, stoppedAt - 0.5f) << "the ball did not move again";
}

INSTANTIATE_TEST_SUITE_P(Revive, ReviveAmount, ::testing::Values(1.0, 10.0));

TEST_F(Revive, TheRewardRaisedOnTheSdksThreadChangesNothingUntilTheMainThreadRunsIt) {
    loseAndWatch();
    t->frames(300);  // the 300th frame of the video raises the reward
    EXPECT_EQ(net().state()["fullScreen"]["rewardEarned"], true);
    EXPECT_EQ(t->engine.mainThread().size(), 1u) << "the handler did not hand the reward on";
    EXPECT_TRUE(screenShown());
    EXPECT_EQ(ctl->başlangıçhakkı, 0);
    EXPECT_EQ(t->prefs().getInt(keys::başlangıçhakkı), 0);
    EXPECT_FALSE(body().simulated());
    EXPECT_TRUE(textButton().interactable);

    t->frames(60);  // behind the video the queue waits with the rest of the game
    EXPECT_EQ(t->engine.mainThread().size(), 1u);
    EXPECT_EQ(ctl->başlangıçhakkı, 0);

    closeAdvert();
    t->frames(1);  // drained at the start of the first frame the game runs again
    EXPECT_EQ(t->engine.mainThread().size(), 0u);
    EXPECT_FALSE(screenShown());
    EXPECT_EQ(ctl->başlangıçhakkı, 1);
}

TEST_F(Revive, ClosingTheVideoEarlyLeavesTheRunLost) {
    loseAndWatch();
    float stoppedAt = ball->position().y;
    t->frames(200);
    closeAdvert();
    EXPECT_FALSE(net().isShowingFullScreen());
    t->frames(400);
    EXPECT_TRUE(screenShown());
    EXPECT_EQ(ctl->başlangıçhakkı, 0);
    EXPECT_EQ(t->prefs().getInt(keys::başlangıçhakkı), 0);
    EXPECT_FALSE(body().simulated());
    EXPECT_EQ(ball->position().y, stoppedAt);
    EXPECT_TRUE(iconButton().interactable);
    EXPECT_TRUE(textButton().interactable);

    // The same advert, once shown, counts as not loaded: a further press does nothing.
    t->click("reklamizlesimgebutonu");
    EXPECT_FALSE(net().isShowingFullScreen());
    EXPECT_EQ(net().rewardedMade(), 1u);
}

TEST_F(Revive, PressingBeforeTheAdvertLoadedDoesNothing) {
    t->frames(10);
    lose();
    t->frames(1);
    iconButton().setInteractable(false);  // the scene's own starting state is kept
    size_t logLines = t->engine.log().lines().size();
    t->click("reklamizleyazıbutonu");
    t->click("reklamizlesimgebutonu");
    EXPECT_FALSE(net().isShowingFullScreen());
    EXPECT_FALSE(iconButton().interactable);
    EXPECT_TRUE(screenShown());
    EXPECT_EQ(t->engine.log().lines().size(), logLines);
    EXPECT_EQ(net().pendingLoads(), 1u);  // no new load either
    t->frames(60);
    t->click("reklamizleyazıbutonu");
    EXPECT_TRUE(net().isShowingVideo());
    EXPECT_TRUE(iconButton().interactable);
}

TEST_F(Revive, ASecondLossAfterARevivePresentsTheScreenWithBothButtonsDisabled) {
    loseAndWatch();
    t->frames(301);
    closeAdvert();
    t->frames(1);
    ASSERT_EQ(ctl->başlangıçhakkı, 1);
    t->frames(20);
    lose();
    t->frames(1);
    EXPECT_TRUE(screenShown());
    EXPECT_FALSE(body().simulated());
    EXPECT_FALSE(iconButton().interactable);
    EXPECT_FALSE(textButton().interactable);
    t->click("reklamizleyazıbutonu");
    t->click("reklamizlesimgebutonu");
    EXPECT_FALSE(net().isShowingFullScreen());
    EXPECT_EQ(ctl->başlangıçhakkı, 0);
}

}  // namespace
