// What a phone asks of the game, through the platform's device and its going to the background:
// a run pauses when the app goes to the background and stays paused; a hit and a chest vibrate
// where the device can, with a switch beside the sound's that is kept; the menu offers to install
// the game while the platform does; the saves are asked to be kept once there is something to lose.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ads/reklam.h"
#include "demo/player.h"
#include "names/tags.h"
#include "platform/world/device.h"
#include "replay/playback.h"
#include "replay/replays.h"
#include "run/topkontrolleri.h"
#include "save/keys.h"
#include "sound/sound_setting.h"
#include "stages/pause_panel.h"
#include "stages/stages.h"
#include "stages/vibration_button.h"
#include "support/game_scene_fixture.h"
#include "support/silent_probe.h"

using testsupport::GameSceneTest;

namespace {

/// A device as a phone's page offers it, recording what the game asks.
struct FakePhone {
    bool vibrates = true;
    bool offer = false;
    std::vector<int> vibrations;
    int installs = 0, keeps = 0;

    eng::Device::Hooks hooks() {
        return {.canVibrate = [this] { return vibrates; },
                .vibrate = [this](int ms) { vibrations.push_back(ms); },
                .installOffered = [this] { return offer; },
                .install =
                    [this] {
                        ++installs;
                        offer = false;
                    },
                .keepSaves = [this] { ++keeps; }};
    }
};

class Phone : public GameSceneTest {
protected:
    Phone() {
        t.engine.device().setHooks(phone.hooks());
        reklam::reklamsınıfı.reset();
        stages::registerAll(t.engine);
    }
    bool paused() { return t.engine.timeScale() == 0.0f && shown("durdurmaekranı"); }
    /// The ball's handlers meet a hazard, a coin or a chest, well away from it.
    void meet(const std::string& tag, bool trigger = false) {
        touch(solid(tag, ball().position().x, ball().position().y - 30.0f, {0.2f, 0.2f}, trigger));
    }
    FakePhone phone;
};

TEST_F(Phone, GoingToTheBackgroundPausesARunningRunOnceAndItStaysPausedOnReturn) {
    start();
    t.frames(5);
    ASSERT_FALSE(paused());
    t.engine.enterBackground();
    t.frames(1);
    EXPECT_TRUE(paused());
    // Back, and away again while paused: still paused, the panel still shown.
    t.frames(60);
    EXPECT_TRUE(paused());
    t.engine.enterBackground();
    t.frames(2);
    EXPECT_TRUE(paused());
    t.click("Oyunudurdurvedeametbutonu");
    t.frames(1);
    EXPECT_FALSE(paused());
    EXPECT_EQ(t.engine.timeScale(), 1.0f);
    // A run that is over is not paused: the result screen stays as it is.
    ctl().başlangıçhakkı = 1;
    meet(tags::diken);
    t.frames(1);
    ASSERT_TRUE(shown("ölümsonrasıekran"));
    t.engine.enterBackground();
    t.frames(2);
    EXPECT_EQ(t.engine.timeScale(), 1.0f);
    EXPECT_FALSE(shown("durdurmaekranı"));
}

TEST_F(Phone, AHitAndAChestVibrateWhileTheSwitchIsOnAndTheSwitchIsKept) {
    start();
    meet(tags::diken);
    meet(tags::altındolusandık1);
    meet(tags::altın5dolar, true);
    EXPECT_EQ(phone.vibrations, (std::vector<int>{160, 60}));
    // The switch, beside the sound's in the pause panel.
    t.click("Oyunudurdurvedeametbutonu");
    t.frames(1);
    const eng::RectF sound = t.scene().find("Sesbutonu")->screenRect();
    const eng::RectF vibration = t.scene().find("Titreşimbutonu")->screenRect();
    EXPECT_EQ(sound.y, vibration.y);
    EXPECT_NEAR(vibration.x - sound.x, 80.0f, 1.0f);
    t.click("Titreşimbutonu");
    EXPECT_FALSE(t.engine.device().vibrationOn());
    std::ifstream in(dir + "/" + sound::kSettingsFile);
    EXPECT_EQ(nlohmann::json::parse(in), (nlohmann::json{{"vibration", false}}));
    meet(tags::bomba);
    EXPECT_EQ(phone.vibrations.size(), 2u) << "the switch is off";
    // On again: a short buzz says so, and the next launch reads it from the file.
    t.click("Titreşimbutonu");
    EXPECT_EQ(phone.vibrations.back(), 40);
    t.click("Titreşimbutonu");
    t.engine.device().setVibrationOn(true);
    stages::loadVibrationSwitch(t.engine);  // as the next launch does
    EXPECT_FALSE(t.engine.device().vibrationOn());
    // The state tells the automation what was asked.
    const nlohmann::json device = t.engine.state()["device"];
    EXPECT_TRUE(device["canVibrate"].get<bool>());
    EXPECT_FALSE(device["vibrationOn"].get<bool>());
}

TEST_F(Phone, ADeviceThatCannotVibrateHasNoSwitchAndTheRowOfSwitchesStaysCentred) {
    phone.vibrates = false;
    start();
    t.click("Oyunudurdurvedeametbutonu");
    t.frames(1);
    EXPECT_EQ(t.scene().find("Titreşimbutonu"), nullptr);
    // The sound's switch and the room for the ghost's beside it, as far from either side of the card.
    const eng::RectF card = t.scene().find("durdurmakartı")->screenRect();
    const eng::RectF sound = t.scene().find("Sesbutonu")->screenRect();
    const eng::RectF extra = stages::pauseSwitches(false).extra;
    EXPECT_FLOAT_EQ(sound.x - card.x, card.w - (extra.x + extra.w));
    EXPECT_GT(extra.x, sound.x - card.x + sound.w);
    meet(tags::diken);
    EXPECT_TRUE(phone.vibrations.empty());
}

TEST_F(Phone, TheFirstCoinAsksThatTheSavesBeKeptOnce) {
    start();
    meet(tags::diken);
    EXPECT_EQ(phone.keeps, 0) << "nothing to lose yet";
    meet(tags::altın1dolar, true);
    meet(tags::altın5dolar, true);
    EXPECT_EQ(phone.keeps, 1);
}

TEST_F(Phone, TheMenuOffersToInstallWhileThePlatformDoesAndAsksToKeepSavedProgress) {
    const testsupport::SilentProbe silent;
    t.engine.openScene("anamenü");
    t.frames(2);
    EXPECT_FALSE(shown("Kurbutonu"));
    EXPECT_EQ(phone.keeps, 0) << "a fresh install has nothing to lose";
    phone.offer = true;
    t.frames(1);
    ASSERT_TRUE(shown("Kurbutonu"));
    t.click("Kurbutonu");
    t.frames(1);
    EXPECT_EQ(phone.installs, 1);
    EXPECT_FALSE(shown("Kurbutonu"));
    // Opened on saved progress: asked at once.
    t.prefs().setFloat(keys::eskiskor, 12.5f);
    t.engine.openScene("anamenü");
    t.frames(2);
    EXPECT_EQ(phone.keeps, 1);
    reklam::reklamsınıfı.reset();
}

// A run paused by the app going to the background is recorded so: its replay pauses where the run
// did, and plays back to the same final state.
TEST(PhoneReplay, ARunPausedInTheBackgroundPlaysBackToItsHash) {
    const std::string dir = testsupport::freshDir("phone-replay");
    {
        const testsupport::SilentProbe probe;
        testsupport::TestEngine t(dir, 13);
        stages::registerAll(t.engine);
        auto replays = std::make_unique<replay::Replays>(t.engine);
        replays->storeOpened();
        t.engine.openScene("anamenü");  // whose play button the demo player presses
        demo::Player demo;
        int pausedFrames = 0;
        for (int f = 0; f < 2400; ++f) {
            if (f == 900) t.engine.enterBackground();
            if (f == 1020) {  // the player carries on
                const eng::RectF r = t.scene().find("Oyunudurdurvedeametbutonu")->screenRect();
                t.engine.input().pointerDown(9, {r.centerX(), r.centerY()});
            }
            if (f == 1021) {
                const eng::RectF r = t.scene().find("Oyunudurdurvedeametbutonu")->screenRect();
                t.engine.input().pointerUp(9, {r.centerX(), r.centerY()});
            }
            replays->beforeFrame();
            if (f < 900 || f > 1022) demo.tick(t.engine);
            t.engine.frame(1.0f / 60.0f);
            if (t.engine.timeScale() == 0.0f) ++pausedFrames;
        }
        EXPECT_GT(pausedFrames, 100) << "the run paused and waited";
        EXPECT_EQ(t.engine.timeScale(), 1.0f);
        replays.reset();  // the run left as the program ends: it is kept as the last
    }
    reklam::reklamsınıfı.reset();  // the shared advert instance went with its engine
    replay::Replay r;
    std::string why;
    ASSERT_TRUE(replay::readReplayFile(dir + "/" + replay::kLastFile, r, &why)) << why;
    bool wentAway = false;
    for (const replay::Event& e : r.events) wentAway = wentAway || e.kind == replay::Event::Kind::Background;
    EXPECT_TRUE(wentAway) << "the app going to the background is in the recording";
    replay::Playback p(r);
    EXPECT_EQ(p.playToEnd().hash, r.finalHash) << "the same run, pause and all";
    std::filesystem::remove_all(dir);
}

TEST(Device, WithoutHooksNothingIsOfferedAndNothingHappens) {
    eng::Device d;
    EXPECT_FALSE(d.canVibrate());
    EXPECT_FALSE(d.installOffered());
    d.vibrate(100);
    d.install();
    d.keepSaves();
    EXPECT_TRUE(d.keepSavesAsked());
    const nlohmann::json s = d.state();
    EXPECT_EQ(s["vibrations"], nlohmann::json::array());
    EXPECT_EQ(s["installsAsked"], 0);
}

}  // namespace
