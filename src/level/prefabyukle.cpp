#include "level/prefabyukle.h"

#include "level/catalogue.h"
#include "platform/world/engine.h"
#include "platform/world/scene.h"

using level::BlockRule;
using level::Placement;
namespace catalogue = level::catalogue;

float prefabyükle::kamerayüksekliği() const { return scene().mainCamera()->object().position().y; }

void prefabyükle::startUp() { fark = kamerayüksekliği(); }

void prefabyükle::frameUpdate() {
    for (const level::Step& step : catalogue::pass) {
        if (step.rule)
            blokyap(*step.rule);
        else
            kapat(this->*step.reset.part, step.reset.child);
    }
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
