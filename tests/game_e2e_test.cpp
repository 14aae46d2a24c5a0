// End-to-end runs of the real program through a whole piece of play each: picking up the floor's
// block and placing it, losing the three lives on the floor's spike, the video that gives one
// more life, the restart without an advert to show, and buying and wearing a skin in the store.
//
// A local server answers the connectivity probe, so every scene stays where the script takes it.
// The runs are headless, so a frame is exactly 1/60 s and the same script plays the same game.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/local_http_server.h"
#include "support/run_binary.h"
#include "support/test_engine.h"

using nlohmann::json;
using testsupport::readJson;
using testsupport::runGame;
using testsupport::writeFile;

namespace {

// The logical screen is 60 pixels to a world unit (16 units over 960 pixels), the camera at its
// centre (270, 480) starting at y = -14.5; a dropped block appears 1 above the camera's centre.
constexpr float kPxPerUnit = 60.0f;
constexpr float kCameraStartY = -14.5f;
// The close button of a shown advert, at the centre of {452, 16, 72, 72}.
const std::string kCloseAdvert = "down 488 52\nwait 1\nup\nwait 2\n";

class GameEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::Reply ok;
        ok.status = 200;
        ok.body = "ok";
        server.route("/", ok);
        dir = testsupport::freshDir("e2e-game");
    }
    void TearDown() override { server.release(); }

    /// Seeds the preference file with these keys (each "int" or "float").
    void seedPrefs(const json& values) {
        writeFile(dir + "/prefs.json", json{{"format", 1}, {"values", values}}.dump());
    }

    /// Runs the program headless on SCENE with the script; returns the exit status.
    testsupport::RunResult play(const std::string& scene, const std::string& script, const std::string& ads = "fill") {
        writeFile(dir + "/script.txt", script);
        return runGame({"--headless", "--scene", scene, "--seed", "5", "--data-dir", dir, "--script",
                        dir + "/script.txt", "--probe-url", server.url("/"), "--ads", ads, "--frames", "5000"});
    }

    std::string statePath(const std::string& name) const { return dir + "/" + name + ".json"; }
    std::string stateCmd(const std::string& name) const { return "state " + statePath(name) + "\n"; }
    json state(const std::string& name) const { return readJson(statePath(name)); }
    json savedPrefs() const { return readJson(dir + "/prefs.json")["values"]; }

    static const json* object(const json& s, const std::string& name) {
        for (const json& o : s["objects"])
            if (o["name"] == name) return &o;
        return nullptr;
    }
    static std::vector<json> tagged(const json& s, const std::string& tag) {
        std::vector<json> out;
        for (const json& o : s["objects"])
            if (o["tag"] == tag) out.push_back(o);
        return out;
    }

    testsupport::LocalHttpServer server;
    std::string dir;
};

/// Rolls right into the floor's spike until the three lives are gone: every knock-aside stops
/// the steering, so the button is pressed again each time. A state is written after each try.
std::string loseAllLives(const std::function<std::string(const std::string&)>& stateCmd) {
    std::string s = "wait 5\n";
    for (int i = 0; i < 3; ++i)
        s += "press Sağagit\nwait 50\nrelease Sağagit\nwait 10\n" + stateCmd("hit" + std::to_string(i));
    return s;
}

