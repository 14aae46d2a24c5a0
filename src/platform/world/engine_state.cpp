/*
 * Builds a JSON snapshot of the running engine. Engine-wide values come first, then one recursive
 * walk of the scene fills the button, text, tag and object containers together, and registered
 * section callbacks add their own keys. The requested form narrows the object list alone; the
 * other three containers cover the whole walk either way. With no scene the four containers are
 * still written, just empty.
 */
#include "platform/world/engine.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "platform/audio/audio.h"
#include "platform/core/assert.h"
#include "platform/core/pinned_math.h"
#include "platform/net/web.h"
#include "platform/render/display.h"
#include "platform/storage/prefs.h"
#include "platform/world/components.h"
#include "platform/world/routine.h"
#include "platform/world/widgets.h"

namespace eng {

// ---------------------------------------------------------------------------------------------
// The state dump

nlohmann::json Engine::state(StateObjects which) const {
    using nlohmann::json;
    json j;
    j["frame"] = frames_;
    j["scene"] = activeSceneName();
    j["buildIndex"] = activeBuildIndex();
    j["timeScale"] = timeScale_;
    j["seed"] = random_.seed();
    j["prefs"] = prefs_->toJson();
    json texts = json::object(), buttons = json::object(), tags = json::object(), objects = json::array();
    if (scene_) {
        // The lean form's test: the view of the main camera, in world units, and the screen.
        const Camera* viewCam = which == StateObjects::InView ? scene_->mainCamera() : nullptr;
        RectF view{};
        if (viewCam) {
            const Vec3 c = viewCam->object().position();
            const float hw = viewCam->halfWidth(), hh = viewCam->halfHeight;
            // The rectangle starts at its lowest x and y: a camera at (0, 10) with half width 3
            // and half height 5 gives {-3, 5, 6, 10}.
            view = {c.x - hw, c.y - hh, 2.0f * hw, 2.0f * hh};
        }
        const RectF screen{0.0f, 0.0f, float(logicalScreen().width), float(logicalScreen().height)};
        auto overlaps = [](const RectF& a, float x0, float y0, float x1, float y1) {
            return x1 >= a.x && x0 <= a.x + a.w && y1 >= a.y && y0 <= a.y + a.h;
        };
        // Tagged objects (blocks, pickups, hazards) are listed a whole view above and below it
        // too, where the next jumps go; the climbed column's hundreds of blocks are not.
        const RectF near{-1e30f, view.y - view.h, 2e30f, 3.0f * view.h};
        auto listed = [&](const Object& o) {
            if (which == StateObjects::All) return true;
            if (o.isWidget()) {
                const RectF r = o.screenRect();
                return overlaps(screen, r.x, r.y, r.x + r.w, r.y + r.h);
            }
            // Without a main camera there is no view to test against, so the lean form lists
            // widgets only.
            if (!viewCam) return false;
            // For a view from y 5 to 15, near spans y -5 to 25 and leaves x practically unbounded.
            const RectF& area = o.tag.empty() ? view : near;
            if (auto* r = o.getComponent<SpriteRenderer>(); r && r->sprite) {
                float x0, y0, x1, y1;
                r->bounds(x0, y0, x1, y1);
                return overlaps(area, x0, y0, x1, y1);
            }
            // With no sprite to measure, the position counts as a rectangle of zero size; edges
            // are inclusive, so a point on the border is listed.
            const Vec3 p = o.position();
            return overlaps(area, p.x, p.y, p.x, p.y);
        };
        std::function<void(const Object&)> walk = [&](const Object& o) {
            bool active = o.activeInHierarchy();
            // Recorded before the active test, so inactive buttons appear too. Entries are keyed
            // by object name: of two buttons sharing a name, the one walked later stays.
            if (auto* b = o.getComponent<Button>()) {
                RectF r = o.screenRect();
                buttons[o.name] = {
                    {"active", active}, {"interactable", b->interactable}, {"x", r.x}, {"y", r.y}, {"w", r.w},
                    {"h", r.h},         {"pressed", b->looksPressed()}};
            }
            if (active) {
                if (auto* t = o.getComponent<Text>()) texts[o.name] = t->text;
                if (!o.tag.empty()) tags[o.tag] = tags.value(o.tag, 0) + 1;
            }
            if (active && listed(o)) {
                json e = {{"name", o.name}, {"tag", o.tag}};
                if (o.isWidget()) {
                    RectF r = o.screenRect();
                    e["x"] = r.centerX();
                    e["y"] = r.centerY();
                    e["z"] = 0.0;
                    e["widget"] = true;
                } else {
                    Vec3 p = o.position();
                    e["x"] = p.x;
                    e["y"] = p.y;
                    e["z"] = p.z;
                }
                // A renderer whose sprite is missing or unnamed falls through to the image; with
                // neither named, the key is left out.
                if (auto* r = o.getComponent<SpriteRenderer>(); r && r->sprite && !r->sprite->name.empty())
                    e["sprite"] = r->sprite->name;
                else if (auto* img = o.getComponent<Image>(); img && img->sprite && !img->sprite->name.empty())
                    e["sprite"] = img->sprite->name;
                e["scaleX"] = o.localScale().x;
                e["scaleY"] = o.localScale().y;
                objects.push_back(std::move(e));
            }
            // Children are walked even when this object is inactive or unlisted, since each is
            // judged by its own state.
            for (const auto& c : o.children()) walk(*c);
        };
        for (const auto& r : scene_->roots())
            if (!r->isTemplateRoot()) walk(*r);
        // A section returns a discarded value to leave its key out. Keys set further down, such as
        // camera or texts, replace a scene section of the same name.
        for (const auto& [key, fn] : scene_->stateSections())
            if (json v = fn(); !v.is_discarded()) j[key] = std::move(v);
        if (Camera* cam = scene_->mainCamera()) {
            Vec3 c = cam->object().position();
            j["camera"] = {{"x", c.x}, {"y", c.y}};
        }
    }
    j["texts"] = texts;
    j["buttons"] = buttons;
    j["tags"] = tags;
    j["objects"] = objects;
    j["log"] = log_.lines();
    for (const auto& [key, fn] : stateSections_) j[key] = fn();
    return j;
}

}  // namespace eng
