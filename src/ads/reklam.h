#pragma once
// The shared advert instance: the banner shown while the store is open and the full-screen
// advert of three transitions (a restart, the pause screen's way back to the menu, the store's
// exit). One instance is registered in reklamsınıfı; the other screens reach it only through it:
//
//     if (auto r = reklam::reklamsınıfı) r->Tamekranreklamgöster();
//
// The registration outlives the scene that made it, so the operations below never reach the
// scene or the object: they act on the two advert handles and write the log through the engine
// captured at registration (the engine outlives every scene).

#include <memory>
#include <string>

#include "platform/sdk/ads.h"
#include "platform/world/object.h"

namespace eng {
class Engine;
}

class reklam : public eng::ComponentOf<reklam> {
public:
    reklam();

    // --- fields, in declaration order ---
    /// The registered instance; empty until the first instance registers. It stays set (and its
    /// handles reachable) after its scene has gone; it counts as gone once its object is.
    static std::shared_ptr<reklam> reklamsınıfı;

private:
    std::shared_ptr<eng::ads::BannerView> bannerreklam;
    std::string bannerid;
    std::shared_ptr<eng::ads::InterstitialAd> tamekranreklam;
    std::string tamekranid;

public:
    // --- moments ---
    /// Registration: a newcomer removes itself while the registered instance is not gone.
    void creation() override;
    void startUp() override;

    // --- operations of the screens ---
    void Banneristek();
    void Bannerkaldır();
    void Tamekranreklamistek();
    void Tamekranreklamgöster();

private:
    eng::Engine* motor = nullptr;  // for the log line, after the scene has gone too

    friend struct reklamInspector;
};

/// Tests: read-only access to the instance's handles.
struct reklamInspector {
    static eng::ads::BannerView* bannerreklam(const reklam& r) { return r.bannerreklam.get(); }
    static eng::ads::InterstitialAd* tamekranreklam(const reklam& r) { return r.tamekranreklam.get(); }
    static const std::string& bannerid(const reklam& r) { return r.bannerid; }
    static const std::string& tamekranid(const reklam& r) { return r.tamekranid; }
};
