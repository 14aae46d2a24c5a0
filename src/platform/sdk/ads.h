#pragma once
// A simulated advertising SDK, shaped like the mobile SDKs the game is written for: banner,
// full-screen and rewarded video adverts made for an ad-unit id, loaded with an ad request,
// asked whether loaded, shown (the banner also hidden), and the rewarded video's reward event.
//
// The simulated network fills (or not) after a delay of game time; shown adverts draw over the
// game through an Overlay and hold its input until closed. The reward event is raised on the
// SDK's own thread, as real SDKs do (in the browser from a timer, outside the frame): handlers
// must hand it to the main thread.
//
// Every call but the reward handler is made on the engine's main thread. A handle may outlive
// the scene and the engine that made it: it holds only its own shared state, never a pointer
// into a scene.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/types.h"

namespace eng {
class Engine;
}

namespace eng::ads {

/// Configuration values issued by the advertising service. These are clearly marked test values.
inline constexpr const char* kTestAppId = "test-app~0000000000";
inline constexpr const char* kTestBannerUnitId = "test-banner/0000000001";
inline constexpr const char* kTestInterstitialUnitId = "test-interstitial/0000000002";
inline constexpr const char* kTestRewardedUnitId = "test-rewarded/0000000003";

/// An ad request. Default options: no keywords, no targeting, no test devices.
struct AdRequest {
    std::vector<std::string> keywords;
    std::vector<std::string> testDevices;
};

class AdRequestBuilder {
public:
    AdRequest Build() const { return AdRequest{}; }
};

enum class AdPosition { Top, Bottom };

struct AdSize {
    int width = -1;   ///< -1: the full width of the screen
    int height = -1;  ///< -1: chosen by the SDK for the device
    static AdSize FullWidth() { return AdSize{}; }
};

struct Reward {
    std::string type;
    double amount = 0.0;
};

/// How the simulated network answers loads.
enum class Fill {
    Fill,    ///< loads after about 1 s of game time
    NoFill,  ///< never loads (the request fails after about 1 s)
    Slow,    ///< loads after about 10 s of game time
};

/// Timing and layout of the simulated network, in seconds of frames and logical pixels.
inline constexpr float kFillSeconds = 1.0f;
inline constexpr float kSlowSeconds = 10.0f;
inline constexpr float kVideoSeconds = 5.0f;
/// The banner strip along the bottom of the screen (full width).
inline constexpr RectF kBannerRect{0.0f, float(kLogicalHeight) - 80.0f, float(kLogicalWidth), 80.0f};
/// The close button of a full-screen advert or video, top right.
inline constexpr RectF kCloseButton{float(kLogicalWidth) - 88.0f, 16.0f, 72.0f, 72.0f};

struct AdState;  // shared between a handle and the network

class BannerView {
public:
    BannerView(std::string adUnitId, AdSize size, AdPosition position);
    ~BannerView();
    BannerView(const BannerView&) = delete;
    BannerView& operator=(const BannerView&) = delete;
    void LoadAd(const AdRequest& request);
    /// Shows the banner; one shown before its load completes appears once it has loaded.
    void Show();
    /// Hides this banner (not others). It is hidden, not destroyed: Show brings it back.
    void Hide();
    bool IsLoaded() const;
    /// On screen now: loaded and shown.
    bool IsShown() const;
    const std::string& adUnitId() const;

private:
    std::shared_ptr<AdState> state_;
};

class InterstitialAd {
public:
    explicit InterstitialAd(std::string adUnitId);
    ~InterstitialAd();
    InterstitialAd(const InterstitialAd&) = delete;
    InterstitialAd& operator=(const InterstitialAd&) = delete;
    void LoadAd(const AdRequest& request);
    /// Loaded and not shown since: a shown advert counts as not loaded until loaded again.
    bool IsLoaded() const;
    /// Covers the screen if loaded and no other full-screen advert is showing; else nothing.
    void Show();
    bool IsShowing() const;

private:
    std::shared_ptr<AdState> state_;
};

class RewardedAd {
public:
    /// sender: the advert that raised the event.
    using RewardHandler = std::function<void(RewardedAd* sender, const Reward& reward)>;

