#include "platform/sdk/ads.h"

#include <algorithm>
#include <cmath>

#include "platform/render/canvas.h"
#include "platform/sdk/ads_pictures.h"
#include "platform/sdk/sdk_callbacks.h"
#include "platform/world/engine.h"
#include "platform/world/input.h"

namespace eng::ads {

namespace {

// Game time is counted in whole microseconds, so that a headless run (frames of exactly 1/60 s)
// completes a 1 s load on its 60th frame every time, free of float summation drift.
int64_t micros(float seconds) { return int64_t(std::llround(double(seconds) * 1e6)); }

using Kind = AdKind;

const char* kindName(Kind k) {
    switch (k) {
        case Kind::Banner: return "banner";
        case Kind::Interstitial: return "interstitial";
        case Kind::Rewarded: return "rewarded";
    }
    return "";
}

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
    AdPosition position = AdPosition::Bottom;
    bool handleAlive = true;
    bool loading = false;
    bool loaded = false;
    bool failed = false;
    Fill loadFill = Fill::Fill;
    int64_t loadLeftUs = 0;
    bool wantShown = false;  // banner: Show called and Hide not since
    bool showing = false;    // full-screen: on screen now
    bool earned = false;     // video: the reward was granted for this showing
    int64_t countdownUs = 0;
    int64_t closeInUs = 0;  // full-screen: game time left before the close button shows
    RewardedAd* owner = nullptr;
    RewardedAd::RewardHandler handler;

    bool bannerOnScreen() const { return kind == Kind::Banner && wantShown && loaded; }
    RectF bannerRect() const {
        RectF r = bannerArea();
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
        bool holdsInput() const override { return impl_.fullScreen != nullptr; }
        // On a phone the advert is an activity of its own, and the game's pauses behind it.
        bool pausesApp() const override { return impl_.fullScreen != nullptr; }
        void tick(float realDt) override { impl_.tick(realDt); }
        void pointerDown(Vec2 p) override {
            impl_.closePressed = impl_.closeShows() && closeButtonArea().contains(p.x, p.y);
        }
        void pointerUp(Vec2 p) override {
            bool close = impl_.closePressed && impl_.closeShows() && closeButtonArea().contains(p.x, p.y);
            impl_.closePressed = false;
            if (close) impl_.close();
        }
        // The back key does what the close button does, once the close button shows.
        void keyEvent(const std::string& key, bool down) override {
            if (key == "escape" && down && impl_.closeShows()) impl_.close();
        }
        void draw(Canvas& canvas) override { impl_.draw(canvas); }

    private:
        Impl& impl_;
    };

    void add(const std::shared_ptr<AdState>& s) {
        ads.push_back(s);
        ++made[size_t(s->kind)];
    }
    void startLoad(AdState& s) {
        s.loading = true;
        s.failed = false;
        s.loadFill = fill;
        s.loadLeftUs = micros(fill == Fill::Slow ? kSlowSeconds : kFillSeconds);
    }
    void showFullScreen(const std::shared_ptr<AdState>& s) {
        if (!s->loaded || fullScreen) return;
        s->loaded = false;
        s->showing = true;
        s->earned = false;
        s->countdownUs = s->kind == Kind::Rewarded ? micros(kVideoSeconds) : 0;
        s->closeInUs = micros(closeDelay);
        fullScreen = s;
        closePressed = false;
    }
    bool closeShows() const { return fullScreen && fullScreen->closeInUs <= 0; }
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

    Fill fill = Fill::Fill;
    double rewardAmount = 1.0;
    std::string rewardType;
    float closeDelay = 0.0f;
    Engine* engine = nullptr;
    std::vector<std::shared_ptr<AdState>> ads;  // in the order made
    std::shared_ptr<AdState> fullScreen;        // the full-screen advert or video on screen
    SdkCallbacks rewardRaises;
    size_t made[3] = {0, 0, 0};
    bool closePressed = false;
    Screen screen{*this};

