/*
 * Simulates an advert network inside the program: loads finish after counted frame time, adverts
 * are drawn as an overlay over the game, and rewards are raised through a separate callback
 * helper. A handle and the network's list share one AdState, so what a handle sets in Show or Hide
 * is read by the network when it draws, and what tick changes is read back through the handle.
 * Control enters from two sides: handle calls start loads and showings, while the engine drives
 * tick, draw and pointer events through the attached Screen. Loads and countdowns move only in
 * tick, so without an attached engine they stand still. At most one full-screen advert is up at a
 * time, and it must have finished loading first.
 */
#include "platform/sdk/ads.h"

#include <algorithm>
#include <cmath>

#include "platform/render/canvas.h"
#include "platform/render/sprite.h"
#include "platform/sdk/sdk_callbacks.h"
#include "platform/world/engine.h"
#include "platform/world/input.h"

namespace eng::ads {

namespace {

// Game time is counted in whole microseconds, so that a headless run (frames of exactly 1/60 s)
// completes a 1 s load on its 60th frame every time, free of float summation drift.
int64_t micros(float seconds) { return int64_t(std::llround(double(seconds) * 1e6)); }

// The values index Impl::made, so a further kind needs a larger array there as well as a name in
// kindName.
enum class Kind { Banner, Interstitial, Rewarded };

const char* kindName(Kind k) {
    switch (k) {
        case Kind::Banner: return "banner";
        case Kind::Interstitial: return "interstitial";
        case Kind::Rewarded: return "rewarded";
    }
    // Reached only by a value outside the enum; the switch covers the named ones.
    return "";
}

// parseFill compares its input with these strings and state() writes them out, so option and dump
// share one spelling.
const char* fillName(Fill f) {
    switch (f) {
        case Fill::Fill: return "fill";
        case Fill::NoFill: return "nofill";
        case Fill::Slow: return "slow";
    }
    return "";
}

nlohmann::json rectJson(const RectF& r) { return {{"x", r.x}, {"y", r.y}, {"w", r.w}, {"h", r.h}}; }

}  // namespace

// One advert, shared between its handle and the network. Touched on the main thread only; the
// reward thread gets copies of what it needs.
struct AdState {
    Kind kind = Kind::Banner;
    std::string unitId;
    // Used by banners only; the full-screen kinds draw to the whole logical screen.
    AdPosition position = AdPosition::Bottom;
    // Cleared by the handle's destructor. The state itself lives on until tick finds no use for
    // it.
    bool handleAlive = true;
    bool loading = false;
    bool loaded = false;
    bool failed = false;
    // Taken from Impl::fill by startLoad; tick reads this copy when the delay ends, so a setFill
    // in between does not alter a load under way.
    Fill loadFill = Fill::Fill;
    // Microseconds until the load is answered; may end slightly below zero, since tick tests for
    // zero or less.
    int64_t loadLeftUs = 0;
    bool wantShown = false;  // banner: Show called and Hide not since
    bool showing = false;    // full-screen: on screen now
    bool earned = false;     // video: the reward was granted for this showing
    // Microseconds of video left before the reward; stays 0 for an interstitial.
    int64_t countdownUs = 0;
    int64_t closeInUs = 0;  // full-screen: game time left before the close button shows
    // The handle passed to the reward handler as sender. Null for other kinds and once the handle
    // is destroyed, which stops raiseReward.
    RewardedAd* owner = nullptr;
    RewardedAd::RewardHandler handler;

