#pragma once
// A simulated advertising SDK, shaped like the mobile SDKs the game is written for: banner,
// full-screen and rewarded video adverts made for an ad-unit id, loaded with an ad request,
// asked whether loaded, shown (the banner also hidden), and the rewarded video's reward event.
//
// The simulated network fills (or not) after a delay of game time; shown adverts draw over the
// game through an Overlay and hold its input until closed. The reward event is raised on the
// SDK's own thread, as real SDKs do: handlers must hand it to the main thread.

#include <functional>
#include <memory>
#include <string>
#include <vector>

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
    NoFill,  ///< never loads
    Slow,    ///< loads after about 10 s of game time
};

struct AdState;  // shared between a handle and the network

class BannerView {
public:
    BannerView(std::string adUnitId, AdSize size, AdPosition position);
    ~BannerView();
    void LoadAd(const AdRequest& request);
    void Show();
    void Hide();
    bool IsLoaded() const;
    bool IsShown() const;
    const std::string& adUnitId() const;

private:
    std::shared_ptr<AdState> state_;
};

class InterstitialAd {
public:
    explicit InterstitialAd(std::string adUnitId);
    ~InterstitialAd();
    void LoadAd(const AdRequest& request);
    bool IsLoaded() const;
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
    ~RewardedAd();
    void LoadAd(const AdRequest& request);
    bool IsLoaded() const;
    void Show();
    bool IsShowing() const;
    /// Subscribes a handler to the reward event (raised on the SDK's thread).
    void OnUserEarnedReward(RewardHandler handler);

private:
    std::shared_ptr<AdState> state_;
};

/// The simulated network: one per program, like a real SDK's singleton.
class AdNetwork {
public:
    static AdNetwork& instance();
    void setFill(Fill fill);
    Fill fill() const;
    /// Reward amount the simulated video reports (tests set odd values).
    void setRewardAmount(double amount);
    /// Hooks the SDK into the engine: ticks loads in game time, draws shown adverts, holds input.
    void attach(Engine& engine);
    void detach();
};

}  // namespace eng::ads
