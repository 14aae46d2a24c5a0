/*
 * Reduces the scene's colliders to plain boxes around the ball and answers contact questions from
 * them. After forget() for a new scene, ball() finds the ball and its radius, then look()
 * refreshes the list of nearby blocks, which the queries below read without touching the scene.
 * What is learnt about each picture is cached between looks, so a block is measured again only
 * when it has moved. Queries made before ball() and look() work with the default radius and an
 * empty or stale list.
 */
#include "demo/sight.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "level/column.h"
#include "names/tags.h"
#include "platform/world/components.h"
#include "platform/world/scene.h"
#include "run/topkontrolleri.h"

namespace demo {

namespace {

bool hurts(std::string_view tag) {
    return tag == tags::diken || tag == tags::bomba || tags::değeri(tag, tags::sandıklar) > 0;
}

/// The world box of an object's collider, if it has one.
bool colliderBox(const eng::Object& o, Box& out) {
    const eng::Vec3 p = o.position();
    const eng::Vec2 sc = o.worldScale();
    if (auto* b = o.getComponent<eng::BoxCollider>()) {
        const float cx = p.x + b->offset.x * sc.x, cy = p.y + b->offset.y * sc.y;
        // A mirrored object has a negative scale; without fabs its left and right would swap. Size
        // 2 at scale -1.5 gives a half width of 1.5.
        const float hw = std::fabs(b->size.x * sc.x) * 0.5f, hh = std::fabs(b->size.y * sc.y) * 0.5f;
        out = {cx - hw, cx + hw, cy - hh, cy + hh};
        return true;
    }
    if (auto* c = o.getComponent<eng::CircleCollider>()) {
        const float cx = p.x + c->offset.x * sc.x, cy = p.y + c->offset.y * sc.y;
        const float r = c->radius * std::fabs(sc.x);
        out = {cx - r, cx + r, cy - r, cy + r};
        return true;
    }
    return false;
}

}  // namespace

bool touches(const Box& b, float x, float y, float r) {
    // Clamping the centre to the box gives the box's nearest point. A centre inside gives distance
    // 0, so it overlaps for any positive radius; a distance of exactly r does not count.
    const float dx = std::clamp(x, b.left, b.right) - x, dy = std::clamp(y, b.bottom, b.top) - y;
    return dx * dx + dy * dy < r * r;
}

void Sight::forget() { *this = Sight(); }

const eng::Object* Sight::ball(eng::Scene& s) {
    if (!ballLooked_) {
        // Set before the search, so a miss is remembered too: a scene without a ball is not
        // searched again until forget().
        ballLooked_ = true;
        for (const auto& r : s.roots())
            if (r->getComponent<Topkontrolleri>()) {
                ball_ = r.get();
                if (auto* c = r->getComponent<eng::CircleCollider>()) radius_ = c->radius;
                break;
            }
    }
    return ball_.get();
}

void Sight::findWalls(eng::Scene& s) {
    // Tall untagged boxes.
    wallsFound_ = true;
    for (const auto& r : s.roots()) {
        Box box;
        if (r->isTemplateRoot() || r->isWidget() || !r->tag.empty() || !colliderBox(*r, box)) continue;
        if (box.top - box.bottom <= 30.0f) continue;
        // The sign of the centre picks the side, and the face towards the middle is kept: a box
        // from -5 to -3 sets wallLeft_ to -3. With no such box the default stays.
        if (box.centre() < 0.0f)
            wallLeft_ = box.right;
        else
            wallRight_ = box.left;
    }
}

void Sight::measure(Seen& b, const eng::Object& o) {
    b.at = o.position();
    colliderBox(o, b.box);
    b.obstacles.clear();
    for (const auto& part : o.children()) {
        // An inactive child hides its own children too, so neither level is searched below it.
        if (!part->activeSelf()) continue;
        auto add = [&](eng::Object& item) {
            Box ob;
            if (item.activeSelf() && hurts(item.tag) && colliderBox(item, ob)) b.obstacles.push_back({&item, ob});
        };
        add(*part);
        for (const auto& item : part->children()) add(*item);
    }
}

Sight::Seen& Sight::seen(eng::SpriteRenderer& r) {
    eng::Object* o = r.objectPtr();
    // Pictures that are not blocks keep an entry as well, which spares them the tag and collider
    // tests at the next look.
    Seen& s = seen_[&r];
    if (s.object.get() == o) return s;
    // New, or a picture that took the place of one gone.
    s = Seen{};
    s.object = o;
    Box box;
    if (!o || o->tag != tags::zemin || !colliderBox(*o, box)) return s;
    s.block = true;
    s.oneWay = o->getComponent<level::OneWayBlock>() != nullptr;
    s.order = r.drawSeq;
    measure(s, *o);
    return s;
}

void Sight::look(eng::Scene& s, eng::Vec2 ball) {
    if (!wallsFound_) findWalls(s);
    // The blocks near the ball, from the pictures in the bands of the engine's render index; the
    // margin covers a picture a little shorter than its block.
    constexpr float kView = 8.0f, kMargin = 1.0f;
    found_.clear();
    s.renderIndex().query(ball.y - kView - kMargin, ball.y + kView + kMargin, found_);
    inView_.clear();
    for (eng::SpriteRenderer* r : found_) {
        Seen& b = seen(*r);
        if (!b.block) continue;
        const eng::Object* o = b.object.get();
        if (!o || !o->activeInHierarchy()) continue;
        const eng::Vec3 at = o->position();
        if (at.x != b.at.x || at.y != b.at.y) measure(b, *o);  // moved
        // The query went by pictures; this goes by the collider. With the ball at y 10 the query
        // spans 1 to 19, but a box must reach into 2 to 18.
        if (b.box.top < ball.y - kView || b.box.bottom > ball.y + kView) continue;
        // Adding to an unordered_map does not move its elements, so these pointers hold while
        // later pictures are added.
        inView_.push_back(&b);
    }
    // In the order they came into the scene, low to high for the column's blocks.
    std::sort(inView_.begin(), inView_.end(), [](const Seen* a, const Seen* b) { return a->order < b->order; });
    // Blocks are reused in place, so every field has to be written again below. Pointers to blocks
    // from an earlier look must not be kept; keep the object and ask blockOf() instead.
    blocks_.resize(inView_.size());
    for (size_t i = 0; i < inView_.size(); ++i) {
        const Seen& b = *inView_[i];
        Block& out = blocks_[i];
        out.box = b.box;
        out.object = b.object.get();
        out.oneWay = b.oneWay;
        out.obstacles.clear();
        out.extent = b.box;
        // The cached list can outlast its objects: one that is gone is skipped here and no longer
        // widens the extent.
        for (const auto& [item, box] : b.obstacles)
            if (item) {
                out.obstacles.push_back(box);
                out.extent = {std::min(out.extent.left, box.left), std::max(out.extent.right, box.right),
                              std::min(out.extent.bottom, box.bottom), std::max(out.extent.top, box.top)};
            }
    }
}

const Block* Sight::standingOn(eng::Vec2 ball, eng::Vec2 velocity) const {
    const Block* best = nullptr;
    for (const Block& b : blocks_) {
        // With radius 0.34 and a top at 2.0, the centre must lie between 2.24 and 2.44.
        const float gap = ball.y - radius_ - b.box.top;
        if (gap < -0.1f || gap > 0.1f) continue;
        if (ball.x < b.box.left - radius_ * 0.6f || ball.x > b.box.right + radius_ * 0.6f) continue;
        // A ball passing the top at speed, as in a jump, is not standing.
        if (std::fabs(velocity.y) > 1.5f) continue;
        if (!best || b.box.top > best->box.top) best = &b;
    }
    return best;
}

bool Sight::touchingSide(eng::Vec2 ball) const {
    // Within touching distance, the centre beside the block.
    for (const Block& b : blocks_) {
        // A centre within the block's width is above or below it, not beside it.
        if (ball.x >= b.box.left && ball.x <= b.box.right) continue;
        if (ball.y < b.box.bottom - radius_ * 0.6f || ball.y > b.box.top + radius_ * 0.8f) continue;
        if (touches(b.box, ball.x, ball.y, radius_ + 0.05f)) return true;
    }
    return false;
}

bool Sight::inFreeFlight(eng::Vec2 ball) const {
    if (ball.x - radius_ <= wallLeft_ + 0.05f || ball.x + radius_ >= wallRight_ - 0.05f) return false;
    for (const Block& b : blocks_) {
        // Growing the box keeps near contacts out as well: a ball 0.05 from a block is not in free
        // flight.
        const Box grown{b.box.left - 0.06f, b.box.right + 0.06f, b.box.bottom - 0.06f, b.box.top + 0.06f};
        if (touches(grown, ball.x, ball.y, radius_)) return false;
    }
    return true;
}

const Block* Sight::blockOf(const eng::Object* o) const {
    for (const Block& b : blocks_)
        if (b.object == o) return &b;
    return nullptr;
}

}  // namespace demo
