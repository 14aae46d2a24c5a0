// The main menu, the pause screen and the ball store, driven through their real scenes and the
// pointer path a finger uses.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "ads/reklam.h"
#include "connectivity/probe.h"
#include "platform/sdk/ads.h"
#include "platform/storage/prefs.h"
#include "platform/world/components.h"
#include "platform/world/engine.h"
#include "platform/world/widgets.h"
#include "save/keys.h"
#include "screens/anamenu.h"
#include "screens/durdurma.h"
#include "screens/market.h"
#include "stages/pause_panel.h"
#include "stages/skins.h"
#include "stages/stages.h"
#include "support/local_http_server.h"
#include "support/poll.h"
#include "support/test_engine.h"

using testsupport::LocalHttpServer;
using testsupport::Reply;
using testsupport::TestEngine;

namespace {

/// Records the time scale its scene starts with.
struct StartRecorder : eng::ComponentOf<StartRecorder> {
    // Static, so the value outlives the scene and component that wrote it, and a test can read it
    // after the scene has changed. Empty means that no such component has started since the last
    // reset.
    static inline std::optional<float> timeScaleAtStart;
    void startUp() override { timeScaleAtStart = engine().timeScale(); }
};

// Serves as the destination of a scene change, where a test needs only the scene's name or the
// time scale it started with.
void recorderScene(eng::Scene& s) { s.create("kayıt").add<StartRecorder>(); }

/// Every screen probes the connection. Here the probe's request is held by a local server and
/// never answered, so no verdict changes the scene in the middle of a test.
class ScreensTest : public ::testing::Test {
protected:
    // The route and the probe address are in place before the engine exists, so a scene opened
    // later cannot reach the usual address. The two resets clear statics that outlive a single
    // test.
    void SetUp() override {
        server.route("/bekle", Reply{200, "ok", {}, true, {}});
        savedProbe = connectivity::probeAddress();
        connectivity::setProbeAddress(server.url("/bekle"));
        reklam::reklamsınıfı.reset();
        StartRecorder::timeScaleAtStart.reset();
        t = std::make_unique<TestEngine>(dir);
    }
    // The engine goes first, while the server and the local probe address still stand. The usual
    // address comes back last, when no scene of this test is left to use it.
    void TearDown() override {
        t.reset();
        reklam::reklamsınıfı.reset();
        connectivity::setProbeAddress(savedProbe);
    }

