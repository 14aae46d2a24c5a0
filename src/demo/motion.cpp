#include "demo/motion.h"

#include <algorithm>
#include <cmath>

#include "level/column.h"

namespace demo {

namespace {

/// A flight tried in the head lasts at most this long.
constexpr int kFlightFrames = 150;
/// Grip between the ball and a block, as it looks when the ball bumps into one.
constexpr float kRub = 0.5f;

/// How far a look may lie from the estimate and still be taken at once.
constexpr float kTrusted = 0.2f;

}  // namespace

void MotionLearner::Estimate::see(Motion& motion, float seen) {
    float& v = motion.*value;
    seen = std::clamp(seen, lo, hi);
    const float scale = std::max(std::fabs(v), 0.5f);
    if (std::fabs(seen - v) > kTrusted * scale) {
        const bool agrees = doubted != 0.0f && std::fabs(seen - doubted) < 0.25f * kTrusted * scale;
        doubted = seen;
        if (!agrees) return;
    } else {
        doubted = 0.0f;
    }
    v += 0.1f * (seen - v);
}

void MotionLearner::watch(eng::Vec2 v, int held, bool free) {
    const eng::Vec2 before = velocityBefore_;
    const float damp = 1.0f + motion_.drag * kFrame;
    if (justJumped_) {
        // The first frame of a jump from standing: v = (jump - g dt) / (1 + c dt).
        if (v.y > 2.0f) jumpSpeed_.see(motion_, v.y * damp + motion_.gravity * kFrame);
        justJumped_ = false;
    } else if (free) {
        if (std::fabs(before.y) < 3.0f && std::fabs(v.y) < 3.0f)
            gravity_.see(motion_, (before.y - v.y * damp) / kFrame);
        else if (std::fabs(v.y) > 6.0f && before.y * v.y > 0.0f)
            drag_.see(motion_, ((before.y - motion_.gravity * kFrame) / v.y - 1.0f) / kFrame);
        if (heldBefore_ != 0 && heldBefore_ == held)
            airPush_.see(motion_, (v.x * damp - before.x) / (float(heldBefore_) * kFrame));
    }
    velocityBefore_ = v;
    heldBefore_ = held;
}

Surroundings::Surroundings(const std::vector<const Block*>& blocks, float wallLeft, float wallRight, float radius,
                           float clearance)
    : blocks_(blocks),
      wallLeft_(wallLeft),
      wallRight_(wallRight),
      radius_(radius),
      clearance_(clearance),
      reach_(radius + std::max(clearance, 0.0f) + 1e-3f) {
    if (blocks.size() > 64) {
        all_ = true;
        return;
    }
    if (blocks.empty()) return;
    float lo = blocks[0]->extent.bottom, hi = blocks[0]->extent.top;
    for (const Block* b : blocks) lo = std::min(lo, b->extent.bottom), hi = std::max(hi, b->extent.top);
    base_ = lo - reach_;
    cells_.assign(size_t((hi + reach_ - base_) / kCell) + 1, 0);
    for (size_t i = 0; i < blocks.size(); ++i) {
        const size_t c0 = size_t((blocks[i]->extent.bottom - reach_ - base_) / kCell);
        const size_t c1 = std::min(cells_.size() - 1, size_t((blocks[i]->extent.top + reach_ - base_) / kCell));
        for (size_t c = c0; c <= c1; ++c) cells_[c] |= uint64_t(1) << i;
    }
}

uint64_t Surroundings::near(float y) const {
    if (all_) return ~uint64_t(0);
    if (!(y >= base_)) return 0;
    const size_t c = size_t((y - base_) / kCell);
    return c < cells_.size() ? cells_[c] : 0;
}

int steerToward(float target, float x, float vx, float accel) {
    const float d = target - x;
    const float stopping = vx * vx / (2.0f * accel);
    if (d * vx > 0.0f && stopping >= std::fabs(d) - 0.02f) return vx > 0.0f ? -1 : 1;
    if (std::fabs(d) > 0.04f) return d > 0.0f ? 1 : -1;
    if (std::fabs(vx) > 0.4f) return vx > 0.0f ? -1 : 1;
    return 0;
}

Launch launchFrom(const Move& m, const Block& from, float radius) {
    return {m.takeOff, from.box.top + radius, m.runSpeed, 0.0f, -m.runSpeed / radius, true, &from};
}

Landing fly(const Move& m, const Launch& start, const Motion& mo, const Surroundings& around,
            std::vector<eng::Vec2>* path) {
    const float r = around.radius();
    float x = start.x, y = start.y, vx = start.vx, vy = start.vy, w = start.spin;
    const float startY = start.y;
    bool canJump = false;
    const Block* touching = start.touching;
    bool side = false;
    Landing out;
    const float damp = 1.0f / (1.0f + mo.drag * kFrame);
    const float reach = around.reach();
    const std::vector<const Block*>& blocks = around.blocks();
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
        vx *= damp;
        vy *= damp;
        w /= 1.0f + mo.spinDrag * kFrame;
        const float px = x, py = y;
        x += vx * kFrame;
        y += vy * kFrame;
        if (x - r < around.wallLeft()) x = around.wallLeft() + r, vx = 0.0f;
        if (x + r > around.wallRight()) x = around.wallRight() - r, vx = 0.0f;

        const Block* now = nullptr;
        bool nowSide = false;
        for (uint64_t bits = around.near(y); bits != 0;) {
            const int i = __builtin_ctzll(bits);
            bits &= bits - 1;
            const Block& b = *blocks[size_t(i)];
            const Box& e = b.extent;
            if (y - reach > e.top || y + reach < e.bottom || x - reach > e.right || x + reach < e.left) continue;
            // A spike or bomb of a one-way block is passed from below as the block is.
            const bool under = b.oneWay && py - r < b.box.top - 0.06f;
            for (const Box& o : b.obstacles)
                if ((!under || level::lowestOver(px, py, r, o.left, o.right) >= o.top - 0.06f) &&
                    touches(o, x, y, r + around.clearance())) {
                    if (path) path->push_back({x, y});
                    out.block = nullptr;
                    out.hurt = true;
                    return out;
                }
            // The contact: from the nearest point of the box to the centre.
            // A one-way block is there only for a ball coming down from above its top.
            if (b.oneWay && level::lowestOver(px, py, r, b.box.left, b.box.right) < b.box.top - 0.06f) continue;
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
            // Pushed out: the blocks after this one are looked at from the new place.
            if (i < 63) bits |= around.near(y) & (~uint64_t(0) << (i + 1));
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
                if (path) path->push_back({x, y});
                out.block = &b;
                out.x = x;
                out.speed = vx;
                return out;
            }
            if (x < b.box.left || x > b.box.right) nowSide = true;
            now = &b;
        }
        if (path) path->push_back({x, y});
        if (now && now != touching) {
            canJump = true;  // a new contact with ground allows a jump
            ++out.bumps;
        }
        if (!now && touching) canJump = false;  // and leaving it takes that away
        touching = now;
        side = nowSide;
        if (vy < 0.0f && y < startY - 4.0f) {  // lost
            out.block = nullptr;
            return out;
        }
    }
    out.block = nullptr;
    return out;
}

float jumpHeight(const Motion& mo) {
    const float damp = 1.0f / (1.0f + mo.drag * kFrame);
    float y = 0.0f, vy = mo.jumpSpeed;
    for (int k = 0; k < kFlightFrames; ++k) {
        vy = (vy - mo.gravity * kFrame) * damp;
        if (vy <= 0.0f) break;
        y += vy * kFrame;
    }
    return y;
}

float runUp(const Motion& motion, float distance) {
    // Rolling: the push also spins the ball up, so it gains speed at two thirds of the rate, and
    // the spin's drag holds it back as well as the air's, both at two thirds. For a perfect roll
    // half the spin's drag would add to the air's; watched on the ground it is 0.42.
    const float hold = 1.0f + (2.0f / 3.0f) * (motion.drag + 0.42f * motion.spinDrag) * kFrame;
    float x = 0.0f, v = 0.0f;
    while (x < distance) {
        v = (v + motion.airPush * (2.0f / 3.0f) * kFrame) / hold;
        x += v * kFrame;
    }
    return v;
}

}  // namespace demo
