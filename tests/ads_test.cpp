// The simulated advertising SDK: loads in frames of game time, the banner strip, full-screen
// adverts and videos that hold the input until their close button is pressed, and the reward
// raised on the SDK's own thread.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/sdk/ads.h"
#include "support/test_engine.h"

using namespace eng;
using namespace eng::ads;
using testsupport::TestEngine;

namespace {

// The network is a single instance shared by the whole test program, so loads, banners and
// settings of one test are still there in the next unless it is reset.
AdNetwork& net() { return AdNetwork::instance(); }

Vec2 centre(RectF r) { return {r.centerX(), r.centerY()}; }

/// A finger taps at a point of the logical screen, through the engine's pointer path.
void tapAt(Engine& e, Vec2 p, int64_t finger = 3) {
    // Down and up are sent with no frame between them. Tests check right after a tap that the
    // advert has gone, so closing has to happen in the pointer event itself and not at the next
    // tick.
    e.input().pointerDown(finger, p);
    e.input().pointerUp(finger, p);
}

/// Records what an overlay draws.
struct RecordingCanvas : Canvas {
    // One draw call. The kind is "rect", "sprite" or "text", and the text stays empty for the
    // first two.
    struct Item {
        std::string kind;
        RectF r;
        std::string text;
    };
    std::vector<Item> items;
    // Not recorded, so an empty item list means that no rectangle, sprite or text was drawn.
    void clear(Color) override {}
    void fillRect(const RectF& r, Color) override { items.push_back({"rect", r, {}}); }
    void drawSprite(const Sprite&, const RectF& d, float, Color) override { items.push_back({"sprite", d, {}}); }
    // The view is copied into a string because the list is read after the call, when the caller's
    // characters may be gone.
    void drawText(std::string_view s, const RectF& box, int, Color, TextAlign, bool) override {
        items.push_back({"text", box, std::string(s)});
    }
    // Matches a part of a text, so a caption can be found without knowing all of the words drawn
    // with it.
    bool hasText(const std::string& part) const {
        for (const auto& i : items)
            if (i.kind == "text" && i.text.find(part) != std::string::npos) return true;
        return false;
    }
    // Compares floats exactly: it finds a sprite only when the overlay passes on the very
    // rectangle, with no scaling or rounding.
    bool hasSpriteAt(RectF r) const {
        for (const auto& i : items)
            if (i.kind == "sprite" && i.r.x == r.x && i.r.y == r.y && i.r.w == r.w && i.r.h == r.h) return true;
        return false;
    }
};

/// What a reward handler saw, written on the SDK's thread and read after the join.
struct RewardLog {
    // Guards the writes of the handler. Tests read the fields without it, which holds only because
    // a headless run waits for the raise before its frame ends.
    std::mutex m;
    int calls = 0;
    std::thread::id thread;
    RewardedAd* sender = nullptr;
    Reward reward;
    // The handler keeps a pointer to this log, so the log must outlive each raise. Tests declare
    // it before the video, which makes it the later of the two to be destroyed.
    RewardedAd::RewardHandler handler() {
        return [this](RewardedAd* s, const Reward& r) {
            std::lock_guard<std::mutex> lock(m);
            ++calls;
            thread = std::this_thread::get_id();
            sender = s;
            reward = r;
        };
    }
};

// Gives each test a clean network attached to a fresh engine. Loads and countdowns advance with
// that engine's frames, and the game buttons write to a list that shows whether input got past an
// advert.
class AdsSdk : public ::testing::Test {
protected:
    void SetUp() override {
        // Reset comes before attach, so the engine never meets an advert or a load left by an
        // earlier test.
        net().reset();
        net().attach(t.engine);
    }
    void TearDown() override {
        // GoogleTest calls this before the fixture's members are destroyed, so the network lets go
        // of the engine while it is still alive.
        net().detach();
        net().reset();
    }

    // Takes the first overlay of the engine, which is the network's. It needs the network to be
    // attached to this engine.
    Overlay& overlay() { return *t.engine.overlays().at(0); }

    /// A scene with a game button in the middle of the screen and one under the close button.
    void openSceneWithButtons() {
        // The corner button spans x 400 to 540 and y 0 to 120, the top right of the screen, so a
        // tap on the close button that leaked through would be recorded as a press.
        t.open("oyun", 0, [this](Scene& s) {
            for (auto [name, rect] : {std::pair{"Ortabutonu", RectF{170, 430, 200, 100}},
                                      std::pair{"Köşebutonu", RectF{400, 0, 140, 120}}}) {
                Object& o = s.createWidget(name, rect);
                auto& b = o.add<Button>();
                // The name is copied into the handler because the loop variable is gone by the
                // time a button is pressed.
                b.onPress = [this, n = std::string(name)] { pressed.push_back(n); };
            }
        });
    }