TEST_F(GameEndToEnd, FloorBlockIsPickedUpDroppedDraggedAndFixed) {
    // Drop at (0, -13.5): on screen (270, 420). The drag goes 80 right and 40 up in four steps.
    const float dx = 80.0f, dy = -40.0f;
    std::string s = "wait 5\n" + stateCmd("start") + "press Solagit\nwait 40\nrelease Solagit\nwait 5\n" +
                    stateCmd("held") + "click Blokeklemeimajıtıkla\nwait 3\n" + stateCmd("dropped") +
                    "down 270 420\nwait 2\n";
    for (int k = 1; k <= 4; ++k)
        s += "move " + std::to_string(270 + int(dx) * k / 4) + " " + std::to_string(420 + int(dy) * k / 4) +
             "\nwait 1\n";
    s += "wait 1\n" + stateCmd("dragging") + "up\nwait 2\n" + stateCmd("fixed") +
         // A fixed block is not taken again.
         "down " + std::to_string(270 + int(dx)) + " " + std::to_string(420 + int(dy)) +
         "\nwait 2\nmove 100 200\nwait 2\nup\nwait 2\n" + stateCmd("after") + "shot " + dir + "/placed.png\nquit\n";
    auto r = play("oyunsahnesi", s);
    ASSERT_EQ(r.status, 0) << r.err;

    json start = state("start");
    ASSERT_TRUE(start.is_object());
    EXPECT_EQ(start["tags"]["renklibloktopla"], 1);  // waiting on the floor
    EXPECT_FALSE(start["buttons"]["Blokeklemeimajıtıkla"]["active"].get<bool>());

    json held = state("held");
    EXPECT_EQ(held["tags"].value("renklibloktopla", 0), 0);  // rolled over it: taken
    EXPECT_TRUE(held["buttons"]["Blokeklemeimajıtıkla"]["active"].get<bool>());
    ASSERT_NE(object(held, "blokeklemegöstergesi"), nullptr);
    EXPECT_EQ(held["texts"]["blokeklemetexti"], "");  // one block: no count shown

    json dropped = state("dropped");
    EXPECT_EQ(object(dropped, "blokeklemegöstergesi"), nullptr);  // none left: the card hides
    EXPECT_FALSE(dropped["buttons"]["Blokeklemeimajıtıkla"]["active"].get<bool>());
    auto blocks = tagged(dropped, "renkliblok");
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_FLOAT_EQ(blocks[0]["x"].get<float>(), 0.0f);
    EXPECT_FLOAT_EQ(blocks[0]["y"].get<float>(), kCameraStartY + 1.0f);
    EXPECT_NEAR(blocks[0]["z"].get<float>(), 10.55f, 1e-4);
    const float restingScaleX = blocks[0]["scaleX"].get<float>();

    json dragging = state("dragging");
    auto moving = tagged(dragging, "renkliblok");
    ASSERT_EQ(moving.size(), 1u);
    EXPECT_GT(moving[0]["scaleX"].get<float>(), restingScaleX);  // held blocks grow a little
    ASSERT_NE(object(dragging, "hareketliyönokları"), nullptr);

    const float wantX = dx / kPxPerUnit, wantY = kCameraStartY + 1.0f - dy / kPxPerUnit;
    for (const char* name : {"fixed", "after"}) {
        json f = state(name);
        EXPECT_TRUE(tagged(f, "renkliblok").empty()) << name;
        auto fixed = tagged(f, "sabit");
        ASSERT_EQ(fixed.size(), 1u) << name;
        EXPECT_NEAR(fixed[0]["x"].get<float>(), wantX, 1e-3) << name;
        EXPECT_NEAR(fixed[0]["y"].get<float>(), wantY, 1e-3) << name;
        EXPECT_FLOAT_EQ(fixed[0]["scaleX"].get<float>(), restingScaleX) << name;
        EXPECT_EQ(object(f, "hareketliyönokları"), nullptr) << name;  // the arrows are gone for good
    }
}

struct BestCase {
    const char* label;
    float oldBest;
    bool beaten;
};

TEST_F(GameEndToEnd, ThreeSpikeHitsEndTheRunAndTheBestIsKeptOnlyWhenBeaten) {
    // On the floor the height is about 0: a best of -3 is beaten, a best of 7 is not.
    for (const BestCase& c : {BestCase{"beaten", -3.0f, true}, BestCase{"kept", 7.0f, false}}) {
        SCOPED_TRACE(c.label);
        dir = testsupport::freshDir("e2e-game");
        seedPrefs({{"eskiskor", {{"float", c.oldBest}}}});
        auto r = play("oyunsahnesi", loseAllLives([this](const std::string& n) { return stateCmd(n); }) + "wait 30\n" +
                                         stateCmd("end") + "quit\n");
        ASSERT_EQ(r.status, 0) << r.err;

        EXPECT_EQ(state("hit0")["texts"]["haktexti"], "x2");
        EXPECT_EQ(state("hit1")["texts"]["haktexti"], "x1");
        json end = state("end");
        ASSERT_TRUE(end.is_object());
        EXPECT_EQ(end["texts"]["haktexti"], "x0");
        EXPECT_FALSE(end["ball"]["simulated"].get<bool>());
        ASSERT_NE(object(end, "ölümsonrasıekran"), nullptr);
        EXPECT_TRUE(end["buttons"]["Yenidenbaşlatbutonu"]["active"].get<bool>());
        EXPECT_EQ(end["texts"]["şimdikiskoruyaz"], "0");
        EXPECT_EQ(end["texts"]["enyüksekskoryaz"], c.beaten ? "0" : "7");

        // The best is the height recorded at the hit before the last one.
        const float beforeLast = state("hit1")["prefs"]["enyüksekskor"].get<float>();
        json saved = savedPrefs();
        EXPECT_EQ(saved["başlangıçhakkı"]["int"], 0);
        EXPECT_FLOAT_EQ(saved["eskiskor"]["float"].get<float>(), c.beaten ? beforeLast : c.oldBest);
    }
}

