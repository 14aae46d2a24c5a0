#pragma once
// The shared advert instance: the banner shown while the store is open and the full-screen
// advert of three transitions (a restart, the pause screen's way back to the menu, the store's
// exit). One instance is registered in reklamsınıfı; the other screens reach it only through it:
//
//     if (auto r = reklam::reklamsınıfı.lock()) r->Tamekranreklamgöster();
//
// The registration outlives the scene that made it, so the operations below never reach the
// scene or the object: they act on the two advert handles and write the log through the engine
// captured at registration. The engine owns the registered instance (Engine::keep) and
// reklamsınıfı refers to it weakly: it outlives every scene of its engine and never the engine,
// so nothing reaches the instance of an engine that has gone.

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
    /// handles reachable) after its scene has gone, as long as the engine that holds it; it counts
    /// as gone once its object is.
    static std::weak_ptr<reklam> reklamsınıfı;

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

/// For its life, the registration is that of another engine playing inside the program (a
/// replay's, in an engine of its own): the program's instance stays registered but out of that
/// engine's reach, and what that engine registers is its own, kept in `own` from one scope to the
/// next. One such engine at a time runs, on the main thread, within the scope.
class AdvertScope {
public:
    explicit AdvertScope(std::weak_ptr<reklam>& own) : own_(own) { std::swap(own_, reklam::reklamsınıfı); }
    ~AdvertScope() { std::swap(own_, reklam::reklamsınıfı); }
    AdvertScope(const AdvertScope&) = delete;
    AdvertScope& operator=(const AdvertScope&) = delete;

private:
    std::weak_ptr<reklam>& own_;
};

/// Tests: read-only access to the instance's handles.
struct reklamInspector {
    static eng::ads::BannerView* bannerreklam(const reklam& r) { return r.bannerreklam.get(); }
    static eng::ads::InterstitialAd* tamekranreklam(const reklam& r) { return r.tamekranreklam.get(); }
    static const std::string& bannerid(const reklam& r) { return r.bannerid; }
    static const std::string& tamekranid(const reklam& r) { return r.tamekranid; }
};
