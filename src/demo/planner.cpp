#include "demo/planner.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace demo {

namespace {

/// Blocks up to this much higher than the one stood on are tried.
constexpr float kReach = 3.6f;
/// Take-off points are tried this far apart along the block.
constexpr float kTakeOffStep = 0.12f;
/// Room kept between a landing spot and a spike, bomb or chest, besides the ball's radius.
constexpr float kHazardRoom = 0.12f;
/// Moves looked ahead when choosing the next.
constexpr int kSearchDepth = 3;

// Steers held after the jump before steering for the landing spot: none, or left or right for a
// while (to go round the edge of a block above first).
constexpr std::array<std::pair<int, int>, 9> kFirstSteers = {
    {{0, 0}, {-1, 8}, {-1, 16}, {-1, 24}, {-1, 34}, {1, 8}, {1, 16}, {1, 24}, {1, 34}}};
// In the air, looked at again every few frames: the same, shorter.
constexpr std::array<std::pair<int, int>, 7> kAirSteers = {
    {{0, 0}, {-1, 4}, {-1, 9}, {-1, 16}, {1, 4}, {1, 9}, {1, 16}}};

/// The stretches of [lo, hi] that keep room from every obstacle, none shorter than shortest.
std::vector<std::pair<float, float>> clearStretches(float lo, float hi, const std::vector<Box>& obstacles, float room,
                                                    float shortest) {
    std::vector<std::pair<float, float>> out = {{lo, hi}}, cut;
    for (const Box& o : obstacles) {
        const float l = o.left - room, r = o.right + room;
        cut.clear();
        for (auto [a, b] : out) {
            if (l > a) cut.push_back({a, std::min(b, l)});
            if (r < b) cut.push_back({std::max(a, r), b});
        }
        out.clear();
        for (auto c : cut)
            if (c.second - c.first >= shortest) out.push_back(c);
    }
    return out;
}

}  // namespace

std::vector<Planner::Tried> Planner::moves(const Block& from, float lo, float hi, float ballX, float clearance,
                                           const Sight& sight, const Motion& motion) const {
    const float radius = sight.radius();
    // Landing spots: on other blocks, clear of their spikes, bombs and chests.
    struct Spot {
        const Block* block;
        float a, b;
    };
    std::vector<Spot> spots;
    for (const Block& t : sight.blocks()) {
        const float rise = t.box.top - from.box.top;
        if (&t == &from || rise > kReach || rise < -3.0f) continue;
        const float lo = std::max(t.box.left + 0.1f, sight.wallLeft() + radius);
        const float hi = std::min(t.box.right - 0.1f, sight.wallRight() - radius);
        for (auto [a, b] : clearStretches(lo, hi, t.obstacles, radius + kHazardRoom, 0.02f))
            spots.push_back({&t, a, b});
    }

    const Surroundings world = around(sight, clearance);
    std::vector<Tried> out;
    // Each spot is tried with the plainest moves first: a standing jump steering straight for it;
    // then a steer round something first; then a run-up too. A spot reached cleanly is done.
    const float apex = jumpHeight(motion);
    const std::array<float, 1> standing = {0.0f};
    const std::array<float, 6> runUps = {-0.3f, 0.3f, -0.6f, 0.6f, -0.9f, 0.9f};
    struct Stage {
        const float* runs;
        size_t runCount;
        size_t steerFrom, steerTo;
    };
    const std::array<Stage, 3> stages = {{{standing.data(), standing.size(), 0, 1},
                                          {standing.data(), standing.size(), 1, kFirstSteers.size()},
                                          {runUps.data(), runUps.size(), 0, kFirstSteers.size()}}};
    for (const Spot& spot : spots) {
        const float rise = spot.block->box.top - from.box.top;
        if (rise > apex) continue;  // out of reach
        // Down is seldom the way: a lower block gets the plainest moves only.
        const size_t tried = rise < 0.0f ? 1 : stages.size();
        for (size_t k = 0; k < tried; ++k) {
            const Stage& stage = stages[k];
            bool reached = false;
            for (float x = lo;; x = std::min(hi, x + kTakeOffStep)) {
                const float inset = std::min(0.2f, 0.5f * (spot.b - spot.a));
                const float landings[2] = {0.5f * (spot.a + spot.b), std::clamp(x, spot.a + inset, spot.b - inset)};
                for (size_t ri = 0; ri < stage.runCount; ++ri) {
                    const float run = stage.runs[ri];
                    // A run-up ends at the take-off and must start on the block.
                    const float runFrom = x - run;
                    if (runFrom < lo - 1e-4f || runFrom > hi + 1e-4f) continue;
                    const float speed0 = run == 0.0f ? 0.0f : std::copysign(runUp(motion, std::fabs(run)), run);
                    for (size_t si = stage.steerFrom; si < stage.steerTo; ++si)
                        for (float land : landings) {
                            const auto [dir, frames] = kFirstSteers[si];
                            Move m{runFrom, x, speed0, dir, frames, land, spot.block->box.top};
                            const Landing l = fly(m, launchFrom(m, from, radius), motion, world);
                            if (!l.block || !safeLanding(*l.block, l.x, l.speed, sight, motion) || l.block == &from ||
                                l.bumps > 1 || l.block->box.top > from.box.top + kReach)
                                continue;
                            reached = reached || (l.block == spot.block && l.bumps == 0);
                            // Higher is better; every bump on the way makes the flight harder to
                            // foresee, and a long walk first costs a little.
                            const float score = l.block->box.top - 0.1f * std::fabs(l.speed) - 1.5f * float(l.bumps) -
                                                0.03f * std::fabs(runFrom - ballX) - 0.1f * std::fabs(run);
                            out.push_back({m, l.block, score, l.x});
                        }
                }
                if (x >= hi) break;
            }
            if (reached) break;
        }
    }
    std::sort(out.begin(), out.end(), [](const Tried& a, const Tried& b) { return a.score > b.score; });
    return out;
}

