#include "level/prefabyukle.h"

#include "level/catalogue.h"
#include "platform/engine.h"
#include "platform/scene.h"

using level::BlockRule;
using level::Placement;
namespace katalog = level::catalogue;

float prefabyükle::kamerayüksekliği() const { return scene().mainCamera()->object().position().y; }

void prefabyükle::startUp() { fark = kamerayüksekliği(); }

void prefabyükle::frameUpdate() {
    Blok1mor();
    Blok1mavi();
    Blok2k_m();
    Blok2m_p();
    Blok2p_t();
    Blok1kırmızı();
    Blok1yeşil();
    Blok2y_m();
    Blok3mor();
    Blok3pembe();
    Blok3m_y();
    Blok3açıkm_y();
    kapat(bombaaçıkm_yblok3, 1);
    Blok3t_m();
    kapat(bombat_mblok3, 1);
    Blok4çizigilibeyaz();
    kapat(bombaçizgilibeyazblok4, 1);
    Blok4çizigilituruncu();
    kapat(bombaçizgilituruncublok4, 1);
    Blok4çizigiliyeşil();
    kapat(bombaçizgiliyeşilblok4, 1);
    for (const level::Reset& r : katalog::closingResets) kapat(this->*r.part, r.child);
}

void prefabyükle::blokyap(const BlockRule& rule) {
    const float h = kamerayüksekliği();
    if (h < rule.low || h > rule.high) return;
    // Single precision on purpose: a climb of exactly 1.1f passes.
    const float climb = h - fark;
    if (climb < level::kSpacing) return;
    for (const level::Window& w : rule.windows)
        if (w.lo <= h && h <= w.hi) (this->*w.part)->child(size_t(w.child))->setActive(true);
    // The lane integer is drawn before the float, and only for three-lane rules.
    level::Lane lane = level::kOneLane;
    if (rule.placement == Placement::ThreeLanes) lane = level::kThreeLanes[size_t(engine().random().range(0, 3))];
    const float x = engine().random().range(lane.xMin, lane.xMax);
    scene().copy(*(this->*rule.blockTemplate), {x, object().position().y, level::kBlockDepth});
    fark = h;
}

void prefabyükle::kapat(const eng::ObjectRef& part, int k) { part->child(size_t(k))->setActive(false); }

void prefabyükle::Blok1mor() { blokyap(katalog::Blok1mor); }
void prefabyükle::Blok1mavi() { blokyap(katalog::Blok1mavi); }
void prefabyükle::Blok1kırmızı() { blokyap(katalog::Blok1kırmızı); }
void prefabyükle::Blok1yeşil() { blokyap(katalog::Blok1yeşil); }
void prefabyükle::Blok2k_m() { blokyap(katalog::Blok2k_m); }
void prefabyükle::Blok2m_p() { blokyap(katalog::Blok2m_p); }
void prefabyükle::Blok2p_t() { blokyap(katalog::Blok2p_t); }
void prefabyükle::Blok2y_m() { blokyap(katalog::Blok2y_m); }
void prefabyükle::Blok3mor() { blokyap(katalog::Blok3mor); }
void prefabyükle::Blok4çizigilibeyaz() { blokyap(katalog::Blok4çizigilibeyaz); }
void prefabyükle::Blok4çizigilituruncu() { blokyap(katalog::Blok4çizigilituruncu); }
void prefabyükle::Blok3açıkm_y() { blokyap(katalog::Blok3açıkm_y); }
void prefabyükle::Blok3t_m() { blokyap(katalog::Blok3t_m); }
void prefabyükle::Blok3pembe() { blokyap(katalog::Blok3pembe); }
void prefabyükle::Blok3m_y() { blokyap(katalog::Blok3m_y); }
void prefabyükle::Blok4çizigiliyeşil() { blokyap(katalog::Blok4çizigiliyeşil); }