    // Computed from both flags, so Show and the end of a load may come in either order and the
    // banner appears when the second one happens.
    bool bannerOnScreen() const { return kind == Kind::Banner && wantShown && loaded; }
    RectF bannerRect() const {
        RectF r = kBannerRect;
        // kBannerRect lies at the bottom edge, so a top banner differs only in y.
        if (position == AdPosition::Top) r.y = 0.0f;
        return r;
    }
};

// ---------------------------------------------------------------------------------------------
// The network

struct AdNetwork::Impl {
    // What the engine sees: draws the adverts on screen and takes the pointers while one covers it.
    class Screen : public Overlay {
    public:
        explicit Screen(Impl& impl) : impl_(impl) {}
        // Banners leave the input with the game; only a full-screen advert takes it.
        bool holdsInput() const override { return impl_.fullScreen != nullptr; }
        // On a phone the advert is an activity of its own, and the game's pauses behind it.
        bool pausesApp() const override { return impl_.fullScreen != nullptr; }
        void tick(float realDt) override { impl_.tick(realDt); }
        void pointerDown(Vec2 p) override {
            // Assigned on every press, so a press elsewhere cancels an earlier one. A press made
            // before the button shows does not count, even if the button appears before the finger
            // lifts.
            impl_.closePressed = impl_.closeShows() && kCloseButton.contains(p.x, p.y);
        }
        void pointerUp(Vec2 p) override {
            // Closing takes both a press and a release on the button; sliding off it before
            // lifting leaves the advert open.
            bool close = impl_.closePressed && impl_.closeShows() && kCloseButton.contains(p.x, p.y);
            impl_.closePressed = false;
            if (close) impl_.close();
        }
        // The back key does what the close button does, once the close button shows.
        void keyEvent(const std::string& key, bool down) override {
            if (key == "escape" && down && impl_.closeShows()) impl_.close();
        }
        void draw(Canvas& canvas) override { impl_.draw(canvas); }

    private:
        // A plain reference to the Impl that contains this object, so the two share one lifetime.
        Impl& impl_;
    };

    Impl();

    void add(const std::shared_ptr<AdState>& s) {
        ads.push_back(s);
        // Counts creations, so it does not drop when tick removes a state from the list.
        ++made[size_t(s->kind)];
    }
    // Restarts the delay if a load is already running. The loaded flag is left alone, so an advert
    // loaded earlier can still be shown while it loads again.
    void startLoad(AdState& s) {
        s.loading = true;
        s.failed = false;
        s.loadFill = fill;
        s.loadLeftUs = micros(fill == Fill::Slow ? kSlowSeconds : kFillSeconds);
    }
    void showFullScreen(const std::shared_ptr<AdState>& s) {
        // Does nothing when the load has not finished or when another full-screen advert is up;
        // the caller gets no signal, but can ask IsShowing.
        if (!s->loaded || fullScreen) return;
        // A showing uses up the load, so the next one needs a new LoadAd.
        s->loaded = false;
        s->showing = true;
        // Allows the same handle to earn again after a reload; tick grants a reward only while
        // this is false.
        s->earned = false;
        s->countdownUs = s->kind == Kind::Rewarded ? micros(kVideoSeconds) : 0;
        // Fixed at the start of the showing, so a later setCloseDelay applies from the next advert
        // on. With a delay of 0 the button shows at once.
        s->closeInUs = micros(closeDelay);
        fullScreen = s;
        // Makes sure a press left over from an earlier advert cannot close this one.
        closePressed = false;
    }
    bool closeShows() const { return fullScreen && fullScreen->closeInUs <= 0; }
    // Ends the showing whatever its countdown stands at. tick counts down only the advert in
    // fullScreen, so a video closed before it is earned gives no reward.
    bool close() {
        if (!fullScreen) return false;
        fullScreen->showing = false;
        fullScreen.reset();
        closePressed = false;
        return true;
    }

    void tick(float dt);
    void raiseReward(AdState& s);
    void joinThreads() { rewardRaises.join(); }
    void draw(Canvas& canvas) const;
    void drawBanner(Canvas& canvas, RectF r) const;
    void drawFullScreen(Canvas& canvas, const AdState& s) const;

    Fill fill = Fill::Fill;
    double rewardAmount = 1.0;
    float closeDelay = 0.0f;
    Engine* engine = nullptr;
    std::vector<std::shared_ptr<AdState>> ads;  // in the order made
    // Owns a share of the state, so an advert stays on screen after its handle is destroyed.
    std::shared_ptr<AdState> fullScreen;        // the full-screen advert or video on screen
    SdkCallbacks rewardRaises;
    size_t made[3] = {0, 0, 0};
    bool closePressed = false;
    // Registered with the engine by address in attach. Impl sits on the heap behind a unique_ptr,
    // so that address holds as long as the network does.
    Screen screen{*this};

