#include "screens/market.h"

#include "ads/reklam.h"
#include "connectivity/probe.h"
#include "names/cues.h"
#include "names/scenes.h"
#include "platform/storage/prefs.h"
#include "platform/world/components.h"
#include "platform/world/engine.h"
#include "save/keys.h"

namespace {

void setSprite(const eng::ObjectRef& o, const eng::SpriteRef& sprite) {
    if (!o) return;
    if (auto* r = o->getComponent<eng::SpriteRenderer>()) r->sprite = sprite;
}

}  // namespace

market::market() : url(connectivity::probeAddress()) {}

market::Satır market::satır(int n) {
    // Where each row lives in the component, skin 1 first.
    struct Yer {
        eng::ObjectRef market::*kilit;
        eng::SpriteRef market::*resim;
        eng::Ref<eng::Button> market::*satınal;
        eng::ObjectRef market::*buton;
        eng::ObjectRef market::*simge;
        int32_t market::*alındı;
        const char* anahtar;
    };
    static constexpr std::array<Yer, 6> yerler = {{
        {&market::markettopresimkilit1, &market::topresim1, &market::satınal1, &market::satınalbuton1,
         &market::altınsimgesi1, &market::top1alındı, keys::top1alındı},
        {&market::markettopresimkilit2, &market::topresim2, &market::satınal2, &market::satınalbuton2,
         &market::altınsimgesi2, &market::top2alındı, keys::top2alındı},
        {&market::markettopresimkilit3, &market::topresim3, &market::satınal3, &market::satınalbuton3,
         &market::altınsimgesi3, &market::top3alındı, keys::top3alındı},
        {&market::markettopresimkilit4, &market::topresim4, &market::satınal4, &market::satınalbuton4,
         &market::altınsimgesi4, &market::top4alındı, keys::top4alındı},
        {&market::markettopresimkilit5, &market::topresim5, &market::satınal5, &market::satınalbuton5,
         &market::altınsimgesi5, &market::top5alındı, keys::top5alındı},
        {&market::markettopresimkilit6, &market::topresim6, &market::satınal6, &market::satınalbuton6,
         &market::altınsimgesi6, &market::top6alındı, keys::top6alındı},
    }};
    const Yer& y = yerler[size_t(n - 1)];
    return {this->*y.kilit, this->*y.resim,  this->*y.satınal, this->*y.buton,
            this->*y.simge, this->*y.alındı, y.anahtar};
}

void market::kaldır(eng::ObjectRef& o) {
    if (o) scene().destroy(*o);
}

void market::önizleme(const eng::SpriteRef& resim) { setSprite(topmarketgösterimi, resim); }

// ---------------------------------------------------------------------------------------------
// Moments

void market::startUp() {
    startRoutine(internetbağlantıkontrolü());
    eng::PrefStore& prefs = engine().prefs();
    altınsayısı = prefs.getInt(keys::altınıkaydet);
    for (int n = 1; n <= 6; ++n) satır(n).alındı = prefs.getInt(satır(n).anahtar);
    for (int n = 1; n <= 6; ++n) {
        if (!sahip(n)) continue;
        Satır s = satır(n);
        setSprite(s.kilit, s.resim);
        kaldır(s.simge);
        kaldır(s.buton);
    }
}

void market::frameUpdate() {
    marketegirildimi();
    topalındı = engine().prefs().getInt(keys::topalındı);
    if (altınsayısıtextimarket) altınsayısıtextimarket->setText(std::to_string(altınsayısı) + "$");
    for (int n = 1; n <= 6; ++n) {
        Satır s = satır(n);
        // Skins are sold strictly in order: only the one after the last bought, once affordable.
        // A skin once shown for sale keeps its picture for the rest of the visit.
        const bool satışta = altınsayısı >= fiyatlar[size_t(n)] && topalındı == n - 1;
        if (s.satınal) s.satınal->setInteractable(satışta);
        if (satışta) setSprite(s.kilit, s.resim);
    }
}

void market::marketegirildimi() {
    eng::PrefStore& prefs = engine().prefs();
    for (int n = 1; n <= 6; ++n) satır(n).alındı = prefs.getInt(satır(n).anahtar);
    topdeğişti = prefs.getInt(keys::topdeğişti);
    marketegirildi = prefs.getInt(keys::marketegirildi);
    if (marketegirildi != 1) return;
    for (int n = 1; n <= 6; ++n)
        if (topdeğişti == n && sahip(n)) önizleme(satır(n).resim);
    prefs.setInt(keys::marketegirildi, 0);
}

// ---------------------------------------------------------------------------------------------
// Buying

void market::satınal(int n) {
    eng::PrefStore& prefs = engine().prefs();
    // Only while the skin is for sale, judged afresh: two presses before the next per-frame pass
    // must not buy twice or take the balance below 0.
    if (altınsayısı < fiyatlar[size_t(n)] || prefs.getInt(keys::topalındı) != n - 1) return;
    Satır s = satır(n);
    kaldır(s.simge);
    kaldır(s.buton);
    altınsayısı -= fiyatlar[size_t(n)];
    prefs.setInt(keys::topalındı, n);
    s.alındı = n;
    prefs.setInt(s.anahtar, n);
    // The price is saved with the skin, durably: a lost connection or a killed app leaves the store
    // without its exit and must not give the coins back while the skin stays bought.
    prefs.setInt(keys::altınıkaydet, altınsayısı);
    prefs.flush();
    engine().cues().emit(cues::purchase, float(n));
}

void market::Satınal1butonu() { satınal(1); }
void market::Satınal2butonu() { satınal(2); }
void market::Satınal3butonu() { satınal(3); }
void market::Satınal4butonu() { satınal(4); }
void market::Satınal5butonu() { satınal(5); }
void market::Satınal6butonu() { satınal(6); }

// ---------------------------------------------------------------------------------------------
// Selecting

void market::seç(int n) {
    // The starting ball is always there; a store skin only once it is owned.
    if (n != 0 && !sahip(n)) return;
    önizleme(n == 0 ? topresimbaşlangıç : satır(n).resim);
    topdeğişti = n;
    engine().prefs().setInt(keys::topdeğişti, n);
    engine().cues().emit(cues::select, float(n));
}

void market::Topbaşlangıçdeğişim() { seç(0); }
void market::Top1değişim() { seç(1); }
void market::Top2değişim() { seç(2); }
void market::Top3değişim() { seç(3); }
void market::Top4değişim() { seç(4); }
void market::Top5değişim() { seç(5); }
void market::Top6değişim() { seç(6); }

// ---------------------------------------------------------------------------------------------
// Leaving

void market::Markettençık() {
    engine().prefs().setInt(keys::altınıkaydet, altınsayısı);
    engine().loadScene(scenes::anamenü.ad);
    if (auto r = reklam::reklamsınıfı) {
        r->Tamekranreklamgöster();
        r->Bannerkaldır();
    }
}

eng::Routine market::internetbağlantıkontrolü() {
    return connectivity::probe(*this, url, [this](bool online) {
        if (!online) engine().loadScene(scenes::girişinternetkontrolü.ad);
    });
}
