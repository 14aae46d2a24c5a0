/*
 * Builds a scene's object tree, drives its components through the frame, and indexes sprites by
 * height for drawing. The scene owns its objects through roots_ and their children; parts_,
 * unstarted_ and widgetRoots_ are plain pointers into that tree and have to be purged before the
 * objects are freed. What is built before activate() lies idle until that call enables the
 * components and then runs their creation. Both passes first start the waiting components, and
 * destroy() only marks, leaving the removal to endOfFrame().
 */
#include "platform/world/scene.h"

#include <algorithm>

#include "platform/core/assert.h"
#include "platform/world/clone_scope.h"
#include "platform/world/components.h"
#include "platform/world/engine.h"

namespace eng {

// ---------------------------------------------------------------------------------------------
// RenderIndex

int RenderIndex::bandOf(float y) const {
    // A world y far past any column (a block dragged off to 1e11, a NaN) would become a band number
    // of its size: positions are held within reach, the outermost bands taking whatever lies beyond.
    if (!(y > -kFarthest)) y = -kFarthest;
    if (y > kFarthest) y = kFarthest;
    // Rounds down, not toward zero, so that bands stay equally tall around 0: y = -1 gives band -1
    // and y = 1 gives band 0.
    return int(std::floor(y / kBand));
}

void RenderIndex::insert(SpriteRenderer* r) {
    ++count_;
    if (r->moving) {
        moving_.push_back(r);
        return;
    }
    float x0, y0, x1, y1;
    r->bounds(x0, y0, x1, y1);
    int b0 = bandOf(y0), b1 = bandOf(y1);
    // Growing downward puts empty bands in front: with origin_ at -64, a sprite reaching band -70
    // adds 6. The band numbers kept in sprites do not depend on origin_, so they stay valid.
    if (b0 < origin_) {
        bands_.insert(bands_.begin(), size_t(origin_ - b0), {});
        origin_ = b0;
    }
    if (b1 - origin_ >= int(bands_.size())) bands_.resize(size_t(b1 - origin_ + 1));
    for (int b = b0; b <= b1; ++b) bands_[size_t(b - origin_)].push_back(r);
    // Kept for remove(), since the bounds may have changed by then.
    r->indexBand0 = b0;
    r->indexBand1 = b1;
}

void RenderIndex::remove(SpriteRenderer* r) {
    --count_;
    auto drop = [r](std::vector<SpriteRenderer*>& v) {
        auto it = std::find(v.begin(), v.end(), r);
        if (it != v.end()) {
            *it = v.back();
            v.pop_back();
        }
    };
    // The flag must still be as it was at insert, because it picks the list to search.
    if (r->moving) {
        drop(moving_);
        return;
    }
    for (int b = r->indexBand0; b <= r->indexBand1; ++b) drop(bands_[size_t(b - origin_)]);
    r->indexBand1 = r->indexBand0 - 1;
}

// A moving sprite has no band to correct, as query() returns it whatever the range.
void RenderIndex::moved(SpriteRenderer* r) {
    if (r->moving) return;
    remove(r);
    insert(r);
}

// Appends to out without clearing it. The result can include sprites outside the range, because
// whole bands are taken and moving sprites go in unchecked: a query from 5 to 7 reads band 1,
// which covers 4 to 8.
void RenderIndex::query(float yMin, float yMax, std::vector<SpriteRenderer*>& out) {
    ++stamp_;
    auto take = [&](SpriteRenderer* r) {
        // A sprite listed in several bands carries the current stamp after the first, so it is
        // taken once.
        if (r->indexStamp == stamp_) return;
        r->indexStamp = stamp_;
        out.push_back(r);
    };
    // Limited to the bands that exist; with none, b1 falls below b0 and the loop does nothing.
    int b0 = std::max(bandOf(yMin), origin_);
    int b1 = std::min(bandOf(yMax), origin_ + int(bands_.size()) - 1);
    for (int b = b0; b <= b1; ++b)
        for (SpriteRenderer* r : bands_[size_t(b - origin_)]) take(r);
    for (SpriteRenderer* r : moving_) take(r);
}

// ---------------------------------------------------------------------------------------------
// Scene

Scene::Scene(Engine& engine, std::string name, int buildIndex)
    : engine_(&engine), name_(std::move(name)), buildIndex_(buildIndex), physics_(std::make_unique<PhysicsWorld>()) {}

Scene::~Scene() {
    // Everything goes at once: no enable or disable hooks, the world is dropped last.
    tearingDown_ = true;
    live_ = false;
    parts_.clear();
    unstarted_.clear();
    widgetRoots_.clear();
    roots_.clear();
}

Object& Scene::create(std::string name, Object* parent) {
    auto o = std::make_shared<Object>(*this, std::move(name));
    Object& ref = *o;
    if (parent) {
        o->parent_ = parent;
        parent->children_.push_back(std::move(o));
        noteTreeChange();
    } else {
        roots_.push_back(std::move(o));
    }
    if (live_ && ref.activeInHierarchy()) enableTree(ref);
    return ref;
}

Object& Scene::createWidget(std::string name, RectF rect, Object* parent) {
    Object& o = create(std::move(name), parent);
    o.widget_ = true;
    o.rect_ = rect;
    if (!parent) widgetRoots_.push_back(&o);
    return o;
}

// Neither enabled nor created here, even in a live scene; registerComponent() likewise turns away
// its components.
Object& Scene::createTemplate(std::string name) {
    auto o = std::make_shared<Object>(*this, std::move(name));
    o->template_ = true;
    Object& ref = *o;
    roots_.push_back(std::move(o));
    return ref;
}

namespace {
bool inTemplate(const Object& o) {
    for (const Object* p = &o; p; p = p->parent())
        if (p->isTemplateRoot()) return true;
    return false;
}
}  // namespace

void Scene::setComponentEnabled(Component& c, bool on) {
    // enabled_ changes before the hook runs, so a repeated request from inside the hook does
    // nothing. A removed component can be disabled but not enabled again.
    if (on && !c.enabled_ && !c.removed_) {
        c.enabled_ = true;
        c.onEnable();
    } else if (!on && c.enabled_) {
        c.enabled_ = false;
        c.onDisable();
    }
}

void Scene::registerComponent(Component& c) {
    if (inTemplate(c.object())) return;
    if (c.takesPart()) {
        parts_.push_back(&c);
        unstarted_.push_back(&c);
    }
    // Before activation the queueing is enough, since activate() walks the tree later. creation()
    // runs even on an inactive object, unlike the enable hook.
    if (live_) {
        if (c.object().activeInHierarchy()) setComponentEnabled(c, true);
        c.creation();
    }
}

void Scene::enableTree(Object& root) {
    if (!root.activeInHierarchy()) return;
    for (const auto& c : root.components_) setComponentEnabled(*c, true);
    for (const auto& child : root.children_) enableTree(*child);
}

void Scene::createTree(Object& root) {
    // The index and the extra reference are needed because creation() may add components, which
    // can move the vector's storage.
    for (size_t i = 0; i < root.components_.size(); ++i) {
        auto keep = root.components_[i];
        if (!keep->removed_) keep->creation();
    }
    for (size_t i = 0; i < root.children_.size(); ++i) createTree(*root.children_[i]);
}

Object& Scene::copy(const Object& source, Vec3 worldPosition) {
    std::shared_ptr<Object> root;
    std::vector<Object*> made;
    {
        CloneScope scope;
        // First every object, so that handles to any of them can be remapped.
        struct Pending {
            const Object* src;
            Object* dst;
        };
        std::vector<Pending> order;
        std::function<std::shared_ptr<Object>(const Object&, Object*)> cloneObjects = [&](const Object& src,
                                                                                          Object* parent) {
            // template_ is not carried over, so the copy of a template is an ordinary object in
            // play.
            auto o = std::make_shared<Object>(*this, src.name);
            o->tag = src.tag;
            o->parent_ = parent;
            o->local_ = src.local_;
            o->scale_ = src.scale_;
            o->angle_ = src.angle_;
            o->rect_ = src.rect_;
            o->widget_ = src.widget_;
            o->activeSelf_ = src.activeSelf_;
            scope.mapObject(&src, o.get());
            order.push_back({&src, o.get()});
            for (const auto& child : src.children_) o->children_.push_back(cloneObjects(*child, o.get()));
            return o;
        };
        root = cloneObjects(source, nullptr);
        // Then every component, copied from its source.
        for (const Pending& p : order) {
            for (const auto& c : p.src->components_) {
                if (c->removed_) continue;
                auto copy = c->clone();
                copy->object_ = p.dst;
                scope.mapComponent(c.get(), copy.get());
                p.dst->components_.push_back(std::move(copy));
            }
            made.push_back(p.dst);
        }
        // Only now are all objects and components mapped, so handles between any two of them can
        // be redirected.
        scope.remap();
    }
    // The copy is a root, so its local position is its world position, even when the source had a
    // parent.
    root->local_ = worldPosition;
    root->angle_ = 0.0f;
    Object& ref = *root;
    roots_.push_back(std::move(root));
    if (ref.widget_) widgetRoots_.push_back(&ref);
    for (Object* o : made)
        for (const auto& c : o->components_)
            if (c->takesPart()) {
                // The clones were put straight into their objects, past registerComponent(), so
                // they are queued here.
                parts_.push_back(c.get());
                unstarted_.push_back(c.get());
            }
    if (live_) {
        enableTree(ref);
        createTree(ref);
    }
    return ref;
}

void Scene::destroy(Object& object) {
    if (object.destroyed_) return;
    noteTreeChange();
    std::function<void(Object&)> mark = [&](Object& o) {
        o.destroyed_ = true;
        // Routines are dropped at once, while the objects themselves stay until endOfFrame().
        for (const auto& c : o.components_) c->dropRoutines();
        for (const auto& c : o.children_) mark(*c);
    };
    mark(object);
    doomed_.push_back(object.weak_from_this());
    compactNeeded_ = true;
}

Object* Scene::findWidget(std::string_view name) const {
    for (Object* r : widgetRoots_) {
        if (r->name == name) return r;
        if (Object* f = r->find(name)) return f;
    }
    return nullptr;
}

Object* Scene::find(std::string_view name) const {
    for (const auto& r : roots_) {
        if (r->isTemplateRoot()) continue;
        if (r->name == name) return r.get();
        if (Object* f = r->find(name)) return f;
    }
    return nullptr;
}

Camera* Scene::mainCamera() const {
    // The first active camera, in creation order.
    for (const auto& r : roots_)
        if (r->activeInHierarchy())
            if (auto* c = r->getComponent<Camera>()) return c;
    return nullptr;
}

void Scene::activate() {
    TOPKULE_ASSERT(!live_, "a scene is activated twice");
    // Set first so that components added by the hooks below are enabled and created by
    // registerComponent().
    live_ = true;
    for (size_t i = 0; i < roots_.size(); ++i) {
        auto keep = roots_[i];
        enableTree(*keep);
    }
    // A second pass, so that creation() finds the components of other active objects already
    // enabled, whatever the root order.
    for (size_t i = 0; i < roots_.size(); ++i) {
        auto keep = roots_[i];
        if (!keep->isTemplateRoot()) createTree(*keep);
    }
}

void Scene::startPending() {
    for (size_t i = 0; i < unstarted_.size();) {
        Component* c = unstarted_[i];
        if (c->started_ || c->gone()) {
            unstarted_[i] = unstarted_.back();
            unstarted_.pop_back();
            continue;
        }
        if (!c->isActive()) {
            ++i;
            continue;
        }
        c->started_ = true;
        c->startUp();
        // startUp may have added components; the swap-remove keeps the scan going.
        auto it = std::find(unstarted_.begin(), unstarted_.end(), c);
        if (it != unstarted_.end()) {
            *it = unstarted_.back();
            unstarted_.pop_back();
        }
        // With A, B and C waiting, starting A moves C into its slot, so the order is A, C, B;
        // startUp must not rely on creation order.
        i = 0;  // restart: removal reordered the list (short list, runs rarely)
    }
}

void Scene::runPhysicsStep() {
    startPending();
    // The count is taken first: components added during the pass are appended and wait for the
    // next one. Erasing from parts_ is left to endOfFrame(), so the indexes stay good.
    size_t n = parts_.size();
    for (size_t i = 0; i < n; ++i)
        if (parts_[i]->isActive() && parts_[i]->started_) parts_[i]->physicsStep();
    for (b2Body* b = physics_->world().GetBodyList(); b; b = b->GetNext()) {
        if (b->GetType() == b2_staticBody) continue;
        if (auto* rb = reinterpret_cast<RigidBody*>(b->GetUserData().pointer)) rb->beforeStep();
    }
    physics_->step();
    for (b2Body* b = physics_->world().GetBodyList(); b; b = b->GetNext()) {
        if (b->GetType() == b2_staticBody || !b->IsEnabled() || !b->IsAwake()) continue;
        if (auto* rb = reinterpret_cast<RigidBody*>(b->GetUserData().pointer)) rb->syncToObject();
    }
    // Contacts, in the order the step reported them.
    for (const auto& e : physics_->takeContacts()) {
        auto a = e.a.lock();
        auto b = e.b.lock();
        if (!a || !b || e.ca->gone() || e.cb->gone()) continue;
        Object* oa = e.ca->bodyObject();
        Object* ob = e.cb->bodyObject();
        auto deliver = [&](Object* to, Object* other, Collider* otherCollider) {
            auto comps = to->components();
            for (const auto& c : comps) {
                // Checked again for each component, since an earlier handler may have disabled it
                // or destroyed the other object.
                if (!c->takesPart() || !c->isActive() || other->destroyed()) continue;
                if (e.sensor) {
                    if (e.begin) c->triggerEntry(*otherCollider);
                } else {
                    Contact contact{ObjectRef(other), otherCollider};
                    if (e.begin)
                        c->contactStart(contact);
                    else
                        c->contactEnd(contact);
                }
                if (to->destroyed()) return;
            }
        };
        deliver(oa, ob, e.cb);
        // The first side's handlers may have destroyed either object or removed a collider, so all
        // is checked again before the second side hears of it.
        if (!oa->destroyed() && !ob->destroyed() && !e.ca->gone() && !e.cb->gone()) deliver(ob, oa, e.ca);
    }
}

void Scene::runFrameUpdates() {
    startPending();
    size_t n = parts_.size();
    // A component switched on during the pass may be active but not yet started; it waits for the
    // next startPending().
    for (size_t i = 0; i < n; ++i)
        if (parts_[i]->isActive() && parts_[i]->started_) parts_[i]->frameUpdate();
}

void Scene::endOfFrame() {
    if (!compactNeeded_) return;
    // Cleared before the work, so that a destroy() made by a disable hook below raises it again
    // for the next frame.
    compactNeeded_ = false;
    auto dead = [](Component* c) { return c->gone(); };
    // The plain pointers leave first, while the components can still be asked; the rest keep their
    // order.
    parts_.erase(std::remove_if(parts_.begin(), parts_.end(), dead), parts_.end());
    unstarted_.erase(std::remove_if(unstarted_.begin(), unstarted_.end(), dead), unstarted_.end());

    // Removed components leave their objects.
    if (removedNeeded_) {
        removedNeeded_ = false;
        std::function<void(Object&)> sweep = [&](Object& o) {
            auto& v = o.components_;
            for (auto& c : v)
                if (c->removed_) c->object_ = nullptr;
            v.erase(std::remove_if(v.begin(), v.end(), [](const auto& c) { return c->object_ == nullptr; }), v.end());
            for (const auto& child : o.children_) sweep(*child);
        };
        for (const auto& r : roots_) sweep(*r);
    }

    // Destroyed objects: their engine parts leave the world and the index, then they are freed.
    std::vector<std::weak_ptr<Object>> doomed;
    doomed.swap(doomed_);
    std::function<void(Object&)> disable = [&](Object& o) {
        for (const auto& c : o.components_) setComponentEnabled(*c, false);
        for (const auto& child : o.children_) disable(*child);
    };
    for (auto& w : doomed) {
        auto o = w.lock();
        if (!o || (o->parent_ && o->parent_->destroyed_)) continue;  // goes with its parent
        // The hooks run while the whole subtree is still in place and linked to its parent.
        disable(*o);
        auto& list = o->parent_ ? o->parent_->children_ : roots_;
        auto it = std::find(list.begin(), list.end(), o);
        if (it != list.end()) list.erase(it);
        if (!o->parent_ && o->widget_) std::erase(widgetRoots_, o.get());
    }
}

}  // namespace eng