    TestEngine t;
    std::vector<std::string> pressed;
};

// ---- loading --------------------------------------------------------------------------------

TEST_F(AdsSdk, LoadsCompleteAfterTheirFillDelayCountedInFrames) {
    struct Case {
        Fill fill;
        int frames;  // the frame on which the load answers
        bool loads;
    };
    // A load without fill also answers at frame 60, but with a failure. Only the slow setting
    // moves the answer, to frame 600.
    for (Case c : {Case{Fill::Fill, 60, true}, Case{Fill::Slow, 600, true}, Case{Fill::NoFill, 60, false}}) {
        SCOPED_TRACE(int(c.fill));
        net().reset();
        net().setFill(c.fill);
        BannerView banner(kTestBannerUnitId, AdSize::FullWidth(), AdPosition::Bottom);
        InterstitialAd full(kTestInterstitialUnitId);
        RewardedAd video(kTestRewardedUnitId);
        banner.LoadAd(AdRequestBuilder().Build());
        full.LoadAd(AdRequestBuilder().Build());
        video.LoadAd(AdRequestBuilder().Build());
        // The setting in force when a load starts is the one it keeps.
        net().setFill(c.fill == Fill::Fill ? Fill::NoFill : Fill::Fill);

        // Stops one frame short of the answer, at 59 or 599, so that the single frame below pins
        // the exact moment.
        t.frames(c.frames - 1);
        EXPECT_FALSE(banner.IsLoaded() || full.IsLoaded() || video.IsLoaded());
        EXPECT_EQ(net().pendingLoads(), 3u);
        t.frames(1);
        EXPECT_EQ(banner.IsLoaded(), c.loads);
        EXPECT_EQ(full.IsLoaded(), c.loads);
        EXPECT_EQ(video.IsLoaded(), c.loads);
        EXPECT_EQ(net().pendingLoads(), 0u);
        // 700 frames is longer than the slowest delay of 600: a failed load is not tried again
        // under the new setting, and a loaded advert does not lapse.
        t.frames(700);
        EXPECT_EQ(full.IsLoaded(), c.loads);
    }
}

// The delay is counted in ticks from an attached engine. The 120 frames in between are twice what
// the load needs, yet they count for nothing, and the load survives to finish 60 frames after the
// network is attached again.
TEST_F(AdsSdk, LoadsWaitWhileTheNetworkIsNotAttachedToAnEngine) {
    InterstitialAd full(kTestInterstitialUnitId);
    full.LoadAd(AdRequestBuilder().Build());
    net().detach();
    t.frames(120);
    EXPECT_FALSE(full.IsLoaded());
    net().attach(t.engine);
    t.frames(60);
    EXPECT_TRUE(full.IsLoaded());
}

// Matching is case-sensitive: "fill" is taken and "Fill" is refused. The output is checked only on
// success, so callers should not rely on its value after a refusal.
TEST_F(AdsSdk, FillParsesTheProgramOption) {
    struct Case {
        const char* text;
        bool ok;
        Fill fill;
    };
    for (Case c : {Case{"fill", true, Fill::Fill}, Case{"nofill", true, Fill::NoFill}, Case{"slow", true, Fill::Slow},
                   Case{"Fill", false, Fill::Fill}, Case{"", false, Fill::Fill}}) {
        Fill f = Fill::Fill;
        EXPECT_EQ(AdNetwork::parseFill(c.text, f), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(f, c.fill) << c.text;
        }
    }
}

// ---- banners --------------------------------------------------------------------------------

TEST_F(AdsSdk, BannerIsAStripAlongTheBottomOnceLoadedAndHideHidesThatOneOnly) {
    BannerView a(kTestBannerUnitId, AdSize::FullWidth(), AdPosition::Bottom);
    // Held by pointer so that this handle can be dropped halfway through the test while the other
    // lives on.
    auto b = std::make_unique<BannerView>(kTestBannerUnitId, AdSize::FullWidth(), AdPosition::Bottom);
    for (BannerView* v : {&a, b.get()}) {
        v->LoadAd(AdRequestBuilder().Build());
        v->Show();  // before the load completes: it appears once loaded
    }
    t.frames(59);
    // Both were asked to show, but a banner counts as shown only once its load is complete.
    EXPECT_EQ(net().shownBanners(), 0u);
    t.frames(1);
    EXPECT_EQ(net().shownBanners(), 2u);
    // Unlike a full-screen advert, a banner leaves the game's input alone.
    EXPECT_FALSE(overlay().holdsInput());

    nlohmann::json s = net().state();
    EXPECT_TRUE(s["bannerShown"].get<bool>());
    ASSERT_EQ(s["banners"].size(), 2u);
    EXPECT_EQ(s["banners"][0]["x"].get<float>(), 0.0f);
    EXPECT_EQ(s["banners"][0]["w"].get<float>(), float(kLogicalWidth));
    // The top edge plus the height gives the bottom of the logical screen, so the strip sits flush
    // with it whatever its height.
    EXPECT_EQ(s["banners"][0]["y"].get<float>() + s["banners"][0]["h"].get<float>(), float(kLogicalHeight));
    EXPECT_GE(s["banners"][0]["h"].get<float>(), 60.0f);

    a.Hide();
    EXPECT_FALSE(a.IsShown());
    EXPECT_TRUE(b->IsShown());
    EXPECT_EQ(net().shownBanners(), 1u);

    // Dropping a handle neither hides nor removes its banner: nothing asked it to go.
    b.reset();
    // One frame gives the network the chance to tidy up, so a removal put off until the next tick
    // would be noticed.
    t.frames(1);
    EXPECT_EQ(net().shownBanners(), 1u);

    a.Show();  // hidden, not destroyed
    EXPECT_TRUE(a.IsShown());
    // The two are the banner just shown again and the one whose handle is gone. The count of
    // banners made stays at 2, so showing again reuses the old banner.
    EXPECT_EQ(net().shownBanners(), 2u);
    EXPECT_EQ(net().bannersMade(), 2u);
}

// ---- full-screen adverts ----------------------------------------------------------------------

TEST_F(AdsSdk, FullScreenAdvertCoversTheScreenAndHoldsInputUntilItsCloseButtonIsPressed) {
    openSceneWithButtons();
    InterstitialAd full(kTestInterstitialUnitId);
    full.Show();  // not loaded: nothing
    EXPECT_FALSE(full.IsShowing());
    full.LoadAd(AdRequestBuilder().Build());
    t.frames(60);
    ASSERT_TRUE(full.IsLoaded());

    full.Show();
    EXPECT_TRUE(full.IsShowing());
    EXPECT_TRUE(net().isShowingFullScreen());
    EXPECT_FALSE(full.IsLoaded());  // a shown advert counts as not loaded
    EXPECT_TRUE(overlay().holdsInput());
    nlohmann::json s = net().state();
    EXPECT_EQ(s["fullScreen"]["kind"], "interstitial");
    EXPECT_EQ(s["fullScreen"]["close"]["x"].get<float>(), kCloseButton.x);
    EXPECT_EQ(s["fullScreen"]["close"]["w"].get<float>(), kCloseButton.w);
    EXPECT_GE(kCloseButton.w, 64.0f);
    EXPECT_GE(kCloseButton.h, 64.0f);
    EXPECT_GT(kCloseButton.x, float(kLogicalWidth) / 2);  // top right

    // The middle button centres on (270, 480), from 170 + 200 / 2 and 430 + 100 / 2, well away
    // from the close button in the corner.
    t.press("Ortabutonu");
    t.release("Ortabutonu");
    t.frames(10);
    EXPECT_TRUE(full.IsShowing());  // a tap beside the close button does not close it
    // A press that leaves the close button before it lifts does not close it either.
    t.engine.input().pointerDown(4, centre(kCloseButton));
    // The finger lifts over the middle button, so neither the advert nor the game button below may
    // react.
    t.engine.input().pointerUp(4, {270, 480});
    EXPECT_TRUE(full.IsShowing());

    tapAt(t.engine, centre(kCloseButton));
    EXPECT_FALSE(full.IsShowing());
    EXPECT_FALSE(net().isShowingFullScreen());
    EXPECT_FALSE(overlay().holdsInput());
    EXPECT_TRUE(pressed.empty()) << "the game got a pointer while the advert covered it";

    // The same press now arrives, which proves that the list was empty above because the advert
    // held the input and not because the button was dead.
    t.press("Ortabutonu");
    t.release("Ortabutonu");
    EXPECT_EQ(pressed, std::vector<std::string>{"Ortabutonu"});

    full.Show();  // shown once: not loaded until loaded again
    EXPECT_FALSE(full.IsShowing());
    full.LoadAd(AdRequestBuilder().Build());
    t.frames(60);
    EXPECT_TRUE(full.IsLoaded());
}

TEST_F(AdsSdk, BackKeyClosesAFullScreenAdvertOrVideoOnceItsCloseButtonShowsAndNeverReachesTheGame) {
    openSceneWithButtons();
    // Escape now presses the middle button, so a key that slips past the advert leaves its name in
    // the pressed list.
    t.engine.bindKey({"escape", "Ortabutonu", false});
    auto key = [&] {
        t.engine.input().keyEvent("escape", true);
        t.engine.input().keyEvent("escape", false);
    };
    auto drawsTheCross = [&] {
        // A new canvas for each call, so a cross drawn earlier cannot count for the current state.
        RecordingCanvas c;
        overlay().draw(c);
        return c.hasText("\xC3\x97");
    };
    InterstitialAd full(kTestInterstitialUnitId);
    RewardedAd video(kTestRewardedUnitId);
    // Four rounds: an advert and a video, each with the close button there at once and after one
    // second. The handles are reused, so both are loaded again at the start of a round.
    for (const float delay : {0.0f, 1.0f}) {
        for (const bool isVideo : {false, true}) {
            SCOPED_TRACE(std::string(isVideo ? "video" : "advert") + " after " + std::to_string(delay) + " s");
            net().setCloseDelay(delay);
            full.LoadAd(AdRequestBuilder().Build());
            video.LoadAd(AdRequestBuilder().Build());
            t.frames(60);
            if (isVideo)
                video.Show();
            else
                full.Show();
            ASSERT_TRUE(net().isShowingFullScreen());
            if (delay > 0.0f) {
                // 30 frames are half a second of the one-second delay. The 30 after the early
                // attempts complete it, at 60 frames.
                t.frames(30);
                EXPECT_FALSE(net().closeButtonShown());
                EXPECT_EQ(net().state()["fullScreen"]["closeShown"], false);
                EXPECT_FALSE(drawsTheCross());
                key();
                tapAt(t.engine, centre(kCloseButton));
                EXPECT_TRUE(net().isShowingFullScreen()) << "early, neither the key nor a tap closes it";
                t.frames(30);
            }
            EXPECT_TRUE(net().closeButtonShown());
            EXPECT_EQ(net().state()["fullScreen"]["closeShown"], true);
            EXPECT_TRUE(drawsTheCross());
            key();
            EXPECT_FALSE(net().isShowingFullScreen());
            EXPECT_TRUE(pressed.empty()) << "the game got the key while the advert covered it";
        }
    }
    // With nothing covering the game, the key reaches the button. Exactly one entry shows both
    // that the binding works and that no earlier key got through.
    key();
    EXPECT_EQ(pressed, std::vector<std::string>{"Ortabutonu"});
}

TEST_F(AdsSdk, OneFullScreenAdvertAtATime) {
    InterstitialAd full(kTestInterstitialUnitId);
    RewardedAd video(kTestRewardedUnitId);
    full.LoadAd(AdRequestBuilder().Build());
    video.LoadAd(AdRequestBuilder().Build());
    t.frames(60);
    full.Show();
    video.Show();
    EXPECT_FALSE(video.IsShowing());
    EXPECT_TRUE(video.IsLoaded());  // refused, so still loaded
    // Closes the advert from code, without a tap, and returns true because there was one to close.
    // The screen is then free for the video that was refused.
    EXPECT_TRUE(net().closeShown());
    video.Show();
    EXPECT_TRUE(video.IsShowing());
    EXPECT_TRUE(net().isShowingVideo());
}

// ---- the rewarded video ---------------------------------------------------------------------

TEST_F(AdsSdk, VideoRaisesTheRewardOnTheSdksOwnThreadAfterItsCountdown) {
    for (double amount : {0.0, 10.0}) {  // 0: the default amount
        SCOPED_TRACE(amount);
        net().reset();
        // The first round leaves the amount unset and expects a reward of 1, and the second sets
        // 10 and expects it unchanged.
        if (amount != 0.0) net().setRewardAmount(amount);
        RewardLog log;
        RewardedAd video(kTestRewardedUnitId);
        video.OnUserEarnedReward(log.handler());
        video.LoadAd(AdRequestBuilder().Build());
        t.frames(60);
        video.Show();
        EXPECT_FALSE(video.IsLoaded());
        // Read before any frame has run, so the countdown is still at its full length.
        EXPECT_FLOAT_EQ(net().countdownLeft(), kVideoSeconds);

        // The countdown lasts 300 frames, 5 seconds at 60 frames a second: nothing is raised at
        // frame 299, and the reward comes with the next.
        t.frames(299);
        EXPECT_EQ(log.calls, 0);
        EXPECT_GT(net().countdownLeft(), 0.0f);
        EXPECT_EQ(net().state()["fullScreen"]["rewardEarned"], false);
        t.frames(1);
        // Stops the test here on failure, since the thread, sender and reward below mean nothing
        // without a call.
        ASSERT_EQ(log.calls, 1);
        EXPECT_NE(log.thread, std::this_thread::get_id());
        EXPECT_EQ(log.sender, &video);
        EXPECT_EQ(log.reward.type, "coins");
        EXPECT_EQ(log.reward.amount, amount == 0.0 ? 1.0 : amount);

        // The video stays until closed, and rewards once.
        t.frames(120);
        EXPECT_TRUE(video.IsShowing());
        EXPECT_EQ(net().state()["fullScreen"]["rewardEarned"], true);
        tapAt(t.engine, centre(kCloseButton));
        EXPECT_FALSE(video.IsShowing());
        t.frames(10);
        EXPECT_EQ(log.calls, 1);
    }
}

TEST_F(AdsSdk, VideoClosedBeforeItsCountdownEndsGivesNoReward) {
    RewardLog log;
    RewardedAd video(kTestRewardedUnitId);
    video.OnUserEarnedReward(log.handler());
    video.LoadAd(AdRequestBuilder().Build());
    t.frames(60);
    video.Show();
    // Two frames short of the 300 that earn the reward. The 600 frames after closing would expose
    // a countdown that went on running unseen.
    t.frames(298);
    tapAt(t.engine, centre(kCloseButton));
    EXPECT_FALSE(video.IsShowing());
    t.frames(600);
    EXPECT_EQ(log.calls, 0);
}

TEST_F(AdsSdk, VideoWhoseHandleIsDroppedWhileShowingRaisesNothingAndStillCloses) {
    RewardLog log;
    auto video = std::make_unique<RewardedAd>(kTestRewardedUnitId);
    video->OnUserEarnedReward(log.handler());
    video->LoadAd(AdRequestBuilder().Build());
    t.frames(60);
    video->Show();
    // The video on screen belongs to the network, not to the handle: it stays up and can be
    // closed, but there is no longer a handle to raise the reward for. The 400 frames below run
    // well past the countdown.
    video.reset();
    t.frames(400);
    EXPECT_EQ(log.calls, 0);
    EXPECT_TRUE(net().isShowingVideo());
    tapAt(t.engine, centre(kCloseButton));
    EXPECT_FALSE(net().isShowingFullScreen());
}

// A windowed engine does not wait for the raise: the handler runs beside the main thread, and
// only what it posts to the main-thread queue reaches the game, at the next drain.
TEST_F(AdsSdk, WindowedRunsRaiseTheRewardBesideTheMainThread) {
    t.engine.setHeadless(false);
    // Atomic because the SDK's thread adds to it. The plain thread id beside it is written on that
    // thread too, and so is read only after the wait for rewards.
    std::atomic<int> raised{0};
    std::thread::id raisedOn, ranOn;
    int ranCount = 0;  // main thread only
    RewardedAd video(kTestRewardedUnitId);
    // Fetched here on the main thread and captured by value, so the handler needs nothing of the
    // engine but its queue.
    MainThreadQueue* queue = &t.engine.mainThread();
    video.OnUserEarnedReward([&, queue](RewardedAd*, const Reward&) {
        raisedOn = std::this_thread::get_id();
        raised.fetch_add(1);
        queue->post([&] {
            ranOn = std::this_thread::get_id();
            ++ranCount;
        });
    });
    video.LoadAd(AdRequestBuilder().Build());
    // Tick the network alone (no drawing): the frame is the engine's, the timing the SDK's.
    for (int i = 0; i < 60; ++i) overlay().tick(1.0f / 60.0f);
    video.Show();
    for (int i = 0; i < 300; ++i) overlay().tick(1.0f / 60.0f);
    // Still zero even if the handler has already run: ticking the overlay does not drain the
    // queue.
    EXPECT_EQ(ranCount, 0);
    // Blocks until the raise has finished. Without it, the checks of the handler's results and of
    // the queue size would race with the SDK's thread.
    net().waitForRewards();
    EXPECT_EQ(raised.load(), 1);
    EXPECT_NE(raisedOn, std::this_thread::get_id());
    EXPECT_EQ(queue->size(), 1u);
    // The posted work runs inside this call, on the calling thread, which is how a reward crosses
    // over to the game.
    queue->drain();
    EXPECT_EQ(ranCount, 1);
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

// ---- handles and drawing --------------------------------------------------------------------

TEST_F(AdsSdk, HandlesOutliveTheEngineThatShowedThem) {
    auto banner = std::make_shared<BannerView>(kTestBannerUnitId, AdSize::FullWidth(), AdPosition::Bottom);
    auto full = std::make_shared<InterstitialAd>(kTestInterstitialUnitId);
    auto video = std::make_shared<RewardedAd>(kTestRewardedUnitId);
    {
        TestEngine other;
        // Attaching moves the network from the fixture's engine to this one with no detach in
        // between, so the loads below count this engine's frames.
        net().attach(other.engine);
        banner->LoadAd(AdRequestBuilder().Build());
        full->LoadAd(AdRequestBuilder().Build());
        video->LoadAd(AdRequestBuilder().Build());
        banner->Show();
        other.frames(60);
        full->Show();
        // Must come before the block ends and destroys the engine, or the network would keep hold
        // of a dead one.
        net().detach();
    }
    // What is shown is kept by the network, so handles answer, hide and refuse as usual while no
    // engine is attached.
    EXPECT_TRUE(banner->IsShown());
    EXPECT_TRUE(full->IsShowing());
    banner->Hide();
    video->Show();  // refused: the interstitial still covers the screen
    EXPECT_FALSE(video->IsShowing());
    net().attach(t.engine);
    // The interstitial covers the new engine as soon as the network is attached, before any frame
    // has run.
    EXPECT_TRUE(overlay().holdsInput());
    tapAt(t.engine, centre(kCloseButton));
    // The video was loaded under the first engine and refused once. It is still loaded, so it can
    // be shown now without another load.
    video->Show();
    EXPECT_TRUE(video->IsShowing());
}

TEST_F(AdsSdk, DrawsABottomStripAndFullScreenCoversWithACloseButton) {
    BannerView banner(kTestBannerUnitId, AdSize::FullWidth(), AdPosition::Bottom);
    InterstitialAd full(kTestInterstitialUnitId);
    RewardedAd video(kTestRewardedUnitId);
    banner.LoadAd(AdRequestBuilder().Build());
    full.LoadAd(AdRequestBuilder().Build());
    video.LoadAd(AdRequestBuilder().Build());
    banner.Show();
    {
        RecordingCanvas c;
        overlay().draw(c);
        EXPECT_TRUE(c.items.empty()) << "drawn before it loaded";
    }
    t.frames(60);
    {
        RecordingCanvas c;
        overlay().draw(c);
        ASSERT_FALSE(c.items.empty());
        EXPECT_TRUE(c.hasSpriteAt(kBannerRect));
        EXPECT_TRUE(c.hasText("Test Ad"));
        // Each item has to lie between the top and bottom edges of the strip, so the banner draws
        // nothing over the game above it.
        for (const auto& i : c.items) {
            EXPECT_GE(i.r.y, kBannerRect.y) << i.kind << " " << i.text;
            EXPECT_LE(i.r.y + i.r.h, kBannerRect.y + kBannerRect.h) << i.kind << " " << i.text;
        }
    }
    const RectF whole{0, 0, float(kLogicalWidth), float(kLogicalHeight)};
    full.Show();
    {
        RecordingCanvas c;
        overlay().draw(c);
        EXPECT_TRUE(c.hasSpriteAt(whole));
        EXPECT_TRUE(c.hasSpriteAt(kCloseButton));
        EXPECT_TRUE(c.hasText("Test Ad"));
    }
    // The interstitial has to go first, or the video would be refused and the draw below would
    // still show the old cover.
    net().closeShown();
    video.Show();
    {
        RecordingCanvas c;
        overlay().draw(c);
        EXPECT_TRUE(c.hasSpriteAt(whole));
        EXPECT_TRUE(c.hasSpriteAt(kCloseButton));
        EXPECT_TRUE(c.hasText("Reward in 5 s"));
    }
    // Runs out the 5-second countdown. The caption changes although no reward handler was set, and
    // the video stays on screen to draw it.
    t.frames(300);
    {
        RecordingCanvas c;
        overlay().draw(c);
        EXPECT_TRUE(c.hasText("Reward earned"));
    }
}

}  // namespace
