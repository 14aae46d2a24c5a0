#include "screens/market.h"

#include "ads/reklam.h"
#include "connectivity/probe.h"
#include "platform/components.h"
#include "platform/engine.h"
#include "platform/prefs.h"

namespace {

void setSprite(const eng::ObjectRef& o, const eng::SpriteRef& sprite) {
    if (!o) return;
    if (auto* r = o->getComponent<eng::SpriteRenderer>()) r->sprite = sprite;
}

}  // namespace

market::market() : url(connectivity::probeAddress()) {}

market::Satır market::satır(int n) {
    switch (n) {
        case 1:
            return {markettopresimkilit1, topresim1,       satınal1,   satınalbuton1,
                    altınsimgesi1,        topudeğiştirme1, top1alındı, "top1alındı"};
        case 2:
            return {markettopresimkilit2, topresim2,       satınal2,   satınalbuton2,
                    altınsimgesi2,        topudeğiştirme2, top2alındı, "top2alındı"};
        case 3:
            return {markettopresimkilit3, topresim3,       satınal3,   satınalbuton3,
                    altınsimgesi3,        topudeğiştirme3, top3alındı, "top3alındı"};
        case 4:
            return {markettopresimkilit4, topresim4,       satınal4,   satınalbuton4,
                    altınsimgesi4,        topudeğiştirme4, top4alındı, "top4alındı"};
        case 5:
            return {markettopresimkilit5, topresim5,       satınal5,   satınalbuton5,
                    altınsimgesi5,        topudeğiştirme5, top5alındı, "top5alındı"};
        default:
            return {markettopresimkilit6, topresim6,       satınal6,   satınalbuton6,
                    altınsimgesi6,        topudeğiştirme6, top6alındı, "top6alındı"};
    }
}

std::array<bool*, 7> market::kapılar() {
    return {&topudeğiştirmebaşlangıç, &topudeğiştirme1, &topudeğiştirme2, &topudeğiştirme3,
            &topudeğiştirme4,         &topudeğiştirme5, &topudeğiştirme6};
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
    altınsayısı = prefs.getInt("altınıkaydet");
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
    topalındı = engine().prefs().getInt("topalındı");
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
    topdeğişti = prefs.getInt("topdeğişti");
    marketegirildi = prefs.getInt("marketegirildi");
    if (marketegirildi != 1) return;
    for (int n = 1; n <= 6; ++n)
        if (topdeğişti == n && sahip(n)) önizleme(satır(n).resim);
    prefs.setInt("marketegirildi", 0);
}

// ---------------------------------------------------------------------------------------------
// Buying

void market::satınal(int n) {
    eng::PrefStore& prefs = engine().prefs();
    // Only while the skin is for sale, judged afresh: two presses before the next per-frame pass
    // must not buy twice or take the balance below 0.
    if (altınsayısı < fiyatlar[size_t(n)] || prefs.getInt("topalındı") != n - 1) return;
    Satır s = satır(n);
    kaldır(s.simge);
    kaldır(s.buton);
    altınsayısı -= fiyatlar[size_t(n)];
    prefs.setInt("topalındı", n);
    s.alındı = n;
    prefs.setInt(s.anahtar, n);
    // The price is saved with the skin, durably: a lost connection or a killed app leaves the store
    // without its exit and must not give the coins back while the skin stays bought.
    prefs.setInt("altınıkaydet", altınsayısı);
    prefs.flush();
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
    auto gates = kapılar();
    if (!*gates[size_t(n)]) return;
    if (n == 0) {
        önizleme(topresimbaşlangıç);
    } else {
        if (!sahip(n)) return;
        önizleme(satır(n).resim);
    }
    for (bool* g : gates) *g = true;
    topdeğişti = n;
    engine().prefs().setInt("topdeğişti", n);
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
    engine().prefs().setInt("altınıkaydet", altınsayısı);
    engine().loadScene("anamenü");
    if (auto r = reklam::reklamsınıfı) {
        r->Tamekranreklamgöster();
        r->Bannerkaldır();
    }
}

eng::Routine market::internetbağlantıkontrolü() {
    return connectivity::probe(*this, url, [this](bool online) {
        if (!online) engine().loadScene("girişinternetkontrolü");
    });
}
