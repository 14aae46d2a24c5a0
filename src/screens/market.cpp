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

market::Row market::row(int n) {
    // Where each row lives in the component, skin 1 first.
    struct Yer {
        eng::ObjectRef market::*kilit;
        eng::SpriteRef market::*resim;
        eng::Ref<eng::Button> market::*buy;
        eng::ObjectRef market::*buton;
        eng::ObjectRef market::*simge;
        int32_t market::*owned;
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
    return {this->*y.kilit, this->*y.resim, this->*y.buy, this->*y.buton, this->*y.simge, this->*y.owned, y.anahtar};
}

void market::removeObject(eng::ObjectRef& o) {
    if (o) scene().destroy(*o);
}

void market::preview(const eng::SpriteRef& resim) { setSprite(topmarketgösterimi, resim); }

// ---------------------------------------------------------------------------------------------
// Moments

void market::startUp() {
    startRoutine(internetbağlantıkontrolü());
    eng::PrefStore& prefs = engine().prefs();
    altınsayısı = prefs.getInt(keys::altınıkaydet);
    for (int n = 1; n <= 6; ++n) row(n).owned = prefs.getInt(row(n).anahtar);
    for (int n = 1; n <= 6; ++n) {
        if (!sahip(n)) continue;
        Row s = row(n);
        setSprite(s.kilit, s.resim);
        removeObject(s.simge);
        removeObject(s.buton);
    }
}

void market::frameUpdate() {
    marketegirildimi();
    topalındı = engine().prefs().getInt(keys::topalındı);
    if (altınsayısıtextimarket) altınsayısıtextimarket->setText(std::to_string(altınsayısı) + "$");
    for (int n = 1; n <= 6; ++n) {
        Row s = row(n);
        // Skins are sold strictly in order: only the one after the last bought, once affordable.
        // A skin once shown for sale keeps its picture for the rest of the visit.
        const bool onSale = altınsayısı >= fiyatlar[size_t(n)] && topalındı == n - 1;
        if (s.buy) s.buy->setInteractable(onSale);
        if (onSale) setSprite(s.kilit, s.resim);
    }
}

void market::marketegirildimi() {
    eng::PrefStore& prefs = engine().prefs();
    for (int n = 1; n <= 6; ++n) row(n).owned = prefs.getInt(row(n).anahtar);
    topdeğişti = prefs.getInt(keys::topdeğişti);
    marketegirildi = prefs.getInt(keys::marketegirildi);
    if (marketegirildi != 1) return;
    for (int n = 1; n <= 6; ++n)
        if (topdeğişti == n && sahip(n)) preview(row(n).resim);
    prefs.setInt(keys::marketegirildi, 0);
}

// ---------------------------------------------------------------------------------------------
// Buying

void market::buy(int n) {
    eng::PrefStore& prefs = engine().prefs();
    // Only while the skin is for sale, judged afresh: two presses before the next per-frame pass
    // must not buy twice or take the balance below 0.
    if (altınsayısı < fiyatlar[size_t(n)] || prefs.getInt(keys::topalındı) != n - 1) return;
    Row s = row(n);
    removeObject(s.simge);
    removeObject(s.buton);
    altınsayısı -= fiyatlar[size_t(n)];
    prefs.setInt(keys::topalındı, n);
    s.owned = n;
    prefs.setInt(s.anahtar, n);
    // The price is saved with the skin, durably: a lost connection or a killed app leaves the store
    // without its exit and must not give the coins back while the skin stays bought.
    prefs.setInt(keys::altınıkaydet, altınsayısı);
    prefs.flush();
    engine().cues().emit(cues::purchase, float(n));
}

void market::Satınal1butonu() { buy(1); }
void market::Satınal2butonu() { buy(2); }
void market::Satınal3butonu() { buy(3); }
void market::Satınal4butonu() { buy(4); }
void market::Satınal5butonu() { buy(5); }
void market::Satınal6butonu() { buy(6); }

// ---------------------------------------------------------------------------------------------
// Selecting

void market::select(int n) {
    // The starting ball is always there; a store skin only once it is owned.
    if (n != 0 && !sahip(n)) return;
    preview(n == 0 ? topresimbaşlangıç : row(n).resim);
    topdeğişti = n;
    engine().prefs().setInt(keys::topdeğişti, n);
    engine().cues().emit(cues::select, float(n));
}

void market::Topbaşlangıçdeğişim() { select(0); }
void market::Top1değişim() { select(1); }
void market::Top2değişim() { select(2); }
void market::Top3değişim() { select(3); }
void market::Top4değişim() { select(4); }
void market::Top5değişim() { select(5); }
void market::Top6değişim() { select(6); }

// ---------------------------------------------------------------------------------------------
// Leaving

void market::Markettençık() {
    engine().prefs().setInt(keys::altınıkaydet, altınsayısı);
    engine().loadScene(scenes::anamenü.ad);
    if (auto r = reklam::reklamsınıfı.lock()) {
        r->Tamekranreklamgöster();
        r->Bannerkaldır();
    }
}

eng::Routine market::internetbağlantıkontrolü() {
    return connectivity::probe(*this, url, [this](bool online) {
        if (!online) engine().loadScene(scenes::girişinternetkontrolü.ad);
    });
}
