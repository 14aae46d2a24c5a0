#pragma once
// The ball controller of the game scene: the state of a run (lives, coins, height, jump, steering,
// placeable blocks), the heads-up display, steering and jump, the contacts and pickups, the end of
// a run with its records and the restart, block placement, the connectivity probe and the
// rewarded revive.
//
// Its operations, one file for each thing it does:
//   run/topkontrolleri.cpp     start-up, frame, physics step, steering and jump buttons
//   run/contacts.cpp           contact start and end, trigger entry
//   run/run_end.cpp            Ölmeekranı, Yenidenbaşlatbutonu, Oyunukaydet
//   run/block_drop.cpp         Blokeklemeimajıtıkla, tıklamadown, sürüklemedrag
//   run/ball_probe.cpp         internetbağlantıkontrolü (the probe's steps are connectivity/probe.h)
//   run/rewarded_revive.cpp    the rewarded advert and ödül

#include <cstdint>
#include <memory>
#include <string>

#include "platform/render/sprite.h"
#include "platform/sdk/ads.h"
#include "platform/world/components.h"
#include "platform/world/object.h"
#include "platform/world/routine.h"
#include "platform/world/widgets.h"

namespace eng {
class PrefStore;
}

class Topkontrolleri : public eng::ComponentOf<Topkontrolleri> {
public:
    /// The height in metres is the ball's world y plus this: the ball rests at 0 M at y = -17.146.
    static constexpr float kHeightOffset = 17.146f;

    Topkontrolleri();

    // --- fields, in declaration order; public ones are set by the scene author ---
    float hız = 0.0f;
    float zıplamahızı = 0.0f;
    eng::ObjectRef top;
    eng::Ref<eng::RigidBody> Top;

private:
    bool sağaktif = false;
    bool solaktif = false;

public:
    bool zıpla = false;
    eng::Ref<eng::Text> yükselti;
    float yükseltideğeri = 0.0f;
    eng::Ref<eng::Text> haktexti;
    int32_t başlangıçhakkı = 3;
    eng::Ref<eng::Text> altınsayısıtexti;
    int32_t altınsayısı = 0;
    int32_t kaydedilenaltınsayısı = 0;
    eng::SpriteRef topresim1, topresim2, topresim3, topresim4, topresim5, topresim6;
    eng::ObjectRef ölümsonrasıekran;

private:
    int32_t topdeğişti = 0;

public:
    eng::Ref<eng::Text> enyüksekskoryaz;
    eng::Ref<eng::Text> şimdikiskoruyaz;
    int32_t blokeklemesayısı = 0;
    eng::Ref<eng::Text> blokeklemetexti;
    eng::ObjectRef blokeklemegöstergesi;
    eng::ObjectRef renkliblokk;

private:
    std::shared_ptr<eng::ads::RewardedAd> ödüllüreklam;
    std::string ödüllüreklamid;

public:
    eng::Ref<eng::Button> reklamizlesimgebutonu;
    eng::Ref<eng::Button> reklamizleyazıbutonu;

private:
    std::string url;

public:
    // --- moments ---
    void startUp() override;
    void frameUpdate() override;
    void physicsStep() override;
    void contactStart(const eng::Contact& contact) override;
    void contactEnd(const eng::Contact& contact) override;
    void triggerEntry(eng::Collider& trigger) override;

    // --- steering and jump buttons ---
    void Sağagit();
    void Sağagitme();
    void Solagit();
    void Solagitme();
    void Zıplaa();

    // --- run end, records and restart ---
    void Ölmeekranı();
    void Yenidenbaşlatbutonu();
    void Oyunukaydet();

    // --- block placement (the block icon) ---
    void Blokeklemeimajıtıkla();
    void tıklamadown();
    void sürüklemedrag();

    // --- rewarded revive ---
    void ödüllüreklamıgöster();
    void videoizlendifonksiyonu(eng::ads::RewardedAd* sender, const eng::ads::Reward& args);
    void ödül();

private:
    // What the last read of the skin saw: the store, its revision, the value read.
    const eng::PrefStore* skinStore_ = nullptr;
    uint64_t skinRevision_ = 0;
    int32_t skinRead_ = 0;

    eng::Routine internetbağlantıkontrolü();
    void Ödüllüreklamıoluşturveyükle();
    eng::ads::AdRequest ödüllüreklamisteği();

    friend struct TopkontrolleriInspector;  // tests read the private state
};

/// Tests: read-only access to the controller's private state.
struct TopkontrolleriInspector {
    static bool sağaktif(const Topkontrolleri& t) { return t.sağaktif; }
    static bool solaktif(const Topkontrolleri& t) { return t.solaktif; }
    static int32_t topdeğişti(const Topkontrolleri& t) { return t.topdeğişti; }
    static const std::string& url(const Topkontrolleri& t) { return t.url; }
    static eng::ads::RewardedAd* ödüllüreklam(const Topkontrolleri& t) { return t.ödüllüreklam.get(); }
};
