#include "level/prefabyukle.h"

#include "level/catalogue.h"
#include "platform/world/engine.h"
#include "platform/world/scene.h"

using level::BlockRule;
using level::Placement;
namespace catalogue = level::catalogue;

float prefabyükle::cameraHeight() const { return scene().mainCamera()->object().position().y; }

void prefabyükle::startUp() { fark = cameraHeight(); }

void prefabyükle::frameUpdate() {
    // The camera height is read once for the pass: nothing in it moves the camera (a copy is a
    // new root after the camera's, the windows and resets switch template parts).
    const float h = cameraHeight();
    for (const level::Step& step : catalogue::pass) {
        if (step.rule)
            blokyap(*step.rule, h);
        else
            kapat(this->*step.reset.part, step.reset.child);
    }
}

void prefabyükle::blokyap(const BlockRule& rule, float h) {
    if (h < rule.low || h > rule.high) return;
    if (!level::climbedEnough(h, fark)) return;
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