bool Planner::robust(const Move& m, const Block& from, const Sight& sight, const Motion& motion) const {
    // Still a safe landing when the ball does a little less, or more, than expected, or takes off
    // a little off the mark.
    std::array<Motion, 5> doubts = {motion, motion, motion, motion, motion};
    doubts[0].jumpSpeed *= 0.985f;
    doubts[0].airPush *= 0.92f;
    doubts[1].jumpSpeed *= 1.01f;
    doubts[1].airPush *= 1.07f;
    doubts[2].drag *= 1.15f;
    const float shifts[5] = {0.0f, 0.0f, 0.0f, -0.05f, 0.05f};
    const float radius = sight.radius();
    const Surroundings world = around(sight);
    for (size_t i = 0; i < doubts.size(); ++i) {
        Move shifted = m;
        shifted.takeOff += shifts[i];
        const Landing l = fly(shifted, launchFrom(shifted, from, radius), doubts[i], world);
        if (!l.block || l.block == &from) return false;
        for (const Box& o : l.block->obstacles)
            if (l.x > o.left - radius && l.x < o.right + radius) return false;
        if (l.x < l.block->box.left || l.x > l.block->box.right) return false;
    }
    return true;
}

bool Planner::steerAnew(const Launch& now, int framesIntoMove, const Sight& sight, const Motion& motion) {
    const eng::Vec2 ball{now.x, now.y};
    nearTo(ball, sight);
    const float radius = sight.radius();
    const Surroundings world = around(sight, clearance_);
    float bestScore = -1e9f;
    Move best{};
    auto consider = [&](const Move& m) {
        const Landing l = fly(m, now, motion, world);
        if (!l.block || l.bumps > 2 || !safeLanding(*l.block, l.x, l.speed, sight, motion)) return;
        float score = l.block->box.top - 0.5f * float(l.bumps) - 0.1f * std::fabs(l.speed);
        if (l.block->object == plannedTo_) score += 5.0f;  // keep to the plan
        if (score > bestScore) {
            bestScore = score;
            best = m;
        }
    };
    // The rest of the plan as it stands first.
    Move rest = move_;
    rest.firstFrames = std::max(0, move_.firstFrames - framesIntoMove);
    consider(rest);
    for (const Block* t : near_) {
        if (t->box.top > ball.y + 3.0f) continue;
        const float a = std::max(t->box.left + 0.1f, sight.wallLeft() + radius);
        const float b = std::min(t->box.right - 0.1f, sight.wallRight() - radius);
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
    course_.clear();
    fly(move_, now, motion, world, &course_);
    return true;
}

void Planner::nearTo(eng::Vec2 ball, const Sight& sight) {
    near_.clear();
    for (const Block& b : sight.blocks())
        if (b.box.top > ball.y - 7.0f && b.box.bottom < ball.y + 5.0f) near_.push_back(&b);
}

bool Planner::foresee(const Launch& start, const Sight& sight, const Motion& motion) {
    nearTo({start.x, start.y}, sight);
    course_.clear();
    return !fly(move_, start, motion, around(sight, clearance_), &course_).hurt;
}

bool Planner::onCourse(eng::Vec2 ball, int frames) const {
    // Near enough that the landing foreseen still holds: well inside the room kept from the edges
    // of blocks and from what stands on them.
    constexpr float kOff = 0.04f;
    if (frames < 1 || size_t(frames) > course_.size()) return false;
    const eng::Vec2 at = course_[size_t(frames - 1)];
    return std::fabs(at.x - ball.x) < kOff && std::fabs(at.y - ball.y) < kOff;
}

bool Planner::safeLanding(const Block& landed, float landX, float speed, const Sight& sight,
                          const Motion& motion) const {
    // Clear of what stands on it and of its edges, allowing for the roll until braked. An edge
    // nearer the wall than the ball is wide lets no ball fall: it rolls to the wall and stops.
    const float radius = sight.radius();
    const float roll = speed * speed / (2.0f * motion.airPush * 0.55f);
    const float end = landX + std::copysign(roll, speed);
    const float lo = std::min(landX, end), hi = std::max(landX, end);
    for (const Box& o : landed.obstacles)
        if (hi > o.left - radius - 0.05f && lo < o.right + radius + 0.05f) return false;
    const float left = landed.box.left - sight.wallLeft() < 2.0f * radius ? sight.wallLeft() : landed.box.left + 0.1f;
    const float right =
        sight.wallRight() - landed.box.right < 2.0f * radius ? sight.wallRight() : landed.box.right - 0.1f;
    return lo >= left && hi <= right;
}

std::vector<std::pair<float, float>> Planner::segments(const Block& b, const Sight& sight) const {
    // Where the ball's centre can stand: along the block, between its spikes, bombs and chests.
    const float radius = sight.radius();
    const float lo = std::max(b.box.left + 0.03f, sight.wallLeft() + radius + 0.02f);
    const float hi = std::min(b.box.right - 0.03f, sight.wallRight() - radius - 0.02f);
    return clearStretches(lo, hi, b.obstacles, radius + 0.04f, 0.0f);
}

int Planner::segmentOf(const Block& b, float x, const Sight& sight) const {
    const auto segs = segments(b, sight);
    int best = -1;
    float bestDistance = 1e9f;
    for (size_t i = 0; i < segs.size(); ++i) {
        const float d = x < segs[i].first ? segs[i].first - x : x > segs[i].second ? x - segs[i].second : 0.0f;
        if (d < bestDistance) bestDistance = d, best = int(i);
    }
    return best;
}

std::vector<Planner::Edge>& Planner::edgesFrom(const Block& b, int segment, const Sight& sight, const Motion& motion) {
    const Stance key{b.object, segment};
    auto it = edges_.find(key);
    // Blocks appear above the view as the climb goes on: a block near its top edge is looked at
    // again once more of what lies above it has come into view.
    if (it != edges_.end() && (b.box.top + kReach < it->second.seenUpTo || seenUpTo_ < it->second.seenUpTo + 1.0f))
        return it->second.edges;
    Known& known = edges_[key];
    known.edges.clear();
    known.seenUpTo = seenUpTo_;
    const auto segs = segments(b, sight);
    if (segment < 0 || segment >= int(segs.size())) return known.edges;
    nearBlock(b, sight);
    for (const Tried& t : moves(b, segs[size_t(segment)].first, segs[size_t(segment)].second, b.box.centre(),
                                Surroundings::kClearance, sight, motion)) {
        const int to = segmentOf(*t.landed, t.landX, sight);
        bool have = false;
        for (const Edge& e : known.edges) have = have || (e.to == t.landed->object && e.toSegment == to);
        if (!have) known.edges.push_back({t.landed->object, to, t.move, t.score});
    }
    return known.edges;
}

void Planner::nearBlock(const Block& b, const Sight& sight) {
    near_.clear();
    for (const Block& n : sight.blocks())
        if (n.box.top > b.box.top - 4.5f && n.box.bottom < b.box.top + 6.0f) near_.push_back(&n);
}

bool Planner::plan(const Block& from, eng::Vec2 ball, const Sight& sight, const Motion& motion) {
    // Sure first moves only; failing that, bold ones too. Back at the same place for the third
    // time, the sure way is going round in circles: bold ones then. Back with no way up at all,
    // a daring one.
    const Stance here{from.object, segmentOf(from, ball.x, sight)};
    const int visits = ++visits_[here];
    if (visits < 3 && plan(from, ball, true, sight, motion)) return true;
    if (plan(from, ball, false, sight, motion)) return true;
    return visits >= 2 && planDaring(from, ball, sight, motion);
}

bool Planner::planDaring(const Block& from, eng::Vec2 ball, const Sight& sight, const Motion& motion) {
    // Past a spike or bomb with a little room only: the flights in the head are seldom further
    // off than that.
    constexpr float kTight = 0.03f;
    const auto segs = segments(from, sight);
    const int segment = segmentOf(from, ball.x, sight);
    if (segment < 0) return false;
    nearBlock(from, sight);
    for (const Tried& t :
         moves(from, segs[size_t(segment)].first, segs[size_t(segment)].second, ball.x, kTight, sight, motion)) {
        if (t.landed->box.top < from.box.top + 0.3f) continue;
        clearance_ = kTight;  // in the air too
        move_ = t.move;
        plannedTo_ = t.landed->object;
        tryingIndex_ = -1;
        return true;
    }
    return false;
}

bool Planner::plan(const Block& from, eng::Vec2 ball, bool sure, const Sight& sight, const Motion& motion) {
    const int segment = segmentOf(from, ball.x, sight);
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
    std::vector<Edge>& firsts = edgesFrom(from, segment, sight, motion);
    nearBlock(from, sight);  // for the sureness of the first moves
    float bestTop = from.box.top + 0.3f;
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
        std::vector<Edge>& out = v.depth == 0 ? firsts : edgesFrom(*v.block, v.segment, sight, motion);
        for (size_t k = 0; k < out.size(); ++k) {
            Edge& edge = out[k];
            if (edge.failures >= 2) continue;
            const Block* to = sight.blockOf(edge.to);
            if (!to) continue;
            const Stance key{edge.to, edge.toSegment};
            if (std::find(seen.begin(), seen.end(), key) != seen.end()) continue;
            if (v.depth == 0 && sure) {
                if (edge.robust < 0) edge.robust = robust(edge.move, from, sight, motion) ? 1 : 0;
                if (edge.robust == 0) continue;
            }
            seen.push_back(key);
            open.push_back({to, edge.toSegment, v.depth + 1, v.depth == 0 ? int(k) : v.first});
        }
    }
    if (bestFirst < 0) return false;
    clearance_ = Surroundings::kClearance;
    move_ = firsts[size_t(bestFirst)].move;
    plannedTo_ = firsts[size_t(bestFirst)].to;
    trying_ = {from.object, segment};
    tryingIndex_ = bestFirst;
    return true;
}