    // Looks in the scene that is current at the time of the call, so one name can give different
    // objects before and after a scene change. Callers treat null as "not there".
    eng::Object* find(const std::string& name) { return t->scene().find(name); }
    // A missing object gives null, but an object that exists must have a SpriteRenderer.
    eng::SpriteRef spriteOf(const std::string& name) {
        eng::Object* o = find(name);
        return o ? o->getComponent<eng::SpriteRenderer>()->sprite : nullptr;
    }
    // The object and its Text must exist; nothing is checked here.
    std::string text(const std::string& name) { return find(name)->getComponent<eng::Text>()->text; }
    // Compares whole lines, so part of a message does not match.
    bool logged(const std::string& line) {
        const auto& lines = t->engine.log().lines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    void setInts(std::initializer_list<std::pair<const char*, int>> values) {
        for (auto [k, v] : values) t->prefs().setInt(k, v);
    }

    // Members are destroyed in reverse order, so the server, declared first, outlasts the engine
    // even without TearDown's explicit reset.
    LocalHttpServer server;
    std::string savedProbe;
    // Passed to the engine that SetUp makes. Tests that replace `t` with a plain TestEngine no
    // longer use this directory, so a check of the files on disk has to keep the fixture's engine.
    std::string dir = testsupport::freshDir("screens");
    std::unique_ptr<TestEngine> t;
};

// =============================================================================================
// Main menu

class MenuTest : public ScreensTest {
protected:
    /// The real menu, with the display ball given a picture of its own so that "unchanged" shows.
    void openMenu(int buildIndex = 0) {
        // The picture is swapped inside the builder, so it belongs to the scene as built and is in
        // place before a test runs its first frames.
        t->open("anamenü", buildIndex, [this](eng::Scene& s) {
            stages::buildMenu(s);
            s.find("top")->getComponent<eng::SpriteRenderer>()->sprite = authored;
        });
    }
    // Returns the controller handle itself, so tests compare identity: the scene's own, the shared
    // spinning one, or null once it has been taken away.
    eng::AnimationControllerRef controllerOf(const std::string& name) {
        return find(name)->getComponent<eng::Animator>()->controller;
    }
    // Made separately from the skins' pictures, so finding this handle on the ball means that no
    // skin was applied.
    eng::SpriteRef authored = eng::makeSprite(eng::SpriteLayer{});
};

struct SkinRow {
    int stored;
    // Set when nothing is to be written to the store; `stored` is then ignored. This keeps "no
    // value" apart from a stored 0.
    bool absent;
    int shown;  // skin whose picture the display ball shows; -1: the scene's own picture
    bool spins;
};

// How a row reads in a failure and in ctest's name of the case.
void PrintTo(const SkinRow& row, std::ostream* out) {
    // GoogleTest finds PrintTo by argument-dependent lookup, so it has to stay in the same
    // namespace as SkinRow.
    if (row.absent)
        *out << "no skin stored";
    else
        *out << "skin " << row.stored << " stored";
}
// Parameter names must be unique and made of letters, digits or underscores, so a minus sign is
// spelled out: -1 becomes "StoredMinus1", 3 becomes "Stored3".
std::string rowName(const ::testing::TestParamInfo<SkinRow>& info) {
    if (info.param.absent) return "NoneStored";
    return info.param.stored < 0 ? "StoredMinus" + std::to_string(-info.param.stored)
                                 : "Stored" + std::to_string(info.param.stored);
}

class MenuSkinDisplay : public MenuTest, public ::testing::WithParamInterface<SkinRow> {};

TEST_P(MenuSkinDisplay, ShowsTheSelectedSkinAndSpinsThreeAndFour) {
    const SkinRow row = GetParam();
    if (!row.absent) t->prefs().setInt(keys::topdeğişti, row.stored);
    openMenu();
    // Taken before the first frame, as the reference for "unchanged". The two asserts below make
    // sure both start non-null; otherwise a cleared camera controller could not be told from one
    // that was never there.
    const auto ownBall = controllerOf("top"), ownCamera = controllerOf("anakamera");
    ASSERT_NE(ownBall, nullptr);
    ASSERT_NE(ownCamera, nullptr);
    t->frames(3);

    // For a value outside 0 to 6 the scene's own picture must survive. Skin 0 is still applied, so
    // the ball shows picture 0 and not the authored one.
    EXPECT_EQ(spriteOf("top"), row.shown < 0 ? authored : skins::picture(row.shown));
    EXPECT_EQ(controllerOf("top"), row.spins ? skins::spinning() : ownBall);
    // With a spinning skin the camera loses its controller, while the ball gets the shared
    // spinning one.
    EXPECT_EQ(controllerOf("anakamera"), row.spins ? nullptr : ownCamera);
}

// The rows cover no value, 0 to 6, and one value beyond each end, 7 and -1. Only 3 and 4 expect
// the spin.
INSTANTIATE_TEST_SUITE_P(Skins, MenuSkinDisplay,
                         ::testing::Values(SkinRow{0, true, 0, false}, SkinRow{0, false, 0, false},
                                           SkinRow{1, false, 1, false}, SkinRow{2, false, 2, false},
                                           SkinRow{3, false, 3, true}, SkinRow{4, false, 4, true},
                                           SkinRow{5, false, 5, false}, SkinRow{6, false, 6, false},
                                           SkinRow{7, false, -1, false}, SkinRow{-1, false, -1, false}),
                         rowName);

// Uses skin 3 because at build index 0 it would change the picture and both controllers, so any of
// the three would show a wrongly applied skin.
TEST_F(MenuTest, OutsideBuildIndexZeroTheDisplayBallIsNeverTouched) {
    t->prefs().setInt(keys::topdeğişti, 3);
    openMenu(4);
    const auto ownBall = controllerOf("top"), ownCamera = controllerOf("anakamera");
    t->frames(3);
    EXPECT_EQ(spriteOf("top"), authored);
    EXPECT_EQ(controllerOf("top"), ownBall);
    EXPECT_EQ(controllerOf("anakamera"), ownCamera);
}

TEST_F(MenuTest, TheSpinStaysOnceTheSelectionChangesInTheSameVisit) {
    t->prefs().setInt(keys::topdeğişti, 4);
    openMenu();
    t->frames(2);
    t->prefs().setInt(keys::topdeğişti, 5);
    // The menu picks up the stored selection again in later frames, so the change from 4 to 5
    // shows without reopening the scene.
    t->frames(2);
    // Skin 5 changes the picture only; nothing hands the scene's controllers back.
    EXPECT_EQ(spriteOf("top"), skins::picture(5));
    EXPECT_EQ(controllerOf("top"), skins::spinning());
    EXPECT_EQ(controllerOf("anakamera"), nullptr);
}

// The fraction is dropped, not rounded: 57.9 shows "57" and 0.4 shows "0". Converting a float
// beyond int's range, or a NaN, straight to int is undefined in C++, so these rows fix the result:
// 3e9 gives 2147483647 and NaN gives 0.
TEST_F(MenuTest, BestHeightIsShownTruncatedWithoutSuffix) {
    struct Row {
        std::optional<float> stored;
        const char* shown;
    };
    // Values past what an int holds show as the nearest it can hold (no file brings them; a run could).
    for (const Row& row : {Row{std::nullopt, "0"}, Row{57.9f, "57"}, Row{99.9f, "99"}, Row{0.4f, "0"},
                           Row{480.99f, "480"}, Row{3e9f, "2147483647"}, Row{-3e38f, "-2147483648"},
                           Row{std::numeric_limits<float>::infinity(), "2147483647"},
                           Row{std::numeric_limits<float>::quiet_NaN(), "0"}}) {
        // Each row replaces the engine, so the menu is built anew after that row's value is
        // stored.
        t = std::make_unique<TestEngine>();
        if (row.stored) t->prefs().setFloat(keys::eskiskor, *row.stored);
        openMenu();
        t->frames(1);
        // The -1 only labels the row without a stored value in a failure message.
        EXPECT_EQ(text("enyüksekskoryazmenüye"), row.shown) << (row.stored ? *row.stored : -1.0f);
    }
}

TEST_F(MenuTest, StoreButtonRequestsOneBannerAndTheStoreFindsTheEntryFlag) {
    // The button loads the store by name, so the scene must be registered before the click.
    t->engine.registerScene({"market", 2, stages::buildMarket});
    setInts({{keys::topdeğişti, 4},
             {keys::top1alındı, 1},
             {keys::top2alındı, 2},
             {keys::top3alındı, 3},
             {keys::top4alındı, 4},
             {keys::topalındı, 4}});
    openMenu();
    t->frames(2);
    // The static does not keep the instance alive, so it is checked before the next line
    // dereferences it.
    ASSERT_TRUE(reklam::reklamsınıfı.lock());
    EXPECT_EQ(reklamInspector::bannerreklam(*reklam::reklamsınıfı.lock()), nullptr);

    // The click runs the handler at once, while the scene change waits for the following frames.
    // That gap allows the entry flag to be seen as 1 here and as 0 after the store has started.
    t->click("Marketbutonu");
    // The handler has run in the menu: the flag is written before any object of the store starts.
    EXPECT_EQ(t->prefs().getInt(keys::marketegirildi), 1);
    eng::ads::BannerView* banner = reklamInspector::bannerreklam(*reklam::reklamsınıfı.lock());
    EXPECT_NE(banner, nullptr);

    t->frames(2);
    EXPECT_EQ(t->engine.activeSceneName(), "market");
    EXPECT_EQ(spriteOf("topmarketgösterimi"), skins::picture(4));
    EXPECT_EQ(t->prefs().getInt(keys::marketegirildi), 0);
    // The same pointer as before the change shows that the banner requested in the menu is still
    // the one held, not a second one.
    EXPECT_EQ(reklamInspector::bannerreklam(*reklam::reklamsınıfı.lock()), banner);
}

TEST_F(MenuTest, PlayButtonLoadsTheGameScene) {
    t->engine.registerScene({"oyunsahnesi", 1, recorderScene});
    openMenu();
    t->frames(1);
    t->click("Oynabutonu");
    t->frames(1);
    EXPECT_EQ(t->engine.activeSceneName(), "oyunsahnesi");
}

TEST_F(MenuTest, QuitEndsTheAppAndWritesNothing) {
    t->prefs().setFloat(keys::eskiskor, 12.5f);
    openMenu();
    t->frames(1);
    // The whole store is compared as JSON, so an added, changed or removed key would show. The
    // float stored above gives it something to lose.
    const auto before = t->prefs().toJson();
    t->click("Çıkbutonu");
    t->frames(1);
    EXPECT_TRUE(t->engine.quitRequested());
    EXPECT_EQ(t->prefs().toJson(), before);
}

TEST_F(MenuTest, OpeningTheMenuLeavesOneProbeOut) {
    // Its creation and its start-up both probe; the start-up's supersedes the creation's, which
    // the server may or may not have seen before it was cancelled.
    openMenu();
    t->frames(2);
    // Waits for a request to arrive before the upper bound is checked; without this the bound
    // would also hold if no probe were sent at all.
    EXPECT_TRUE(testsupport::pollUntil([&] { return server.requestsSeen() >= 1; }));
    t->frames(2);
    EXPECT_LE(server.requestsSeen(), 2u);
    // The held request keeps its routine waiting, and the superseded one must be gone, which
    // leaves exactly one.
    EXPECT_EQ(t->engine.routines().pending(), 1u);
}

// Here a verdict is wanted, so the fixture's held address is replaced by a port that refuses
// connections. TearDown puts the usual address back. `closed` has to live until the end of the
// test.
TEST_F(MenuTest, OfflineTheMenuAndTheStoreLeaveForTheConnectionCheck) {
    testsupport::RefusingPort closed;
    connectivity::setProbeAddress("http://127.0.0.1:" + std::to_string(closed.port()) + "/");
    t->engine.registerScene({"girişinternetkontrolü", 3, recorderScene});
    t->engine.registerScene({"market", 2, stages::buildMarket});
    for (const char* screen : {"anamenü", "market"}) {
        if (std::string(screen) == "anamenü")
            openMenu();
        else
            t->engine.openScene("market");
        // Runs one frame per poll, because the refused request ends in its own time and the scene
        // change needs frames to take effect.
        EXPECT_TRUE(testsupport::pollUntil([&] {
            t->frames(1);
            return t->engine.activeSceneName() == "girişinternetkontrolü";
        })) << screen;
    }
}

// =============================================================================================
// Pause screen

class PauseTest : public ScreensTest {
protected:
    // The back button loads the menu by name. The recorder scene stands under that name and notes
    // the time scale it starts with.
    void SetUp() override {
        ScreensTest::SetUp();
        t->engine.registerScene({"anamenü", 0, recorderScene});
    }
    /// A game scene in miniature: a camera, a ball that falls, an advert instance and the panel.
    void openGame(float timeScale = 1.0f) {
        // Set before the scene opens, so the components already start under this scale.
        t->engine.setTimeScale(timeScale);
        t->open("oyunsahnesi", 1, [](eng::Scene& s) {
            s.create("kamera").add<eng::Camera>();
            eng::Object& ball = s.create("top");
            ball.add<eng::RigidBody>();
            ball.add<eng::CircleCollider>();
            s.create("reklam").add<reklam>();
            stages::buildPausePanel(s);
        });
    }
    // Reads the panel's own active flag, not whether its parents are active.
    bool panelShown() { return find("durdurmaekranı")->activeSelf(); }
    float ballY() { return find("top")->position().y; }
    // Gives direct access to the handlers, for cases where the button sits on a hidden panel and a
    // click could not reach it.
    durdurmaekranıscripti& script() { return *find("durdurmaekranıscripti")->getComponent<durdurmaekranıscripti>(); }
};

// Hiding the panel must not depend on time running: it also has to happen at scale 0, and the
// scale itself stays as it was.
TEST_F(PauseTest, PanelIsHiddenAtStartWhateverTheTimeScale) {
    for (float scale : {1.0f, 0.0f}) {
        openGame(scale);
        ASSERT_TRUE(panelShown());  // as the scene author leaves it
        t->frames(1);
        EXPECT_FALSE(panelShown()) << scale;
        EXPECT_EQ(t->engine.timeScale(), scale);
    }
}

TEST_F(PauseTest, ToggleFromEachTimeScale) {
    struct Row {
        float before;
        bool paused;
    };
    // Only a scale of exactly 1 pauses. Every other value in the rows counts as not running, so
    // 0.5 and even 1.0001 hide the panel and set the scale to 1.
    for (const Row& row : {Row{1.0f, true}, Row{0.0f, false}, Row{0.5f, false}, Row{1.0001f, false}}) {
        openGame();
        t->frames(1);
        t->engine.setTimeScale(row.before);
        // No frame follows: the panel and the time scale must have changed by the time the click
        // returns.
        t->click("Oyunudurdurvedeametbutonu");
        EXPECT_EQ(panelShown(), row.paused) << row.before;
        EXPECT_EQ(t->engine.timeScale(), row.paused ? 0.0f : 1.0f) << row.before;
    }
}

TEST_F(PauseTest, TwoPressesReturnToRunningAndThePausedWorldStandsStill) {
    openGame();
    t->frames(3);
    t->click("Oyunudurdurvedeametbutonu");
    t->frames(1);
    // Read one frame after the pause and compared exactly after 20 more, so even a tiny movement
    // would fail.
    const float y = ballY();
    t->frames(20);
    EXPECT_EQ(ballY(), y);
    EXPECT_TRUE(panelShown());

    // Touches outside the panel's button reach nothing; the toggle itself still answers.
    t->engine.input().pointerDown(3, {100, 100});
    EXPECT_EQ(t->engine.input().buttonAt({100, 100}), nullptr);
    t->engine.input().pointerUp(3, {100, 100});
    t->click("Oyunudurdurvedeametbutonu");
    EXPECT_FALSE(panelShown());
    EXPECT_EQ(t->engine.timeScale(), 1.0f);
    t->frames(5);
    // The ball must fall again after resuming, which shows that the equality above came from the
    // pause and not from a ball that never moves.
    EXPECT_LT(ballY(), y);
}

TEST_F(PauseTest, BackToMenuFromPausedAndFromRunning) {
    for (bool paused : {true, false}) {
        // A new engine knows none of the scenes SetUp registered, so the menu is registered again.
        // The two statics are cleared because they would carry over from the previous pass.
        t = std::make_unique<TestEngine>();
        t->engine.registerScene({"anamenü", 0, recorderScene});
        StartRecorder::timeScaleAtStart.reset();
        reklam::reklamsınıfı.reset();
        openGame();
        t->frames(1);
        if (paused) {
            t->click("Oyunudurdurvedeametbutonu");
            t->frames(1);
            t->click("Anamenüyedönbutonu");  // on the panel, reachable while paused
        } else {
            // While the game runs the panel is hidden, so its button cannot be clicked and the
            // handler is called directly.
            script().Anamenüyedönbutonu();
        }
        // The full-screen advert was asked for; none has loaded yet, so only the log line says so.
        EXPECT_TRUE(logged("Tam ekran reklam yüklenemedi")) << paused;
        // Checked before any frame: the handler itself restores the scale, ahead of the scene
        // change.
        EXPECT_EQ(t->engine.timeScale(), 1.0f) << paused;
        t->frames(2);
        EXPECT_EQ(t->engine.activeSceneName(), "anamenü") << paused;
        // An empty optional does not equal 1, so this also fails if the menu's recorder never
        // started.
        EXPECT_EQ(StartRecorder::timeScaleAtStart, 1.0f) << paused;
    }
}

// Leaving turns a scale of 0 back to 1, as the test above shows, but does not force 1 in general:
// 0.5 goes with the player into the menu.
TEST_F(PauseTest, BackLeavesAnyOtherTimeScaleAlone) {
    openGame();
    t->frames(1);
    t->engine.setTimeScale(0.5f);
    script().Anamenüyedönbutonu();
    t->frames(1);
    EXPECT_EQ(t->engine.timeScale(), 0.5f);
    EXPECT_EQ(t->engine.activeBuildIndex(), 0);
}

// =============================================================================================
// Ball store

class StoreTest : public ScreensTest {
protected:
    void SetUp() override {
        ScreensTest::SetUp();
        t->engine.registerScene({"anamenü", 0, recorderScene});
    }
    // Writes the stored state first, then opens the store and runs one frame, so the buttons
    // already reflect the balance. `boughtUpTo` 2 stores a count of 2 and the markers 1 and 2 for
    // skins 1 and 2.
    void openStore(int balance, int boughtUpTo, int selected = 0, bool entered = false) {
        setInts({{keys::altınıkaydet, balance},
                 {keys::topalındı, boughtUpTo},
                 {keys::topdeğişti, selected},
                 {keys::marketegirildi, entered ? 1 : 0}});
        for (int n = 1; n <= boughtUpTo; ++n) t->prefs().setInt(key(n), n);
        t->open("market", 2, stages::buildMarket);
        t->frames(1);
    }
    // Must give the same text as the matching constant in keys, since the store reads its markers
    // through those.
    static std::string key(int n) { return "top" + std::to_string(n) + "alındı"; }
    static std::string num(int n) { return std::to_string(n); }
    market& store() { return *find("market")->getComponent<market>(); }
    std::string balance() { return text("altınsayısıtextimarket"); }
    // Lists skins in ascending order whose buy button exists and answers. A bought skin has lost
    // its button, and an unaffordable one has a button that is not interactable; both are left
    // out.
    std::vector<int> forSale() {
        std::vector<int> out;
        for (int n = 1; n <= 6; ++n)
            if (auto* b = t->button("satınalbuton" + num(n)); b && b->interactable) out.push_back(n);
        return out;
    }
    // Owned means three things at once: the buy button and the price icon can no longer be found,
    // and the real picture has replaced the lock.
    bool ownedOnScreen(int n) {
        return !find("satınalbuton" + num(n)) && !find("altınsimgesi" + num(n)) &&
               spriteOf("markettopresimkilit" + num(n)) == skins::picture(n);
    }
};

// Opens the scene without openStore, so no key is written and the store has to cope with missing
// values.
TEST_F(StoreTest, EmptyStoreSellsNothingAndShowsEveryLock) {
    t->open("market", 2, stages::buildMarket);
    t->frames(2);
    EXPECT_EQ(balance(), "0$");
    EXPECT_EQ(forSale(), std::vector<int>{});
    for (int n = 1; n <= 6; ++n) {
        EXPECT_EQ(spriteOf("markettopresimkilit" + num(n)), skins::locked(n)) << n;
        EXPECT_NE(find("satınalbuton" + num(n)), nullptr) << n;
    }
    EXPECT_EQ(spriteOf("topmarketgösterimi"), skins::picture(0));
}

TEST_F(StoreTest, OnlyTheNextSkinIsForSaleOnceAffordable) {
    struct Row {
        int balance, boughtUpTo;
        std::vector<int> forSale;
    };
    // The pairs sit on either side of a price: 99 and 100 for skin 1, 199 and 200 for skin 2, 4999
    // and 5000 for skin 5. A balance of 600 would also cover skin 2, but skin 1 must be bought
    // first.
    for (const Row& row : {Row{99, 0, {}}, Row{100, 0, {1}}, Row{600, 0, {1}}, Row{199, 1, {}}, Row{200, 1, {2}},
                           Row{4999, 4, {}}, Row{5000, 4, {5}}, Row{10000, 5, {6}}, Row{1000000, 6, {}}}) {
        t = std::make_unique<TestEngine>();
        openStore(row.balance, row.boughtUpTo);
        EXPECT_EQ(forSale(), row.forSale) << row.balance << " after " << row.boughtUpTo;
        for (int n = row.boughtUpTo + 1; n <= 6; ++n) {
            // A skin that is for sale already shows its real picture; those still out of reach
            // keep the lock.
            const bool sale = std::find(row.forSale.begin(), row.forSale.end(), n) != row.forSale.end();
            EXPECT_EQ(spriteOf("markettopresimkilit" + num(n)), sale ? skins::picture(n) : skins::locked(n)) << n;
        }
    }
}

TEST_F(StoreTest, BuyingInSequence) {
    openStore(600, 0);
    t->click("satınalbuton1");
    // The frame lets the store open skin 2 for sale, which the next click needs. 600 - 100 leaves
    // 500, enough for its price of 200.
    t->frames(1);
    EXPECT_EQ(balance(), "500$");
    EXPECT_EQ(t->prefs().getInt(keys::topalındı), 1);
    EXPECT_EQ(t->prefs().getInt(keys::top1alındı), 1);
    EXPECT_TRUE(ownedOnScreen(1));
    EXPECT_EQ(forSale(), std::vector<int>{2});

    t->click("satınalbuton2");
    t->frames(1);
    // 500 - 200 = 300, short of the 500 for skin 3.
    EXPECT_EQ(balance(), "300$");
    EXPECT_EQ(t->prefs().getInt(keys::top2alındı), 2);
    EXPECT_EQ(forSale(), std::vector<int>{});  // skin 3 costs 500
    // Shown for sale once, a skin keeps its picture although the balance no longer covers it.
    EXPECT_EQ(spriteOf("markettopresimkilit2"), skins::picture(2));
}

// A balance equal to the price is enough, and it may go down to 0.
TEST_F(StoreTest, BuyingTheFirstSkinWithExactlyItsPrice) {
    openStore(100, 0);
    t->click("satınalbuton1");
    t->frames(1);
    EXPECT_EQ(balance(), "0$");
    EXPECT_EQ(forSale(), std::vector<int>{});
}

TEST_F(StoreTest, AfterTheSixthPurchaseNothingIsEverForSale) {
    // 30000 - 10000 leaves 20000, enough for any of the prices, so an empty sale list afterwards
    // comes from the count and not from the money.
    openStore(30000, 5);
    t->click("satınalbuton6");
    t->frames(1);
    EXPECT_EQ(t->prefs().getInt(keys::topalındı), 6);
    EXPECT_EQ(t->prefs().getInt(keys::top6alındı), 6);
    EXPECT_EQ(balance(), "20000$");
    for (int n = 1; n <= 6; ++n) EXPECT_TRUE(ownedOnScreen(n)) << n;
    t->frames(3);
    EXPECT_EQ(forSale(), std::vector<int>{});
}

TEST_F(StoreTest, OwnedSkinsAreShownFromTheFirstFrame) {
    openStore(0, 2);
    EXPECT_TRUE(ownedOnScreen(1));
    EXPECT_TRUE(ownedOnScreen(2));
    EXPECT_EQ(spriteOf("markettopresimkilit3"), skins::locked(3));
    EXPECT_NE(find("satınalbuton3"), nullptr);
    // A marker holding anything but its own number does not count.
    t = std::make_unique<TestEngine>();
    // Skin 4's marker holds 1 instead of 4. openStore with nothing bought writes no markers, so
    // this value is still there when the store opens.
    t->prefs().setInt(keys::top4alındı, 1);
    openStore(0, 0);
    EXPECT_FALSE(ownedOnScreen(4));
}

TEST_F(StoreTest, EntryShowsTheSelectedOwnedSkinOnceAndConsumesTheFlag) {
    struct Row {
        int selected, boughtUpTo;
        int preview;
    };
    // The preview follows the selection only if that skin is owned: 3 with two bought falls back
    // to 0, and so does 9, which is beyond the six skins.
    for (const Row& row : {Row{4, 4, 4}, Row{0, 3, 0}, Row{3, 2, 0}, Row{6, 6, 6}, Row{9, 6, 0}}) {
        t = std::make_unique<TestEngine>();
        openStore(0, row.boughtUpTo, row.selected, true);
        EXPECT_EQ(spriteOf("topmarketgösterimi"), skins::picture(row.preview)) << row.selected;
        EXPECT_EQ(t->prefs().getInt(keys::marketegirildi), 0) << row.selected;
    }
    // Without the flag the entry check leaves the preview alone.
    t = std::make_unique<TestEngine>();
    openStore(0, 4, 4, false);
    EXPECT_EQ(spriteOf("topmarketgösterimi"), skins::picture(0));
}

// The rows form one visit and build on each other: Top2 selects 2, the unowned 3 and 6 leave it at
// 2, then 1 and 0 follow. Selecting 0 twice changes nothing more.
TEST_F(StoreTest, SelectingOwnedAndUnownedSkins) {
    openStore(0, 2, 0);
    struct Row {
        const char* button;
        int selected;  // "topdeğişti" and the preview afterwards
    };
    for (const Row& row : {Row{"Top2değişim", 2}, Row{"Top3değişim", 2}, Row{"Top6değişim", 2}, Row{"Top1değişim", 1},
                           Row{"Topbaşlangıçdeğişim", 0}, Row{"Topbaşlangıçdeğişim", 0}}) {
        t->click(row.button);
        t->frames(1);
        EXPECT_EQ(t->prefs().getInt(keys::topdeğişti), row.selected) << row.button;
        EXPECT_EQ(spriteOf("topmarketgösterimi"), skins::picture(row.selected)) << row.button;
    }
}

// No frame runs between the two clicks, so the purchase itself has to make the skin selectable
// without waiting for the per-frame pass.
TEST_F(StoreTest, SkinBoughtDuringTheVisitCanBeSelectedAtOnce) {
    openStore(100, 0);
    t->click("satınalbuton1");
    t->click("Top1değişim");
    EXPECT_EQ(t->prefs().getInt(keys::topdeğişti), 1);
    EXPECT_EQ(spriteOf("topmarketgösterimi"), skins::picture(1));
}

TEST_F(StoreTest, ExitWritesTheBalanceAndShowsTheAdvertsBeforeTheMenu) {
    // The fixture's engine has the recorder scene registered as "anamenü"; a new one leaves that
    // name free.
    t = std::make_unique<TestEngine>();  // with the real menu
    t->engine.registerScene({"market", 2, stages::buildMarket});
    t->engine.registerScene({"anamenü", 0, stages::buildMenu});
    t->prefs().setInt(keys::altınıkaydet, 150);
    t->engine.openScene("anamenü");
    t->frames(1);
    t->click("Marketbutonu");
    t->frames(2);
    ASSERT_EQ(t->engine.activeSceneName(), "market");
    // Kept from before the exit, so the check below asks this very banner whether it is hidden.
    eng::ads::BannerView* banner = reklamInspector::bannerreklam(*reklam::reklamsınıfı.lock());
    ASSERT_NE(banner, nullptr);

    t->click("satınalbuton1");
    t->click("Markettençık");
    // 150 - 100 = 50, read before any frame has run, so the exit handler has already finished its
    // writes, the advert request and the hiding of the banner.
    EXPECT_EQ(t->prefs().getInt(keys::altınıkaydet), 50);
    EXPECT_TRUE(logged("Tam ekran reklam yüklenemedi"));
    EXPECT_FALSE(banner->IsShown());
    t->frames(1);
    EXPECT_EQ(t->engine.activeSceneName(), "anamenü");
    EXPECT_EQ(t->prefs().getInt(keys::top1alındı), 1);
    EXPECT_EQ(t->prefs().getInt(keys::topalındı), 1);
}

// The balance used to reach the store file only through the exit button: a visit that ended any
// other way (a lost connection, a killed app) kept the skin and gave the price back.
TEST_F(StoreTest, APurchaseSavesThePriceWithTheSkinAtOnce) {
    openStore(150, 0);
    t->click("satınalbuton1");
    // What a fresh launch would read from the file while this one is killed now.
    eng::Log log;
    log.setEcho(false);
    // A second store on the same directory sees only what has reached the file, not what the
    // running engine holds in memory. No frame, exit or shutdown comes between the purchase and
    // this read.
    eng::PrefStore onDisk(dir, log);
    EXPECT_EQ(onDisk.getInt(keys::altınıkaydet), 50);
    EXPECT_EQ(onDisk.getInt(keys::topalındı), 1);
    EXPECT_EQ(onDisk.getInt(keys::top1alındı), 1);
}

TEST_F(StoreTest, ALostConnectionAfterAPurchaseRefundsNothing) {
    t->engine.registerScene({"girişinternetkontrolü", 3, recorderScene});
    openStore(250, 0);
    t->click("satınalbuton1");
    // Leaves without the exit handler, so the 150 left from 250 can only come from what the
    // purchase wrote.
    t->engine.loadScene("girişinternetkontrolü");  // what the probe does when offline
    t->frames(1);
    EXPECT_EQ(t->prefs().getInt(keys::altınıkaydet), 150);
    EXPECT_EQ(t->prefs().getInt(keys::top1alındı), 1);
}

// A buy used to check nothing, trusting the button's state from the last per-frame pass.
TEST_F(StoreTest, ABuyCountsOnlyWhileItsSkinIsForSale) {
    struct Row {
        int balance, boughtUpTo;
        // A pointer to the handler, because a button that does not answer would stop the click
        // before the handler's own check is reached.
        void (market::*buy)();
        int times;
        const char* balanceAfter;
        int boughtAfter;
    };
    for (const Row& row : {Row{150, 0, &market::Satınal1butonu, 2, "50$", 1},     // twice before a frame
                           Row{99, 0, &market::Satınal1butonu, 1, "99$", 0},      // too poor
                           Row{1000, 0, &market::Satınal2butonu, 1, "1000$", 0},  // out of order
                           Row{1000, 2, &market::Satınal2butonu, 1, "1000$", 2},  // already bought
                           Row{10000, 6, &market::Satınal6butonu, 1, "10000$", 6}}) {
        t = std::make_unique<TestEngine>();
        openStore(row.balance, row.boughtUpTo);
        // In the first row the second call comes before any frame: 50 is left and skin 1 is
        // already counted, so neither the balance nor the count may move again.
        for (int i = 0; i < row.times; ++i) (store().*row.buy)();
        t->frames(1);
        EXPECT_EQ(balance(), row.balanceAfter) << row.balance << "/" << row.boughtUpTo;
        EXPECT_EQ(t->prefs().getInt(keys::topalındı), row.boughtAfter) << row.balance << "/" << row.boughtUpTo;
    }
}

// 250 would pay for skin 1 twice, so the balance alone does not stop the second tap. Exactly one
// price of 100 may go.
TEST_F(StoreTest, TwoTapsInOneFrameBuyOnce) {
    openStore(250, 0);
    t->click("satınalbuton1");
    t->click("satınalbuton1");
    t->frames(1);
    EXPECT_EQ(balance(), "150$");
    EXPECT_EQ(t->prefs().getInt(keys::altınıkaydet), 150);
}

/// Where a world picture of the store stands on screen: the centre of its object.
eng::Vec2 onScreen(const eng::Scene& s, const eng::Object& picture) {
    // The scene must have a main camera. Depth is dropped; only x and y are projected.
    const eng::Vec3 p = picture.position();
    return s.mainCamera()->worldToScreen({p.x, p.y});
}

TEST_F(StoreTest, SelectedSkinCarriesTheMarkAndSkinsNotOwnedCannotBeSelected) {
    openStore(150, 2, 1);
    // Gives no position when the mark is missing, or when it or a parent is inactive.
    auto markedAt = [&]() -> std::optional<eng::Vec2> {
        eng::Object* mark = find("seçimişareti");
        if (!mark || !mark->activeInHierarchy()) return std::nullopt;
        const eng::RectF r = mark->screenRect();
        return eng::Vec2{r.centerX(), r.centerY()};
    };
    // ASSERT needs a function that returns void, and it leaves only this lambda; the test carries
    // on after a failure.
    auto expectMarkOn = [&](const std::string& picture) {
        const auto at = markedAt();
        ASSERT_TRUE(at.has_value()) << picture;
        // The mark is placed in screen space and the picture in the world, so both are compared as
        // screen points, with half a unit allowed for rounding.
        const eng::Vec2 want = onScreen(t->scene(), *find(picture));
        EXPECT_NEAR(at->x, want.x, 0.5f) << picture;
        EXPECT_NEAR(at->y, want.y, 0.5f) << picture;
    };
    // Skin 0 is the starting ball and has a button name of its own. All seven buttons must exist,
    // as the pointer is not checked.
    auto selectable = [&] {
        std::vector<int> out;
        for (int n = 0; n <= 6; ++n)
            if (t->button(n == 0 ? "Topbaşlangıçdeğişim" : "Top" + num(n) + "değişim")->interactable) out.push_back(n);
        return out;
    };

    expectMarkOn("markettopresimkilit1");
    EXPECT_EQ(selectable(), (std::vector<int>{0, 1, 2}));

    // Each selection is marked at once, before the next frame.
    t->click("Top2değişim");
    expectMarkOn("markettopresimkilit2");
    // A skin not owned: its button does not answer; nothing changes.
    t->click("Top3değişim");
    t->frames(1);
    EXPECT_EQ(t->prefs().getInt(keys::topdeğişti), 2);
    expectMarkOn("markettopresimkilit2");
    t->click("Topbaşlangıçdeğişim");
    expectMarkOn("başlangıçtopu");

    // Bought, a skin can be selected at once.
    t = std::make_unique<TestEngine>();
    // The lambdas reach the engine through the fixture's `t`, so they now read the new one.
    openStore(100, 0);
    EXPECT_EQ(selectable(), std::vector<int>{0});
    expectMarkOn("başlangıçtopu");
    t->click("satınalbuton1");
    EXPECT_EQ(selectable(), (std::vector<int>{0, 1}));
}

TEST_F(StoreTest, EscapeLeavesTheStoreAsItsExitDoesAndThenClosesTheAdvert) {
    t = std::make_unique<TestEngine>();  // with the real menu
    // One instance shared by the whole process, so it is reset before use and again at the end to
    // leave nothing for later tests.
    auto& net = eng::ads::AdNetwork::instance();
    net.reset();
    net.attach(t->engine);
    t->engine.registerScene({"market", 2, stages::buildMarket});
    t->engine.registerScene({"anamenü", 0, stages::buildMenu});
    t->prefs().setInt(keys::altınıkaydet, 150);
    t->engine.openScene("anamenü");
    t->frames(70);  // the menu's full-screen advert has loaded
    t->click("Marketbutonu");
    t->frames(2);
    ASSERT_EQ(t->engine.activeSceneName(), "market");
    t->click("satınalbuton1");

    // Only the press is sent; the checks before the release show that leaving happens on key down.
    // The balance is 150 - 100 = 50, as with the exit button.
    t->engine.input().keyEvent("escape", true);
    EXPECT_EQ(t->prefs().getInt(keys::altınıkaydet), 50);
    EXPECT_TRUE(net.isShowingFullScreen()) << "the exit's advert";
    EXPECT_EQ(net.shownBanners(), 0u);
    t->engine.input().keyEvent("escape", false);
    t->frames(1);
    EXPECT_EQ(t->engine.activeSceneName(), "anamenü");
    EXPECT_TRUE(net.isShowingFullScreen()) << "the key that left the store does not close its advert";

    // A fresh press, after the release above, is what closes the advert.
    t->engine.input().keyEvent("escape", true);
    t->engine.input().keyEvent("escape", false);
    EXPECT_FALSE(net.isShowingFullScreen());
    // Detached while the engine still exists, since TearDown destroys it next.
    net.detach();
    net.reset();
}

}  // namespace
