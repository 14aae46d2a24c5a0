#include "level/autoplay.h"

#include "level/column.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "platform/ads.h"
#include "platform/components.h"
#include "platform/engine.h"
#include "platform/input.h"

namespace level {

namespace {

// Fingers: one steers (held on the left or right button), one taps jump, one taps the rest.
constexpr int64_t kSteerFinger = 9101;
constexpr int64_t kJumpFinger = 9102;
constexpr int64_t kTapFinger = 9103;

constexpr float kFrame = 1.0f / 60.0f;
/// Blocks up to this much higher than the one stood on are tried.
constexpr float kReach = 3.6f;
/// A flight tried in the head lasts at most this long.
constexpr int kFlightFrames = 150;
/// Take-off points are tried this far apart along the block.
constexpr float kTakeOffStep = 0.12f;
/// Grip between the ball and a block, as it looks when the ball bumps into one.
constexpr float kRub = 0.5f;
/// Flights in the head keep this far from spikes, bombs and chests.
constexpr float kHazardWidth = 0.12f;
/// How fast a spinning ball stops spinning in the air, per second.
constexpr float kSpinDrag = 1.5f;
/// Room kept between a landing spot and a spike, bomb or chest, besides the ball's radius.
constexpr float kHazardRoom = 0.12f;

// Steers held after the jump before steering for the landing spot: none, or left or right for a
// while (to go round the edge of a block above first).
constexpr std::array<std::pair<int, int>, 9> kFirstSteers = {
    {{0, 0}, {-1, 8}, {-1, 16}, {-1, 24}, {-1, 34}, {1, 8}, {1, 16}, {1, 24}, {1, 34}}};
// In the air, looked at again every few frames: the same, shorter.
constexpr std::array<std::pair<int, int>, 7> kAirSteers = {
    {{0, 0}, {-1, 4}, {-1, 9}, {-1, 16}, {1, 4}, {1, 9}, {1, 16}}};
constexpr int kAirReplan = 4;
/// Moves looked ahead when choosing the next.
constexpr int kSearchDepth = 3;

bool hurts(std::string_view tag) { return tag == "diken" || tag == "bomba" || tag.rfind("altındolusandık", 0) == 0; }

/// The world box of an object's collider, if it has one.
bool colliderBox(const eng::Object& o, Autoplay::Box& out) {
    const eng::Vec3 p = o.position();
    const eng::Vec2 sc = o.worldScale();
    if (auto* b = o.getComponent<eng::BoxCollider>()) {
        const float cx = p.x + b->offset.x * sc.x, cy = p.y + b->offset.y * sc.y;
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

bool touches(const Autoplay::Box& b, float x, float y, float r) {
    const float dx = std::clamp(x, b.left, b.right) - x, dy = std::clamp(y, b.bottom, b.top) - y;
    return dx * dx + dy * dy < r * r;
}

/// Which way to steer to come to rest at target: towards it, or against the motion once the
/// distance to stop reaches it.
int steerToward(float target, float x, float vx, float accel) {
    const float d = target - x;
    const float stopping = vx * vx / (2.0f * accel);
    if (d * vx > 0.0f && stopping >= std::fabs(d) - 0.02f) return vx > 0.0f ? -1 : 1;
    if (std::fabs(d) > 0.04f) return d > 0.0f ? 1 : -1;
    if (std::fabs(vx) > 0.4f) return vx > 0.0f ? -1 : 1;
    return 0;
}

eng::Vec2 centreOf(const eng::Object& o) {
    eng::RectF r = o.screenRect();
    return {r.centerX(), r.centerY()};
}

float blend(float old, float seen, float lo, float hi) { return old + 0.1f * (std::clamp(seen, lo, hi) - old); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Fingers

void Autoplay::steer(eng::Engine& e, int dir) {
    if (dir == held_) return;
    eng::Input& in = e.input();
    if (held_ != 0) {
        const eng::Object* b = e.scene().find(held_ < 0 ? "Solagit" : "Sağagit");
        in.pointerUp(kSteerFinger, b ? centreOf(*b) : eng::Vec2{});
    }
    held_ = 0;
    if (dir == 0) return;
    const eng::Object* b = e.scene().find(dir < 0 ? "Solagit" : "Sağagit");
    if (!b || !b->activeInHierarchy()) return;
    in.pointerDown(kSteerFinger, centreOf(*b));
    held_ = dir;
}

void Autoplay::tap(eng::Engine& e, const std::string& button) {
    const eng::Object* b = e.scene().find(button);
    if (!b || !b->activeInHierarchy()) return;
    const int64_t finger = button == "Zıplaa" ? kJumpFinger : kTapFinger;
    for (const auto& t : taps_)
        if (t.first == finger) return;  // that finger is still down
    const eng::Vec2 at = centreOf(*b);
    e.input().pointerDown(finger, at);
    taps_.push_back({finger, at});
}

void Autoplay::endTaps(eng::Engine& e) {
    for (const auto& t : taps_) e.input().pointerUp(t.first, t.second);
    taps_.clear();
}

// ---------------------------------------------------------------------------------------------
// The frame

void Autoplay::tick(eng::Engine& e) {
    endTaps(e);
    if (!e.hasScene()) return;
    eng::Scene& s = e.scene();
    if (e.scenesLoaded() != sceneSeen_) {
        // A new scene (perhaps at the old one's address): its buttons and blocks are new.
        sceneSeen_ = e.scenesLoaded();
        held_ = 0;
        haveLast_ = false;
        phase_ = Phase::Idle;
        from_ = nullptr;
        resultShown_ = false;
        sceneFrames_ = 0;
        edges_.clear();
        visits_.clear();
        tryingIndex_ = -1;
        seenUpTo_ = -1e9f;
    }
    // The scene's components start in its first frame: until then it is not as they leave it.
    if (sceneFrames_++ < 1) return;
    if (cooldown_ > 0) --cooldown_;

    // An advert on screen holds the input: close it with its close button.
    for (eng::Overlay* o : e.overlays())
        if (o->holdsInput()) {
            if (cooldown_ == 0) {
                const eng::RectF c = eng::ads::kCloseButton;
                e.input().pointerDown(kTapFinger, {c.centerX(), c.centerY()});
                taps_.push_back({kTapFinger, {c.centerX(), c.centerY()}});
                cooldown_ = 20;
            }
            return;
        }

    const std::string scene = e.activeSceneName();
    if (scene == "anamenü") {
        if (cooldown_ == 0) {
            tap(e, "Oynabutonu");
            cooldown_ = 30;
        }
        return;
    }
    if (scene == "oyunsahnesi") play(e, s);
}

void Autoplay::play(eng::Engine& e, eng::Scene& s) {
    const eng::Object* result = s.find("ölümsonrasıekran");
    if (result && result->activeInHierarchy()) {
        if (!resultShown_) ++runsLost_;
        resultShown_ = true;
        steer(e, 0);
        if (cooldown_ == 0) {
            tap(e, "Yenidenbaşlatbutonu");
            cooldown_ = 30;
        }
        return;
    }
    resultShown_ = false;

    const eng::Object* ball = s.stateBall ? s.stateBall.get() : s.find("top");
    if (!ball) return;
    if (auto* c = ball->getComponent<eng::CircleCollider>()) radius_ = c->radius;
    const eng::Vec3 p3 = ball->position();
    const eng::Vec2 p{p3.x, p3.y};
    const float angle = ball->worldAngle();
    look(s, p);
    eng::Vec2 v{};
    if (haveLast_) {
        float turn = angle - lastAngle_;
        turn -= 360.0f * std::round(turn / 360.0f);
        spin_ = turn * 3.14159265f / 180.0f / kFrame;
        v = {(p.x - last_.x) / kFrame, (p.y - last_.y) / kFrame};
        // A knock-aside moves the ball at once and leaves the held button pushing nothing: lift
        // the finger and press again.
        if (std::fabs(p.x - last_.x) > 0.3f && held_ != 0) {
            const int again = held_;
            steer(e, 0);
            steer(e, again);
        }
        learn(p, v);
    }
    last_ = p;
    lastAngle_ = angle;
    velocity_ = v;
    haveLast_ = true;

    const Block* under = standingOn(p);
    ++framesInPhase_;

    switch (phase_) {
        case Phase::Idle:
            if (!under) {
                // Wedged somewhere, resting on nothing it can stand on: push towards the middle and
                // jump, since touching a block allows it.
                stillFrames_ = std::fabs(v.x) + std::fabs(v.y) < 1.0f ? stillFrames_ + 1 : 0;
                steer(e, 0);
                if (stillFrames_ > 30) {
                    tap(e, "Zıplaa");
                    stillFrames_ = 0;
                    // Then fly as if jumping from here, to wherever is best.
                    move_.expectTop = move_.ontoTop = p.y + 3.0f;
                    plannedTo_ = nullptr;
                    tryingIndex_ = -1;
                    move_.firstFrames = 0;
                    move_.landing = 0.0f;
                    phase_ = Phase::Airborne;
                    framesInPhase_ = 0;
                    airFrame_ = 0;
                }
                break;
            }
            stillFrames_ = 0;
            steer(e, 0);
            from_ = under->object;
            if (plan(*under, p)) {
                phase_ = Phase::Positioning;
                runningUp_ = false;
            } else if (std::any_of(blocks_.begin(), blocks_.end(),
                                   [&](const Block& b) { return b.box.top > under->box.top + 0.3f; })) {
                planDrop(*under, p);
                phase_ = Phase::Dropping;
            }
            // Nothing higher in sight: the top of the tower. Stay there.
            framesInPhase_ = 0;
            break;

        case Phase::Positioning: {
            if (!under || under->object != from_ || framesInPhase_ > 300) {
                phase_ = Phase::Idle;  // rolled off, or taking too long: look again
                break;
            }
            const int run = move_.runSpeed > 0.0f ? 1 : move_.runSpeed < 0.0f ? -1 : 0;
            const bool atTakeOff = run == 0 ? std::fabs(p.x - move_.takeOff) < 0.05f && std::fabs(v.x) < 0.4f
                                            : runningUp_ && float(run) * (p.x - move_.takeOff) >= 0.0f;
            if (atTakeOff) {
                tap(e, "Zıplaa");
                justJumped_ = true;
                runningUp_ = false;
                phase_ = Phase::Airborne;
                framesInPhase_ = 0;
                airFrame_ = 0;
                steer(e, move_.firstFrames > 0 ? move_.firstSteer
                                               : steerToward(move_.landing, p.x, v.x, motion_.airPush * 0.9f));
                break;
            }
            if (run != 0 && !runningUp_ && std::fabs(p.x - move_.runFrom) < 0.05f && std::fabs(v.x) < 0.3f)
                runningUp_ = true;
            if (runningUp_)
                steer(e, run);
            else
                steer(e, steerToward(run == 0 ? move_.takeOff : move_.runFrom, p.x, v.x, motion_.airPush * 0.55f));
            break;
        }

        case Phase::Airborne:
            if (framesInPhase_ > 8 && under && std::fabs(v.y) < 0.5f) {
                // Down again: somewhere else than foreseen counts against the block jumped from.
                if (plannedTo_ && under->object != plannedTo_) {
                    ++failedJumps_;
                    jumpWentAstray();
                }
                phase_ = Phase::Idle;
                steer(e, 0);
                break;
            }
            if (framesInPhase_ > 240) {  // still moving after four seconds: look again
                phase_ = Phase::Idle;
                break;
            }
            ++airFrame_;
            if (framesInPhase_ > 2 && framesInPhase_ % kAirReplan == 0) steerInAir(p, v);
            steer(e, airFrame_ < move_.firstFrames ? move_.firstSteer
                                                   : steerToward(move_.landing, p.x, v.x, motion_.airPush * 0.9f));
            // Touching a block's side allows another jump.
            if (p.y < move_.ontoTop && touchingSide(p)) {
                tap(e, "Zıplaa");
            }
            break;

        case Phase::Dropping:
            if (framesInPhase_ > 240) {
                phase_ = Phase::Idle;
                break;
            }
            if (under && under->object != from_ && framesInPhase_ > 8 && std::fabs(v.y) < 0.5f) {
                phase_ = Phase::Idle;
                break;
            }
            steer(e, steerToward(dropTo_, p.x, v.x, motion_.airPush * (under ? 0.55f : 0.9f)));
            break;
    }
}

// ---------------------------------------------------------------------------------------------
// Seeing and learning

void Autoplay::look(eng::Scene& s, eng::Vec2 ball) {
    blocks_.clear();
    seenUpTo_ = std::max(seenUpTo_, ball.y + 8.0f);
    auto consider = [&](const eng::Object& o) {
        if (!o.activeInHierarchy()) return;
        Box box;
        if (o.tag == "zemin") {
            if (!colliderBox(o, box)) return;
            if (box.top < ball.y - 8.0f || box.bottom > ball.y + 8.0f) return;
            Block b;
            b.box = box;
            b.object = &o;
            b.oneWay = o.getComponent<TekYönlüBlok>() != nullptr;
            for (const auto& part : o.children()) {
                if (!part->activeSelf()) continue;
                auto add = [&](const eng::Object& item) {
                    Box ob;
                    if (item.activeSelf() && hurts(item.tag) && colliderBox(item, ob)) b.obstacles.push_back(ob);
                };
                add(*part);
                for (const auto& item : part->children()) add(*item);
            }
            blocks_.push_back(std::move(b));
        } else if (o.tag.empty() && colliderBox(o, box) && box.top - box.bottom > 30.0f) {
            // A tall untagged wall.
            if (box.centre() < 0.0f)
                wallLeft_ = box.right;
            else
                wallRight_ = box.left;
        }
    };
    for (const auto& r : s.roots()) {
        if (r->isTemplateRoot() || r->isWidget()) continue;
        consider(*r);
        if (r->tag.empty())
            for (const auto& c : r->children()) consider(*c);  // groups of ledges
    }
}

void Autoplay::learn(eng::Vec2 ball, eng::Vec2 v) {
    const eng::Vec2 before = velocityBefore_;
    const int heldBefore = heldBefore_;
    // Only free flight teaches: nothing within reach of the ball.
    bool free = ball.x - radius_ > wallLeft_ + 0.05f && ball.x + radius_ < wallRight_ - 0.05f;
    for (const Block& b : blocks_) {
        const Box grown{b.box.left - 0.06f, b.box.right + 0.06f, b.box.bottom - 0.06f, b.box.top + 0.06f};
        if (touches(grown, ball.x, ball.y, radius_)) free = false;
    }
    const float damp = 1.0f + motion_.drag * kFrame;
    if (justJumped_) {
        // The first frame of a jump from standing: v = (jump - g dt) / (1 + c dt).
        if (v.y > 2.0f) motion_.jumpSpeed = blend(motion_.jumpSpeed, v.y * damp + motion_.gravity * kFrame, 3, 40);
        justJumped_ = false;
    } else if (free && haveLast_) {
        if (std::fabs(before.y) < 3.0f && std::fabs(v.y) < 3.0f)
            motion_.gravity = blend(motion_.gravity, (before.y - v.y * damp) / kFrame, 4, 80);
        else if (std::fabs(v.y) > 6.0f && before.y * v.y > 0.0f)
            motion_.drag = blend(motion_.drag, ((before.y - motion_.gravity * kFrame) / v.y - 1.0f) / kFrame, 0, 5);
        if (heldBefore != 0 && heldBefore == held_)
            motion_.airPush = blend(motion_.airPush, (v.x * damp - before.x) / (float(heldBefore) * kFrame), 2, 60);
    }
    velocityBefore_ = v;
    heldBefore_ = held_;
}

const Autoplay::Block* Autoplay::standingOn(eng::Vec2 ball) const {
    const Block* best = nullptr;
    for (const Block& b : blocks_) {
        const float gap = ball.y - radius_ - b.box.top;
        if (gap < -0.1f || gap > 0.1f) continue;
        if (ball.x < b.box.left - radius_ * 0.6f || ball.x > b.box.right + radius_ * 0.6f) continue;
        if (std::fabs(velocity_.y) > 1.5f) continue;
        if (!best || b.box.top > best->box.top) best = &b;
    }
    return best;
}

bool Autoplay::touchingSide(eng::Vec2 ball) const {
    // Against a side or a corner: within touching distance, the centre beside the block.
    for (const Block& b : blocks_) {
        if (ball.x >= b.box.left && ball.x <= b.box.right) continue;
        if (ball.y < b.box.bottom - radius_ * 0.6f || ball.y > b.box.top + radius_ * 0.8f) continue;
        if (touches(b.box, ball.x, ball.y, radius_ + 0.05f)) return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Trying jumps in the head

const Autoplay::Block* Autoplay::fly(const Move& m, float startY, const Block& from, const Motion& mo, float& landX,
                                     float& landSpeed, int& bumps) const {
    // From standing: the run-up's speed, the ball rolling, and the jump in the first step.
    const Flight start{m.takeOff, startY, m.runSpeed, 0.0f, -m.runSpeed / radius_, true, &from};
    return fly(m, start, mo, landX, landSpeed, bumps);
}

const Autoplay::Block* Autoplay::fly(const Move& m, const Flight& start, const Motion& mo, float& landX,
                                     float& landSpeed, int& bumps) const {
    const float r = radius_;
    float x = start.x, y = start.y, vx = start.vx, vy = start.vy, w = start.spin;
    const float startY = start.y;
    bool canJump = false;
    const Block* touching = start.touching;
    bool side = false;
    bumps = 0;
    for (int k = 0; k < kFlightFrames; ++k) {
        const int s = k < m.firstFrames ? m.firstSteer : steerToward(m.landing, x, vx, mo.airPush * 0.9f);
        if (k == 0 && start.jump) {
            vy += mo.jumpSpeed;
        } else if (canJump && side && y < m.ontoTop) {
            vy += mo.jumpSpeed;  // leaning on a side
            canJump = false;
        }
        // The engine's step: forces and gravity, then drag, then the move.
        vx += float(s) * mo.airPush * kFrame;
        vy -= mo.gravity * kFrame;
        const float damp = 1.0f / (1.0f + mo.drag * kFrame);
        vx *= damp;
        vy *= damp;
        w /= 1.0f + kSpinDrag * kFrame;
        const float py = y;
        x += vx * kFrame;
        y += vy * kFrame;
        if (x - r < wallLeft_) x = wallLeft_ + r, vx = 0.0f;
        if (x + r > wallRight_) x = wallRight_ - r, vx = 0.0f;

        const Block* now = nullptr;
        bool nowSide = false;
        for (const Block* bp : near_) {
            const Block& b = *bp;
            for (const Box& o : b.obstacles)
                if (touches(o, x, y, r + kHazardWidth)) return nullptr;
            // The contact: from the nearest point of the box to the centre.
            // A one-way block is there only for a ball coming down from above its top.
            if (b.oneWay && py - r < b.box.top - 0.06f) continue;
            const float cx = std::clamp(x, b.box.left, b.box.right), cy = std::clamp(y, b.box.bottom, b.box.top);
            float nx = x - cx, ny = y - cy;
            const float d = std::sqrt(nx * nx + ny * ny);
            if (d >= r) continue;
            if (d < 1e-5f) {  // the centre inside: out through the top
                nx = 0.0f, ny = 1.0f;
            } else {
                nx /= d, ny /= d;
            }
            x = cx + nx * r;
            y = cy + ny * r;
            // The impact takes the speed into the surface; the rub at the touching point brings it
            // to rest along the surface, up to the grip times that speed. A third of the point's
            // speed comes off the centre, two thirds off the spin.
            const float into = vx * nx + vy * ny;
            if (into < 0.0f) {
                vx -= into * nx;
                vy -= into * ny;
                const float tx = -ny, ty = nx;
                const float slide = vx * tx + vy * ty - w * r;
                const float cut = std::clamp(-slide / 3.0f, kRub * into, -kRub * into);
                vx += cut * tx;
                vy += cut * ty;
                w -= 2.0f * cut / r;
            }
            if (ny > 0.7f && into <= 0.0f) {  // came down on it
                landX = x;
                landSpeed = vx;
                return &b;
            }
            if (x < b.box.left || x > b.box.right) nowSide = true;
            now = &b;
        }
        if (now && now != touching) {
            canJump = true;  // a new contact with ground allows a jump
            ++bumps;
        }
        if (!now && touching) canJump = false;  // and leaving it takes that away
        touching = now;
        side = nowSide;
        if (vy < 0.0f && y < startY - 4.0f) return nullptr;  // lost
    }
    return nullptr;
}

float Autoplay::runUp(float distance) const {
    // Rolling: the push also spins the ball up, so it gains speed at two thirds of the rate.
    float x = 0.0f, v = 0.0f;
    while (x < distance) {
        v = (v + motion_.airPush * (2.0f / 3.0f) * kFrame) / (1.0f + motion_.drag * kFrame);
        x += v * kFrame;
    }
    return v;
}

std::vector<Autoplay::Tried> Autoplay::moves(const Block& from, float lo, float hi, float ballX) const {
    const float startY = from.box.top + radius_;
    // Landing spots: on other blocks, clear of their spikes, bombs and chests.
    struct Spot {
        const Block* block;
        float a, b;
    };
    std::vector<Spot> spots;
    for (const Block& t : blocks_) {
        const float rise = t.box.top - from.box.top;
        if (&t == &from || rise > kReach || rise < -3.0f) continue;
        std::vector<std::pair<float, float>> free = {
            {std::max(t.box.left + 0.1f, wallLeft_ + radius_), std::min(t.box.right - 0.1f, wallRight_ - radius_)}};
        for (const Box& o : t.obstacles) {
            const float l = o.left - radius_ - kHazardRoom, r = o.right + radius_ + kHazardRoom;
            std::vector<std::pair<float, float>> cut;
            for (auto [a, b] : free) {
                if (l > a) cut.push_back({a, std::min(b, l)});
                if (r < b) cut.push_back({std::max(a, r), b});
            }
            free.clear();
            for (auto f : cut)
                if (f.second - f.first > 0.02f) free.push_back(f);
        }
        for (auto [a, b] : free) spots.push_back({&t, a, b});
    }

    std::vector<Tried> out;
    auto judge = [&](const Block* landed, float landX, float speed) {
        return landed && safeLanding(*landed, landX, speed);
    };
    const float runs[] = {0.0f, -0.3f, 0.3f, -0.6f, 0.6f, -0.9f, 0.9f};
    for (float x = lo;; x = std::min(hi, x + kTakeOffStep)) {
        for (float run : runs) {
            // A run-up ends at the take-off and must start on the block.
            const float runFrom = x - run;
            if (runFrom < lo - 1e-4f || runFrom > hi + 1e-4f) continue;
            const float speed0 = run == 0.0f ? 0.0f : std::copysign(runUp(std::fabs(run)), run);
            for (const auto& [dir, frames] : kFirstSteers)
                for (const Spot& spot : spots) {
                    const float inset = std::min(0.2f, 0.5f * (spot.b - spot.a));
                    const float landings[2] = {0.5f * (spot.a + spot.b), std::clamp(x, spot.a + inset, spot.b - inset)};
                    for (float land : landings) {
                        Move m{runFrom, x, speed0, dir, frames, land, spot.block->box.top, 0.0f};
                        float landX = 0.0f, speed = 0.0f;
                        int bumps = 0;
                        const Block* landed = fly(m, startY, from, motion_, landX, speed, bumps);
                        if (!judge(landed, landX, speed) || landed == &from || bumps > 1 ||
                            landed->box.top > from.box.top + kReach)
                            continue;
                        m.expectTop = landed->box.top;
                        // Higher is better; every bump on the way makes the flight harder to
                        // foresee, and a long walk first costs a little.
                        const float score = landed->box.top - 0.1f * std::fabs(speed) - 1.5f * float(bumps) -
                                            0.03f * std::fabs(runFrom - ballX) - 0.1f * std::fabs(run);
                        out.push_back({m, landed, score, landX});
                    }
                }
        }
        if (x >= hi) break;
    }
    std::sort(out.begin(), out.end(), [](const Tried& a, const Tried& b) { return a.score > b.score; });
    return out;
}

bool Autoplay::robust(const Move& m, const Block& from) const {
    // Still a safe landing when the ball does a little less, or more, than expected, or takes off
    // a little off the mark.
    std::array<Motion, 5> doubts = {motion_, motion_, motion_, motion_, motion_};
    doubts[0].jumpSpeed *= 0.985f;
    doubts[0].airPush *= 0.92f;
    doubts[1].jumpSpeed *= 1.01f;
    doubts[1].airPush *= 1.07f;
    doubts[2].drag *= 1.15f;
    const float shifts[5] = {0.0f, 0.0f, 0.0f, -0.05f, 0.05f};
    const float startY = from.box.top + radius_;
    for (size_t i = 0; i < doubts.size(); ++i) {
        Move shifted = m;
        shifted.takeOff += shifts[i];
        float landX = 0.0f, speed = 0.0f;
        int bumps = 0;
        const Block* landed = fly(shifted, startY, from, doubts[i], landX, speed, bumps);
        if (!landed || landed == &from) return false;
        for (const Box& o : landed->obstacles)
            if (landX > o.left - radius_ && landX < o.right + radius_) return false;
        if (landX < landed->box.left || landX > landed->box.right) return false;
    }
    return true;
}

bool Autoplay::steerInAir(eng::Vec2 ball, eng::Vec2 v) {
    near_.clear();
    for (const Block& b : blocks_)
        if (b.box.top > ball.y - 7.0f && b.box.bottom < ball.y + 5.0f) near_.push_back(&b);
    const Flight now{ball.x, ball.y, v.x, v.y, spin_, false, nullptr};
    float bestScore = -1e9f;
    Move best{};
    auto consider = [&](const Move& m) {
        float landX = 0.0f, speed = 0.0f;
        int bumps = 0;
        const Block* landed = fly(m, now, motion_, landX, speed, bumps);
        if (!landed || bumps > 2 || !safeLanding(*landed, landX, speed)) return;
        float score = landed->box.top - 0.5f * float(bumps) - 0.1f * std::fabs(speed);
        if (landed->object == plannedTo_) score += 5.0f;  // keep to the plan
        if (score > bestScore) {
            bestScore = score;
            best = m;
            best.expectTop = landed->box.top;
        }
    };
    // The rest of the plan as it stands first.
    Move rest = move_;
    rest.firstFrames = std::max(0, move_.firstFrames - airFrame_);
    consider(rest);
    for (const Block* t : near_) {
        if (t->box.top > ball.y + 3.0f) continue;
        const float a = std::max(t->box.left + 0.1f, wallLeft_ + radius_);
        const float b = std::min(t->box.right - 0.1f, wallRight_ - radius_);
        if (a > b) continue;
        const float landings[3] = {0.5f * (a + b), std::clamp(ball.x, a, b), std::clamp(move_.landing, a, b)};
        for (float land : landings)
            for (const auto& [dir, frames] : kAirSteers) {
                Move m = move_;
                m.firstSteer = dir;
                m.firstFrames = frames;
                m.landing = land;
                m.ontoTop = t->box.top;
                consider(m);
            }
    }
    if (bestScore < -1e8f) return false;
    move_ = best;
    airFrame_ = 0;
    return true;
}

bool Autoplay::safeLanding(const Block& landed, float landX, float speed) const {
    // Clear of what stands on it and of its edges, allowing for the roll until braked.
    const float roll = speed * speed / (2.0f * motion_.airPush * 0.55f);
    const float end = landX + std::copysign(roll, speed);
    const float lo = std::min(landX, end), hi = std::max(landX, end);
    for (const Box& o : landed.obstacles)
        if (hi > o.left - radius_ - 0.05f && lo < o.right + radius_ + 0.05f) return false;
    return lo >= landed.box.left + 0.1f && hi <= landed.box.right - 0.1f;
}

std::vector<std::pair<float, float>> Autoplay::segments(const Block& b) const {
    // Where the ball's centre can stand: along the block, between its spikes, bombs and chests.
    std::vector<std::pair<float, float>> out = {{std::max(b.box.left + 0.03f, wallLeft_ + radius_ + 0.02f),
                                                 std::min(b.box.right - 0.03f, wallRight_ - radius_ - 0.02f)}};
    for (const Box& o : b.obstacles) {
        const float l = o.left - radius_ - 0.04f, r = o.right + radius_ + 0.04f;
        std::vector<std::pair<float, float>> cut;
        for (auto [a, z] : out) {
            if (l > a) cut.push_back({a, std::min(z, l)});
            if (r < z) cut.push_back({std::max(a, r), z});
        }
        out.clear();
        for (auto c : cut)
            if (c.second >= c.first) out.push_back(c);
    }
    return out;
}

int Autoplay::segmentOf(const Block& b, float x) const {
    const auto segs = segments(b);
    int best = -1;
    float bestDistance = 1e9f;
    for (size_t i = 0; i < segs.size(); ++i) {
        const float d = x < segs[i].first ? segs[i].first - x : x > segs[i].second ? x - segs[i].second : 0.0f;
        if (d < bestDistance) bestDistance = d, best = int(i);
    }
    return best;
}

const Autoplay::Block* Autoplay::blockOf(const eng::Object* o) const {
    for (const Block& b : blocks_)
        if (b.object == o) return &b;
    return nullptr;
}

std::vector<Autoplay::Edge>& Autoplay::edgesFrom(const Block& b, int segment) {
    const Stance key{b.object, segment};
    auto it = edges_.find(key);
    // Blocks appear above the view as the climb goes on: a block near its top edge is looked at
    // again once more of what lies above it has come into view.
    if (it != edges_.end() && (b.box.top + kReach < it->second.seenUpTo || seenUpTo_ < it->second.seenUpTo + 1.0f))
        return it->second.edges;
    Known& known = edges_[key];
    known.edges.clear();
    known.seenUpTo = seenUpTo_;
    const auto segs = segments(b);
    if (segment < 0 || segment >= int(segs.size())) return known.edges;
    near_.clear();
    for (const Block& n : blocks_)
        if (n.box.top > b.box.top - 4.5f && n.box.bottom < b.box.top + 6.0f) near_.push_back(&n);
    for (const Tried& t : moves(b, segs[size_t(segment)].first, segs[size_t(segment)].second, b.box.centre())) {
        const int to = segmentOf(*t.landed, t.landX);
        bool have = false;
        for (const Edge& e : known.edges) have = have || (e.to == t.landed->object && e.toSegment == to);
        if (!have) known.edges.push_back({t.landed->object, to, t.move, t.score});
    }
    return known.edges;
}

bool Autoplay::plan(const Block& from, eng::Vec2 ball) {
    // Sure first moves only; failing that, bold ones too. Back at the same place for the third
    // time, the sure way is going round in circles: bold ones then.
    const Stance here{from.object, segmentOf(from, ball.x)};
    const int visits = ++visits_[here];
    if (visits < 3 && plan(from, ball, true)) return true;
    return plan(from, ball, false);
}

bool Autoplay::plan(const Block& from, eng::Vec2 ball, bool sure) {
    const int segment = segmentOf(from, ball.x);
    if (segment < 0) return false;
    // Breadth first over what the ball can do from here, three moves deep: the first move of the
    // way to the highest block, the shorter way when two reach as high. The first move must be a
    // safe one; a move that went astray twice is not tried again.
    struct Visit {
        const Block* block;
        int segment;
        int depth;
        int first;  // index of the first move in the edges from here
    };
    std::vector<Visit> open = {{&from, segment, 0, -1}};
    std::vector<Stance> seen = {{from.object, segment}};
    std::vector<Edge>& firsts = edgesFrom(from, segment);
    const Block* fromBlock = blockOf(from.object);  // edgesFrom keeps blocks_ as it is
    float bestTop = fromBlock->box.top + 0.3f;
    int bestDepth = 99, bestFirst = -1;
    for (size_t i = 0; i < open.size(); ++i) {
        const Visit v = open[i];
        const bool higher = v.block->box.top > bestTop + 1e-3f;
        const bool asHighSooner = v.block->box.top > bestTop - 1e-3f && v.depth < bestDepth;
        if (v.depth > 0 && (higher || asHighSooner)) {
            bestTop = v.block->box.top;
            bestDepth = v.depth;
            bestFirst = v.first;
        }
        if (v.depth >= kSearchDepth) continue;
        std::vector<Edge>& out = v.depth == 0 ? firsts : edgesFrom(*v.block, v.segment);
        for (size_t k = 0; k < out.size(); ++k) {
            Edge& edge = out[k];
            if (edge.failures >= 2) continue;
            const Block* to = blockOf(edge.to);
            if (!to) continue;
            const Stance key{edge.to, edge.toSegment};
            if (std::find(seen.begin(), seen.end(), key) != seen.end()) continue;
            if (v.depth == 0 && sure) {
                if (edge.robust < 0) edge.robust = robust(edge.move, from) ? 1 : 0;
                if (edge.robust == 0) continue;
            }
            seen.push_back(key);
            open.push_back({to, edge.toSegment, v.depth + 1, v.depth == 0 ? int(k) : v.first});
        }
    }
    if (bestFirst < 0) return false;
    move_ = firsts[size_t(bestFirst)].move;
    plannedTo_ = firsts[size_t(bestFirst)].to;
    trying_ = {from.object, segment};
    tryingIndex_ = bestFirst;
    return true;
}

void Autoplay::jumpWentAstray() {
    auto it = edges_.find(trying_);
    if (it != edges_.end() && tryingIndex_ >= 0 && tryingIndex_ < int(it->second.edges.size()))
        ++it->second.edges[size_t(tryingIndex_)].failures;
}

void Autoplay::planDrop(const Block& from, eng::Vec2 ball) {
    // Off the edge with room beside it, the nearer one first.
    const float left = from.box.left - radius_ - 0.15f, right = from.box.right + radius_ + 0.15f;
    const bool leftOk = left > wallLeft_ + radius_;
    const bool rightOk = right < wallRight_ - radius_;
    const bool goLeft = leftOk && (!rightOk || ball.x - from.box.left < from.box.right - ball.x);
    dropTo_ = goLeft ? left : right;
    plannedTo_ = nullptr;
    tryingIndex_ = -1;
}

std::string Autoplay::describe() const {
    static const char* phases[] = {"idle", "positioning", "airborne", "dropping"};
    char line[320];
    std::snprintf(line, sizeof line,
                  "%s ball (%.2f, %.2f) v (%.1f, %.1f) from %s take-off %.2f steer %d for %d landing %.2f onto %.2f "
                  "drop %.2f fails %d | g %.1f drag %.2f push %.1f jump %.1f",
                  phases[int(phase_)], last_.x, last_.y, velocity_.x, velocity_.y, from_ ? from_->name.c_str() : "-",
                  move_.takeOff, move_.firstSteer, move_.firstFrames, move_.landing, move_.ontoTop, dropTo_,
                  failedJumps_, motion_.gravity, motion_.drag, motion_.airPush, motion_.jumpSpeed);
    return line;
}

}  // namespace level
