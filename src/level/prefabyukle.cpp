#include "level/prefabyukle.h"

#include "level/catalogue.h"
#include "platform/world/engine.h"
#include "platform/world/scene.h"

using level::BlockRule;
using level::Placement;
namespace catalogue = level::catalogue;

float prefabyükle::cameraHeight() const { return scene().mainCamera()->object().position().y; }

void prefabyükle::startUp() {
    fark = cameraHeight();
    settled_ = false;  // a copy of the spawner knows nothing yet of its own parts
}

void prefabyükle::frameUpdate() {
    // The camera height is read once for the pass: nothing in it moves the camera (a copy is a
    // new root after the camera's, the windows and resets switch template parts).
    const float h = cameraHeight();
    // After a pass in which no rule copied, every child the resets switch off is off; while nothing
    // in the scene has been switched, made or destroyed since, their resets would change nothing,
    // and the pass leaves them out until a rule copies. (The resets are cheap each, but touch 47
    // objects a frame.)
    const eng::Scene& s = scene();
    bool resetsIdle = settled_ && s.treeChanges() == settledAt_;
    bool copied = false;
    for (const level::Step& step : catalogue::pass) {
        if (step.rule) {
            if (blokyap(*step.rule, h)) {
                copied = true;
                resetsIdle = false;
            }
        } else if (!resetsIdle) {
            kapat(this->*step.reset.part, step.reset.child);
        }
    }
    settled_ = !copied;
    settledAt_ = s.treeChanges();
}

bool prefabyükle::blokyap(const BlockRule& rule, float h) {
    if (h < rule.low || h > rule.high) return false;
    if (!level::climbedEnough(h, fark)) return false;
    for (const level::Window& w : rule.windows)
        if (w.lo <= h && h <= w.hi) (this->*w.part)->child(size_t(w.child))->setActive(true);
    // The lane integer is drawn before the float, and only for three-lane rules.
    level::Lane lane = level::kOneLane;
    if (rule.placement == Placement::ThreeLanes) lane = level::kThreeLanes[size_t(engine().random().range(0, 3))];
    const float x = engine().random().range(lane.xMin, lane.xMax);
    scene().copy(*(this->*rule.blockTemplate), {x, object().position().y, level::kBlockDepth});
    fark = h;
    return true;
}

void prefabyükle::kapat(const eng::ObjectRef& part, int k) { part->child(size_t(k))->setActive(false); }