    AdPictures pictures;
};

void AdNetwork::Impl::tick(float dt) {
    joinThreads();  // rewards raised in an earlier frame (windowed runs)
    int64_t us = micros(dt);
    for (auto& s : ads) {
        if (!s->loading) continue;
        s->loadLeftUs -= us;
        if (s->loadLeftUs > 0) continue;
        s->loading = false;
        if (s->loadFill == Fill::NoFill)
            s->failed = true;
        else
            s->loaded = true;
    }
    if (fullScreen && fullScreen->closeInUs > 0)
        fullScreen->closeInUs = std::max<int64_t>(0, fullScreen->closeInUs - us);
    if (fullScreen && fullScreen->kind == Kind::Rewarded && !fullScreen->earned) {
        fullScreen->countdownUs -= us;
        if (fullScreen->countdownUs <= 0) {
            fullScreen->countdownUs = 0;
            fullScreen->earned = true;
            raiseReward(*fullScreen);
        }
    }
    // Forget adverts nobody can reach any more: handle gone, not on screen, not wanted on screen.
    ads.erase(std::remove_if(ads.begin(), ads.end(),
                             [this](const std::shared_ptr<AdState>& s) {
                                 return !s->handleAlive && !s->wantShown && s != fullScreen;
                             }),
              ads.end());
}

void AdNetwork::Impl::raiseReward(AdState& s) {
    if (!s.owner || !s.handler) return;
    RewardedAd::RewardHandler handler = s.handler;
    RewardedAd* sender = s.owner;
    Reward reward{rewardType, rewardAmount};
    rewardRaises.raise([handler = std::move(handler), sender, reward] { handler(sender, reward); });
    // Headless runs wait for the raise, so that the frame at which a reward reaches the game's
    // main-thread queue is the same on every run. The handler still runs on the SDK's thread.
    if (engine && engine->headless()) joinThreads();
}

void AdNetwork::Impl::draw(Canvas& canvas) const {
    for (const auto& s : ads)
        if (s->bannerOnScreen()) pictures.drawBanner(canvas, s->bannerRect());
    if (fullScreen)
        pictures.drawFullScreen(canvas, {fullScreen->kind == Kind::Rewarded, fullScreen->earned,
                                         fullScreen->countdownUs, fullScreen->closeInUs, micros(kVideoSeconds)});
}

AdNetwork::AdNetwork() : impl_(std::make_unique<Impl>()) {}

AdNetwork::~AdNetwork() { impl_->joinThreads(); }

AdNetwork& AdNetwork::instance() {
    static AdNetwork network;
    return network;
}

void AdNetwork::setFill(Fill fill) { impl_->fill = fill; }
Fill AdNetwork::fill() const { return impl_->fill; }

bool AdNetwork::parseFill(const std::string& text, Fill& out) {
    for (Fill f : {Fill::Fill, Fill::NoFill, Fill::Slow}) {
        if (text == fillName(f)) {
            out = f;
            return true;
        }
    }
    return false;
}

void AdNetwork::setRewardType(std::string type) { impl_->rewardType = std::move(type); }
void AdNetwork::setRewardAmount(double amount) { impl_->rewardAmount = amount; }
double AdNetwork::rewardAmount() const { return impl_->rewardAmount; }
void AdNetwork::setCloseDelay(float seconds) { impl_->closeDelay = std::max(0.0f, seconds); }

void AdNetwork::attach(Engine& engine) {
    if (impl_->engine == &engine) return;
    detach();
    impl_->engine = &engine;
    engine.addOverlay(&impl_->screen);
}

void AdNetwork::detach() {
    impl_->joinThreads();
    if (impl_->engine) impl_->engine->removeOverlay(&impl_->screen);
    impl_->engine = nullptr;
    impl_->closePressed = false;
}

bool AdNetwork::attached() const { return impl_->engine != nullptr; }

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

bool AdNetwork::closeShown() { return impl_->close(); }

void AdNetwork::waitForRewards() { impl_->joinThreads(); }

void AdNetwork::reset() {
    impl_->joinThreads();
    impl_->close();
    impl_->ads.clear();
    impl_->fill = Fill::Fill;
    impl_->rewardAmount = 1.0;
    impl_->closeDelay = 0.0f;
    for (size_t& n : impl_->made) n = 0;
}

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
    j["bannerShown"] = !banners.empty();
    j["banners"] = std::move(banners);
    j["adverts"] = std::move(adverts);
    j["showing"] = impl_->fullScreen != nullptr;
    if (const auto& f = impl_->fullScreen) {
        j["fullScreen"] = {{"kind", kindName(f->kind)},
                           {"countdown", f->kind == Kind::Rewarded ? countdownLeft() : 0.0f},
                           {"rewardEarned", f->earned},
                           {"close", rectJson(closeButtonArea())},
                           {"closeShown", f->closeInUs <= 0}};
    } else {
        j["fullScreen"] = nullptr;
    }
    return j;
}

// ---------------------------------------------------------------------------------------------
// Handles

AdHandle::AdHandle(AdKind kind, std::string adUnitId) : state_(std::make_shared<AdState>()) {
    state_->kind = kind;
    state_->unitId = std::move(adUnitId);
    AdNetwork::instance().impl_->add(state_);
}

AdHandle::~AdHandle() { state_->handleAlive = false; }

void AdHandle::LoadAd(const AdRequest& request) {
    (void)request;
    AdNetwork::instance().impl_->startLoad(*state_);
}

bool AdHandle::IsLoaded() const { return state_->loaded; }
const std::string& AdHandle::adUnitId() const { return state_->unitId; }

BannerView::BannerView(std::string adUnitId, AdSize size, AdPosition position)
    : AdHandle(AdKind::Banner, std::move(adUnitId)) {
    (void)size;  // always the full width, at the height the SDK picks for the device
    state_->position = position;
}

void BannerView::Show() { state_->wantShown = true; }
void BannerView::Hide() { state_->wantShown = false; }
bool BannerView::IsShown() const { return state_->bannerOnScreen(); }

void FullScreenAd::Show() { AdNetwork::instance().impl_->showFullScreen(state_); }
bool FullScreenAd::IsShowing() const { return state_->showing; }

InterstitialAd::InterstitialAd(std::string adUnitId) : FullScreenAd(AdKind::Interstitial, std::move(adUnitId)) {}

RewardedAd::RewardedAd(std::string adUnitId) : FullScreenAd(AdKind::Rewarded, std::move(adUnitId)) {
    state_->owner = this;
}

RewardedAd::~RewardedAd() {
    state_->owner = nullptr;
    state_->handler = nullptr;
}

void RewardedAd::OnUserEarnedReward(RewardHandler handler) { state_->handler = std::move(handler); }

}  // namespace eng::ads