void Planner::jumpWentAstray() {
    auto it = edges_.find(trying_);
    if (it != edges_.end() && tryingIndex_ >= 0 && tryingIndex_ < int(it->second.edges.size()))
        ++it->second.edges[size_t(tryingIndex_)].failures;
}

void Planner::jumpHurt() {
    jumpWentAstray();
    jumpWentAstray();
}

bool Planner::planDrop(const Block& from, eng::Vec2 ball, const Sight& sight, const Motion& motion) {
    const float radius = sight.radius();
    const float left = from.box.left - radius - 0.15f, right = from.box.right + radius + 0.15f;
    // Only past no spike or bomb: the stretch the ball stands on must reach the edge.
    const auto segs = segments(from, sight);
    const int segment = segmentOf(from, ball.x, sight);
    const bool leftOpen = segment >= 0 && segs[size_t(segment)].first < from.box.left + 0.05f;
    const bool rightOpen = segment >= 0 && segs[size_t(segment)].second > from.box.right - 0.05f;
    // Beside the edge, in the head: the block it comes down on.
    nearBlock(from, sight);
    const Surroundings world = around(sight);
    auto caught = [&](float x) {
        const Move fall{x, x, 0.0f, 0, 0, x, from.box.top};
        const Landing l = fly(fall, {x, from.box.top + radius, 0.0f, 0.0f, 0.0f, false, &from}, motion, world);
        return l.block && safeLanding(*l.block, l.x, l.speed, sight, motion);
    };
    const bool leftRoom = left > sight.wallLeft() + radius, rightRoom = right < sight.wallRight() - radius;
    const bool leftOk = leftRoom && leftOpen && caught(left), rightOk = rightRoom && rightOpen && caught(right);
    const bool nearerLeft = ball.x - from.box.left < from.box.right - ball.x;
    bool goLeft = leftOk && (!rightOk || nearerLeft);
    if (!leftOk && !rightOk) goLeft = leftRoom && (!rightRoom || nearerLeft);  // a long fall then
    dropTo_ = goLeft ? left : right;
    clearance_ = Surroundings::kClearance;
    plannedTo_ = nullptr;
    tryingIndex_ = -1;
    return leftOk || rightOk;
}

void Planner::jumpFromHere(float y) {
    clearance_ = Surroundings::kClearance;
    move_.ontoTop = y + 3.0f;
    move_.firstFrames = 0;
    move_.landing = 0.0f;
    plannedTo_ = nullptr;
    tryingIndex_ = -1;
}

}  // namespace demo