    explicit RewardedAd(std::string adUnitId);
    /// A video still showing stays until closed, but raises no reward once its handle is gone.
    ~RewardedAd();
    RewardedAd(const RewardedAd&) = delete;
    RewardedAd& operator=(const RewardedAd&) = delete;
    void LoadAd(const AdRequest& request);
    bool IsLoaded() const;
    void Show();
    bool IsShowing() const;
    /// Subscribes a handler to the reward event.
    /// @warning The handler runs on the SDK's own thread, never the main thread: it may only
    /// hand the event on (Engine::mainThread().post), not touch the game.
    void OnUserEarnedReward(RewardHandler handler);

private:
    std::shared_ptr<AdState> state_;
};

/// The simulated network: one per program, like a real SDK's singleton.
class AdNetwork {
public:
    static AdNetwork& instance();
    ~AdNetwork();
    AdNetwork(const AdNetwork&) = delete;
    AdNetwork& operator=(const AdNetwork&) = delete;

    /// How loads answer; each load takes the setting in force when it starts.
    void setFill(Fill fill);
    Fill fill() const;
    /// Parses "fill", "nofill" or "slow" (the --ads option); false on anything else.
    static bool parseFill(const std::string& text, Fill& out);
    /// Reward amount the simulated video reports (tests set odd values). Default 1.
    void setRewardAmount(double amount);
    double rewardAmount() const;
    /// Seconds of game time a full-screen advert or video shows before its close button appears
    /// (real networks often hold it back). Default 0: the close button shows at once.
    void setCloseDelay(float seconds);
    const char* appId() const { return kTestAppId; }

    /// Hooks the SDK into the engine: ticks loads in game time, draws shown adverts, holds input.
    /// @warning Call detach() before that engine is destroyed.
    void attach(Engine& engine);
    void detach();
    bool attached() const;

    // --- what is on screen: tests and the automation state dump ---
    /// Banners on screen now (loaded and shown).
    size_t shownBanners() const;
    /// Adverts of each kind made since the program started (or the last reset).
    size_t bannersMade() const;
    size_t interstitialsMade() const;
    size_t rewardedMade() const;
    /// Loads under way.
    size_t pendingLoads() const;
    /// A full-screen advert or a rewarded video covers the screen (and holds the input).
    bool isShowingFullScreen() const;
    bool isShowingVideo() const;
    /// Seconds left before the shown video grants its reward (0 once granted or if none).
    float countdownLeft() const;
    /// The shown advert's close button is on screen: a tap on it, or the back key ("escape"),
    /// closes the advert. Before it shows, both do nothing.
    bool closeButtonShown() const;
    /// Closes the shown full-screen advert or video as its close button does; false if none.
    bool closeShown();
    /// Waits for reward events still being raised on the SDK's thread (a windowed engine raises
    /// them without waiting; a headless one waits in the same frame, so runs repeat exactly).
    void waitForRewards();
    /// Tests: forgets every advert, joins the SDK's threads, and restores fill and reward amount.
    void reset();

    /// The adverts' part of the automation state dump: fill, banners on screen with their
    /// rectangle, the full-screen advert or video with its close button (whether it shows yet)
    /// and countdown.
    nlohmann::json state() const;

    struct Impl;

private:
    AdNetwork();
    friend class BannerView;
    friend class InterstitialAd;
    friend class RewardedAd;
    std::unique_ptr<Impl> impl_;
};

/// Attaches the network to an engine for the scope's lifetime.
class ScopedAttach {
public:
    explicit ScopedAttach(Engine& engine) { AdNetwork::instance().attach(engine); }
    ~ScopedAttach() { AdNetwork::instance().detach(); }
    ScopedAttach(const ScopedAttach&) = delete;
    ScopedAttach& operator=(const ScopedAttach&) = delete;
};

}  // namespace eng::ads