    // Pictures, built once (the canvas caches a texture per sprite).
    SpriteRef bannerBack, badge, openButton, interstitialBack, videoBack, star, playIcon, closeDisc;
};

// Builds each picture once as layers, several copied from an earlier layer and then altered.
// Because of those copies, a change to a source layer such as b or i also reaches the ones made
// from it.
AdNetwork::Impl::Impl() {
    SpriteLayer l;
    l.shape = Shape::Box;
    l.fill = rgb(0x6a11cb);
    l.pattern = Pattern::Stripes;
    l.patternColor = rgb(0x9b4dff, 150);
    l.patternScale = 5.0f;
    // The aspect is the banner strip's own width over height, so the stripes are not stretched
    // when drawn into it.
    bannerBack = makeSprite(l, kBannerRect.w / kBannerRect.h, 512);

    SpriteLayer b;
    b.shape = Shape::RoundedBox;
    b.cornerRadius = 0.3f;
    b.fill = rgb(0xffc93c);
    b.outline = rgb(0xffffff, 160);
    b.outlineWidth = 0.06f;
    badge = makeSprite(b, 2.0f, 128);

    // Keeps the badge's shape, corners and outline, and changes only the colours.
    SpriteLayer o = b;
    o.fill = rgb(0x34c759);
    o.pattern = Pattern::VGradient;
    o.patternColor = rgb(0x7ee08f);
    openButton = makeSprite(o, 2.6f, 128);

    SpriteLayer i;
    i.shape = Shape::Box;
    i.fill = rgb(0x6a11cb);
    i.pattern = Pattern::VGradient;
    i.patternColor = rgb(0x2575fc);
    SpriteLayer dots = i;
    // A transparent fill leaves just the sparkles visible, so the gradient layer below shows
    // through.
    dots.fill = rgb(0xffffff, 0);
    dots.pattern = Pattern::Sparkles;
    dots.patternColor = rgb(0xffffff, 90);
    dots.patternScale = 6.0f;
    interstitialBack = makeSprite({i, dots}, float(kLogicalWidth) / float(kLogicalHeight), 256);

    SpriteLayer v = i;
    v.fill = rgb(0xdd2476);
    v.patternColor = rgb(0xff8a3d);
    SpriteLayer vdots = dots;
    vdots.pattern = Pattern::Dots;
    vdots.patternColor = rgb(0xffffff, 45);
    vdots.patternScale = 10.0f;
    videoBack = makeSprite({v, vdots}, float(kLogicalWidth) / float(kLogicalHeight), 256);

    SpriteLayer s;
    s.shape = Shape::Star;
    s.fill = rgb(0xffc93c);
    s.outline = rgb(0xffffff, 200);
    s.outlineWidth = 0.04f;
    s.pattern = Pattern::RadialGlow;
    s.patternColor = rgb(0xfff3b0);
    star = makeSprite(s, 1.0f, 256);

    SpriteLayer disc;
    disc.shape = Shape::Circle;
    disc.fill = rgb(0xffffff, 235);
    SpriteLayer tri;
    tri.shape = Shape::Triangle;
    // The triangle's box runs from 0.36 to 0.74 across, centred at 0.55, a little right of the
    // disc's middle; down it runs from 0.28 to 0.72, centred at 0.5.
    tri.x = 0.36f;
    tri.y = 0.28f;
    tri.w = 0.38f;
    tri.h = 0.44f;
    // Zero degrees points up, so a quarter turn clockwise makes the play symbol.
    tri.rotationDeg = 90.0f;
    tri.fill = rgb(0xdd2476);
    playIcon = makeSprite({disc, tri}, 1.0f, 256);

    SpriteLayer c;
    c.shape = Shape::Circle;
    c.fill = rgb(0x10131f, 200);
    c.outline = rgb(0xffffff, 230);
    c.outlineWidth = 0.07f;
    closeDisc = makeSprite(c, 1.0f, 128);
}

// Advances the whole network by one frame: waits for earlier rewards, answers loads, runs down the
// close delay and the video, then drops unused states. The wait comes first, so a slow reward
// handler holds up the frame.
void AdNetwork::Impl::tick(float dt) {
    joinThreads();  // rewards raised in an earlier frame (windowed runs)
    int64_t us = micros(dt);
    for (auto& s : ads) {
        if (!s->loading) continue;
        // At 60 frames a second a step is 16667 microseconds. After 59 steps a 1,000,000 load has
        // 16,647 left, and the 60th takes it to -20, which completes it.
        s->loadLeftUs -= us;
        if (s->loadLeftUs > 0) continue;
        s->loading = false;
        // A refused load takes the full delay too, so the game sees it pending before it fails.
        if (s->loadFill == Fill::NoFill)
            s->failed = true;
        else
            s->loaded = true;
    }
    if (fullScreen && fullScreen->closeInUs > 0)
        fullScreen->closeInUs = std::max<int64_t>(0, fullScreen->closeInUs - us);
    // The earned test makes the reward fire once per showing, although the video stays up until it
    // is closed.
    if (fullScreen && fullScreen->kind == Kind::Rewarded && !fullScreen->earned) {
        fullScreen->countdownUs -= us;
        if (fullScreen->countdownUs <= 0) {
            // Removes any overshoot, so countdownLeft reports exactly 0 once the reward is
            // granted.
            fullScreen->countdownUs = 0;
            fullScreen->earned = true;
            raiseReward(*fullScreen);
        }
    }
    // Forget adverts nobody can reach any more: handle gone, not on screen, not wanted on screen.
    ads.erase(std::remove_if(ads.begin(), ads.end(),
                             [this](const std::shared_ptr<AdState>& s) {
                                 // A banner whose handle was destroyed without Hide is still
                                 // wanted, so it stays listed and on screen. Other kinds never set
                                 // wantShown and go as soon as their handle is gone and they are
                                 // not showing.
                                 return !s->handleAlive && !s->wantShown && s != fullScreen;
                             }),
              ads.end());
}

// Hands one reward to the game's handler through rewardRaises. With no live handle or no handler
// it does nothing, yet tick has already marked the video as earned, so a handler set later is not
// called for that showing.
void AdNetwork::Impl::raiseReward(AdState& s) {
    if (!s.owner || !s.handler) return;
    RewardedAd::RewardHandler handler = s.handler;
    RewardedAd* sender = s.owner;
    Reward reward{"coins", rewardAmount};
    // The lambda holds copies of the handler, the sender pointer and the reward, so it does not
    // read AdState while the main thread may be changing it.
    rewardRaises.raise([handler = std::move(handler), sender, reward] { handler(sender, reward); });
    // Headless runs wait for the raise, so that the frame at which a reward reaches the game's
    // main-thread queue is the same on every run. The handler still runs on the SDK's thread.
    if (engine && engine->headless()) joinThreads();
}

void AdNetwork::Impl::draw(Canvas& canvas) const {
    // Banners go down in creation order, so a later one covers an earlier one at the same edge;
    // the full-screen advert comes last and covers them all.
    for (const auto& s : ads)
        if (s->bannerOnScreen()) drawBanner(canvas, s->bannerRect());
    if (fullScreen) drawFullScreen(canvas, *fullScreen);
}

// Everything is placed relative to r, so the same code serves top and bottom banners.
void AdNetwork::Impl::drawBanner(Canvas& canvas, RectF r) const {
    const Color white = rgb(0xffffff);
    canvas.drawSprite(*bannerBack, r, 0.0f, white);
    canvas.fillRect({r.x, r.y, r.w, 3.0f}, rgb(0xffc93c));
    canvas.drawSprite(*badge, {r.x + 12.0f, r.y + 22.0f, 56.0f, 36.0f}, 0.0f, white);
    canvas.drawText("Ad", {r.x + 12.0f, r.y + 22.0f, 56.0f, 36.0f}, 22, rgb(0x10131f), TextAlign::Center, true);
    canvas.drawText("Test Ad", {r.x + 82.0f, r.y + 8.0f, 320.0f, 38.0f}, 30, white, TextAlign::Left, true);
    canvas.drawText("A simulated banner for testing", {r.x + 82.0f, r.y + 44.0f, 320.0f, 28.0f}, 17, rgb(0xe9dcff),
                    TextAlign::Left, false);
    // 128 in from the right edge and 114 wide, which leaves a margin of 14 pixels.
    RectF open{r.x + r.w - 128.0f, r.y + 18.0f, 114.0f, 44.0f};
    canvas.drawSprite(*openButton, open, 0.0f, white);
    canvas.drawText("Open", open, 22, white, TextAlign::Center, true);
}

void AdNetwork::Impl::drawFullScreen(Canvas& canvas, const AdState& s) const {
    const Color white = rgb(0xffffff);
    const RectF screenRect{0.0f, 0.0f, float(kLogicalWidth), float(kLogicalHeight)};
    bool video = s.kind == Kind::Rewarded;
    canvas.drawSprite(video ? *videoBack : *interstitialBack, screenRect, 0.0f, white);

    canvas.drawSprite(*badge, {24.0f, 28.0f, 140.0f, 56.0f}, 0.0f, white);
    canvas.drawText("Test Ad", {24.0f, 28.0f, 140.0f, 56.0f}, 26, rgb(0x10131f), TextAlign::Center, true);

    if (video) {
        canvas.drawSprite(*playIcon, {150.0f, 240.0f, 240.0f, 240.0f}, 0.0f, white);
        canvas.drawText("Rewarded video", {0.0f, 540.0f, screenRect.w, 80.0f}, 52, white, TextAlign::Center, true);
        RectF bar{60.0f, 700.0f, 420.0f, 18.0f};
        float total = float(micros(kVideoSeconds));
        // With 2,500,000 of 5,000,000 microseconds left, done is 0.5 and the bar fills 210 of its
        // 420 pixels.
        float done = s.earned ? 1.0f : 1.0f - float(s.countdownUs) / total;
        canvas.fillRect(bar, rgb(0x10131f, 140));
        canvas.fillRect({bar.x, bar.y, bar.w * std::clamp(done, 0.0f, 1.0f), bar.h}, rgb(0xffc93c));
        std::string line;
        if (s.earned) {
            line = "Reward earned!";
        } else {
            // Rounded up, so 4,983,333 microseconds reads as 5 s. It does not show 0, because tick
            // marks the video earned in the same step that the countdown runs out.
            int secs = int(std::ceil(double(s.countdownUs) / 1e6));
            line = "Reward in " + std::to_string(secs) + " s";
        }
        canvas.drawText(line, {0.0f, 620.0f, screenRect.w, 60.0f}, 34, white, TextAlign::Center, true);
        canvas.drawText(s.earned ? "Close the advert to go on" : "Closing early gives no reward",
                        {0.0f, 740.0f, screenRect.w, 40.0f}, 22, rgb(0xffe3ef), TextAlign::Center, false);
    } else {
        canvas.drawSprite(*star, {130.0f, 220.0f, 280.0f, 280.0f}, 0.0f, white);
        canvas.drawText("Test Ad", {0.0f, 540.0f, screenRect.w, 90.0f}, 72, white, TextAlign::Center, true);
        canvas.drawText("Full-screen advert", {0.0f, 630.0f, screenRect.w, 50.0f}, 34, white, TextAlign::Center, true);
        canvas.drawText("A simulated advert. Close it to go on.", {0.0f, 690.0f, screenRect.w, 40.0f}, 22,
                        rgb(0xdfe8ff), TextAlign::Center, false);
    }

    if (s.closeInUs > 0) {
        // Until the close button shows, the seconds left stand faintly in its place.
        canvas.drawSprite(*closeDisc, kCloseButton, 0.0f, rgb(0xffffff, 90));
        const int secs = int(std::ceil(double(s.closeInUs) / 1e6));
        canvas.drawText(std::to_string(secs), kCloseButton, 30, rgb(0xffffff, 160), TextAlign::Center, true);
        // Leaves before the cross is drawn, so the cross appears exactly when closeShows starts to
        // accept presses.
        return;
    }
    canvas.drawSprite(*closeDisc, kCloseButton, 0.0f, white);
    canvas.drawText("\xC3\x97", kCloseButton, 52, white, TextAlign::Center, true);  // U+00D7
}

AdNetwork::AdNetwork() : impl_(std::make_unique<Impl>()) {}

// Waits for rewards still being raised before Impl and its members are destroyed.
AdNetwork::~AdNetwork() { impl_->joinThreads(); }

AdNetwork& AdNetwork::instance() {
    // Created at the first call. Handle constructors come through here, so the network exists
    // before any advert is added to it.
    static AdNetwork network;
    return network;
}

void AdNetwork::setFill(Fill fill) { impl_->fill = fill; }
Fill AdNetwork::fill() const { return impl_->fill; }

// Accepts the exact lower-case names only, and leaves out unchanged when it returns false.
bool AdNetwork::parseFill(const std::string& text, Fill& out) {
    for (Fill f : {Fill::Fill, Fill::NoFill, Fill::Slow}) {
        if (text == fillName(f)) {
            out = f;
            return true;
        }
    }
    return false;
}

void AdNetwork::setRewardAmount(double amount) { impl_->rewardAmount = amount; }
double AdNetwork::rewardAmount() const { return impl_->rewardAmount; }
// A negative delay is treated as none.
void AdNetwork::setCloseDelay(float seconds) { impl_->closeDelay = std::max(0.0f, seconds); }

void AdNetwork::attach(Engine& engine) {
    // Attaching the same engine again must not add the overlay a second time, or each frame would
    // tick the loads twice.
    if (impl_->engine == &engine) return;
    // Takes the overlay off the previous engine first, so the network serves one engine at a time.
    detach();
    impl_->engine = &engine;
    engine.addOverlay(&impl_->screen);
}

// Can be called with nothing attached. Loads, banners and a showing advert are kept, and carry on
// once an engine is attached again.
void AdNetwork::detach() {
    impl_->joinThreads();
    if (impl_->engine) impl_->engine->removeOverlay(&impl_->screen);
    impl_->engine = nullptr;
    impl_->closePressed = false;
}

bool AdNetwork::attached() const { return impl_->engine != nullptr; }

// Counted afresh from the list at each call, so there is no separate total to keep in step with
// Show, Hide and tick.
size_t AdNetwork::shownBanners() const {
    return size_t(std::count_if(impl_->ads.begin(), impl_->ads.end(),
                                [](const std::shared_ptr<AdState>& s) { return s->bannerOnScreen(); }));
}

size_t AdNetwork::bannersMade() const { return impl_->made[size_t(Kind::Banner)]; }
size_t AdNetwork::interstitialsMade() const { return impl_->made[size_t(Kind::Interstitial)]; }
size_t AdNetwork::rewardedMade() const { return impl_->made[size_t(Kind::Rewarded)]; }

size_t AdNetwork::pendingLoads() const {
    return size_t(std::count_if(impl_->ads.begin(), impl_->ads.end(),
                                [](const std::shared_ptr<AdState>& s) { return s->loading; }));
}

bool AdNetwork::isShowingFullScreen() const { return impl_->fullScreen != nullptr; }

bool AdNetwork::isShowingVideo() const { return impl_->fullScreen && impl_->fullScreen->kind == Kind::Rewarded; }

float AdNetwork::countdownLeft() const {
    if (!isShowingVideo()) return 0.0f;
    return float(double(impl_->fullScreen->countdownUs) / 1e6);
}

bool AdNetwork::closeButtonShown() const { return impl_->closeShows(); }

// Does not ask closeShows, so unlike a tap or the back key it also closes an advert during its
// close delay.
bool AdNetwork::closeShown() { return impl_->close(); }

void AdNetwork::waitForRewards() { impl_->joinThreads(); }

// Joins and closes before clearing the list, so that no reward is under way and a handle to the
// advert on screen reads IsShowing as false. The engine stays attached.
void AdNetwork::reset() {
    impl_->joinThreads();
    impl_->close();
    impl_->ads.clear();
    impl_->fill = Fill::Fill;
    impl_->rewardAmount = 1.0;
    impl_->closeDelay = 0.0f;
    for (size_t& n : impl_->made) n = 0;
}

// Lists banners on screen separately from all adverts the network still holds, so a loaded but
// hidden banner appears in adverts alone.
nlohmann::json AdNetwork::state() const {
    using nlohmann::json;
    json j;
    j["fill"] = fillName(impl_->fill);
    j["rewardAmount"] = impl_->rewardAmount;
    j["pendingLoads"] = pendingLoads();
    json banners = json::array(), adverts = json::array();
    for (const auto& s : impl_->ads) {
        if (s->bannerOnScreen()) {
            json b = rectJson(s->bannerRect());
            b["unit"] = s->unitId;
            banners.push_back(std::move(b));
        }
        adverts.push_back({{"kind", kindName(s->kind)},
                           {"unit", s->unitId},
                           {"loading", s->loading},
                           {"loaded", s->loaded},
                           {"failed", s->failed},
                           {"shown", s->bannerOnScreen() || s->showing}});
    }
    // Must be read before the next line moves the array away.
    j["bannerShown"] = !banners.empty();
    j["banners"] = std::move(banners);
    j["adverts"] = std::move(adverts);
    j["showing"] = impl_->fullScreen != nullptr;
    // With no full-screen advert the key is still written, as null, so a reader can rely on its
    // presence.
    if (const auto& f = impl_->fullScreen) {
        j["fullScreen"] = {{"kind", kindName(f->kind)},
                           {"countdown", f->kind == Kind::Rewarded ? countdownLeft() : 0.0f},
                           {"rewardEarned", f->earned},
                           {"close", rectJson(kCloseButton)},
                           {"closeShown", f->closeInUs <= 0}};
    } else {
        j["fullScreen"] = nullptr;
    }
    return j;
}

// ---------------------------------------------------------------------------------------------
// Handles

namespace {
std::shared_ptr<AdState> makeState(Kind kind, std::string unitId) {
    auto s = std::make_shared<AdState>();
    s->kind = kind;
    s->unitId = std::move(unitId);
    return s;
}
}  // namespace

// The network takes its own share of the state here, so the banner can outlive this handle.
BannerView::BannerView(std::string adUnitId, AdSize size, AdPosition position)
    : state_(makeState(Kind::Banner, std::move(adUnitId))) {
    (void)size;  // always the full width, at the height the SDK picks for the device
    state_->position = position;
    AdNetwork::instance().impl_->add(state_);
}

// A handle's destructor touches only its own state: it may run after the network is gone (a
// handle held in a static).
BannerView::~BannerView() { state_->handleAlive = false; }

void BannerView::LoadAd(const AdRequest& request) {
    (void)request;
    AdNetwork::instance().impl_->startLoad(*state_);
}

// Sets a flag and nothing more; the next draw finds the banner through bannerOnScreen. Hide leaves
// loaded set, so a later Show needs no new load.
void BannerView::Show() { state_->wantShown = true; }
void BannerView::Hide() { state_->wantShown = false; }
bool BannerView::IsLoaded() const { return state_->loaded; }
bool BannerView::IsShown() const { return state_->bannerOnScreen(); }
const std::string& BannerView::adUnitId() const { return state_->unitId; }

InterstitialAd::InterstitialAd(std::string adUnitId) : state_(makeState(Kind::Interstitial, std::move(adUnitId))) {
    AdNetwork::instance().impl_->add(state_);
}

InterstitialAd::~InterstitialAd() { state_->handleAlive = false; }

void InterstitialAd::LoadAd(const AdRequest& request) {
    (void)request;
    AdNetwork::instance().impl_->startLoad(*state_);
}

bool InterstitialAd::IsLoaded() const { return state_->loaded; }
// Passes the shared pointer rather than a reference, because the network keeps its own share while
// the advert is up.
void InterstitialAd::Show() { AdNetwork::instance().impl_->showFullScreen(state_); }
bool InterstitialAd::IsShowing() const { return state_->showing; }

RewardedAd::RewardedAd(std::string adUnitId) : state_(makeState(Kind::Rewarded, std::move(adUnitId))) {
    // The class cannot be copied, so this address holds until the destructor clears it.
    state_->owner = this;
    AdNetwork::instance().impl_->add(state_);
}

RewardedAd::~RewardedAd() {
    state_->handleAlive = false;
    // Without an owner raiseReward returns early, so a video left on screen still counts down but
    // calls nobody. Dropping the handler also releases whatever it captured.
    state_->owner = nullptr;
    state_->handler = nullptr;
}

void RewardedAd::LoadAd(const AdRequest& request) {
    (void)request;
    AdNetwork::instance().impl_->startLoad(*state_);
}

bool RewardedAd::IsLoaded() const { return state_->loaded; }
void RewardedAd::Show() { AdNetwork::instance().impl_->showFullScreen(state_); }
bool RewardedAd::IsShowing() const { return state_->showing; }
// Replaces any earlier handler. It is read when the countdown ends, so it may be set after Show as
// long as the reward is not yet granted.
void RewardedAd::OnUserEarnedReward(RewardHandler handler) { state_->handler = std::move(handler); }

}  // namespace eng::ads