TEST_F(GameEndToEnd, WatchedVideoGivesOneLifeAndTheBallPlaysOn) {
    std::string s = loseAllLives([this](const std::string& n) { return stateCmd(n); }) + "wait 5\n" + stateCmd("end") +
                    "click reklamizleyazıbutonu\nwait 5\n" + stateCmd("video") + "wait 310\n" + stateCmd("rewarded") +
                    kCloseAdvert + stateCmd("closed") + "press Solagit\nwait 30\nrelease Solagit\nwait 2\n" +
                    stateCmd("steered") + "quit\n";
    auto r = play("oyunsahnesi", s);
    ASSERT_EQ(r.status, 0) << r.err;

    json end = state("end");
    ASSERT_TRUE(end.is_object());
    EXPECT_EQ(end["texts"]["haktexti"], "x0");
    EXPECT_TRUE(end["buttons"]["reklamizleyazıbutonu"]["interactable"].get<bool>());

    json video = state("video");
    EXPECT_TRUE(video["ads"]["showing"].get<bool>()) << video["ads"].dump();
    EXPECT_EQ(video["texts"]["haktexti"], "x0");  // no reward before the end of the video

    json closed = state("closed");
    EXPECT_FALSE(closed["ads"]["showing"].get<bool>()) << closed["ads"].dump();
    EXPECT_EQ(closed["texts"]["haktexti"], "x1");
    EXPECT_TRUE(closed["ball"]["simulated"].get<bool>());
    for (const char* b : {"reklamizleyazıbutonu", "reklamizlesimgebutonu"}) {
        ASSERT_TRUE(closed["buttons"].contains(b)) << b;
        EXPECT_FALSE(closed["buttons"][b]["interactable"].get<bool>()) << b;  // one video a run
    }

    json steered = state("steered");
    EXPECT_LT(steered["ball"]["x"].get<float>(), closed["ball"]["x"].get<float>() - 0.5f);
    EXPECT_LT(steered["ball"]["vx"].get<float>(), -1.0f);
}

TEST_F(GameEndToEnd, RestartWithoutAnAdvertReloadsTheRunAndSaysSo) {
    // The full-screen advert is the menu's: the run starts from there.
    std::string s = "wait 5\nclick Oynabutonu\nwait 5\n" +
                    loseAllLives([this](const std::string& n) { return stateCmd(n); }) + "wait 5\n" + stateCmd("end") +
                    "click Yenidenbaşlatbutonu\nwait 5\n" + stateCmd("again") + "quit\n";
    auto r = play("anamenü", s, "nofill");
    ASSERT_EQ(r.status, 0) << r.err;

    EXPECT_EQ(state("end")["texts"]["haktexti"], "x0");
    json again = state("again");
    ASSERT_TRUE(again.is_object());
    EXPECT_EQ(again["scene"], "oyunsahnesi");
    EXPECT_EQ(again["texts"]["haktexti"], "x3");
    EXPECT_EQ(again["prefs"]["başlangıçhakkı"], 3);
    EXPECT_TRUE(again["ball"]["simulated"].get<bool>());
    EXPECT_FALSE(again["buttons"]["Yenidenbaşlatbutonu"]["active"].get<bool>());
    EXPECT_EQ(again["timeScale"], 1.0);
    EXPECT_EQ(again["tags"]["renklibloktopla"], 1);  // the floor is laid anew
    EXPECT_FALSE(again["ads"]["showing"].get<bool>());
    EXPECT_NE(again["log"].dump().find("Tam ekran reklam yüklenemedi"), std::string::npos) << again["log"].dump();
}

TEST_F(GameEndToEnd, SkinBoughtInTheStoreIsWornOnTheMenuAndInTheRun) {
    seedPrefs({{"altınıkaydet", {{"int", 150}}}});
    std::string s = "wait 70\nclick Marketbutonu\nwait 10\n" + stateCmd("store") +
                    "click satınalbuton1\nwait 3\nclick Top1değişim\nwait 3\n" + stateCmd("bought") +
                    "click Markettençık\nwait 70\n" + stateCmd("advert") + kCloseAdvert + "wait 5\n" +
                    stateCmd("menu") + "click Oynabutonu\nwait 10\n" + stateCmd("game") + "shot " + dir +
                    "/skin.png\nquit\n";
    auto r = play("anamenü", s);
    ASSERT_EQ(r.status, 0) << r.err;

    json store = state("store");
    ASSERT_TRUE(store.is_object());
    EXPECT_EQ(store["scene"], "market");
    json bought = state("bought");
    EXPECT_EQ(bought["prefs"]["altınıkaydet"], 50);
    EXPECT_EQ(bought["prefs"]["topdeğişti"], 1);

    json advert = state("advert");
    EXPECT_TRUE(advert["ads"]["showing"].get<bool>()) << advert["ads"].dump();

    json menu = state("menu");
    EXPECT_EQ(menu["scene"], "anamenü");
    EXPECT_FALSE(menu["ads"]["showing"].get<bool>());
    const json* menuBall = object(menu, "top");
    ASSERT_NE(menuBall, nullptr);
    EXPECT_EQ(menuBall->value("sprite", ""), "skin1");

    json game = state("game");
    EXPECT_EQ(game["scene"], "oyunsahnesi");
    const json* ball = object(game, "top");
    ASSERT_NE(ball, nullptr);
    EXPECT_EQ(ball->value("sprite", ""), "skin1");

    json saved = savedPrefs();
    EXPECT_EQ(saved["altınıkaydet"]["int"], 50);
    EXPECT_EQ(saved["topalındı"]["int"], 1);
    EXPECT_EQ(saved["top1alındı"]["int"], 1);
    EXPECT_EQ(saved["topdeğişti"]["int"], 1);
}

}  // namespace
