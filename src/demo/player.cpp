#include "demo/player.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "names/scenes.h"
#include "platform/sdk/ads.h"
#include "platform/world/engine.h"

namespace demo {

namespace {

/// In the air, the way down is looked at again this many frames apart.
constexpr int kAirReplan = 4;

}  // namespace

void Player::tick(eng::Engine& e) {
    fingers_.lift(e);
    if (!e.hasScene()) return;
    eng::Scene& s = e.scene();
    if (e.scenesLoaded() != sceneSeen_) {
        // A new scene (perhaps at the old one's address): its buttons and blocks are new.
        sceneSeen_ = e.scenesLoaded();
        fingers_.forget();
        sight_.forget();
        planner_.forget();
        haveLast_ = false;
        enter(Phase::Idle);
        from_ = nullptr;
        resultShown_ = false;
        resultScreen_ = nullptr;
        resultLooked_ = false;
        sceneFrames_ = 0;
    }
    // The scene's components start in its first frame: until then it is not as they leave it.
    if (sceneFrames_++ < 1) return;
    if (cooldown_ > 0) --cooldown_;

    // An advert on screen holds the input: close it with its close button.
    for (eng::Overlay* o : e.overlays())
        if (o->holdsInput()) {
            if (cooldown_ == 0) {
                const eng::RectF c = eng::ads::kCloseButton;
                fingers_.tapAt(e, {c.centerX(), c.centerY()});
                cooldown_ = 20;
            }
            return;
        }

    if (e.activeBuildIndex() == scenes::anamenü.sıra) {
        if (cooldown_ == 0) {
            fingers_.tap(e, Button::Play);
            cooldown_ = 30;
        }
        return;
    }
    if (e.activeBuildIndex() == scenes::oyunsahnesi.sıra) play(e, s);
}

void Player::play(eng::Engine& e, eng::Scene& s) {
    if (!resultLooked_) {
        resultLooked_ = true;
        resultScreen_ = s.find("ölümsonrasıekran");
    }
    if (resultScreen_ && resultScreen_->activeInHierarchy()) {
        if (!resultShown_) ++runsLost_;
        resultShown_ = true;
        fingers_.steer(e, 0);
        if (cooldown_ == 0) {
            fingers_.tap(e, Button::Restart);
            cooldown_ = 30;
        }
        return;
    }
    resultShown_ = false;

    const eng::Object* ball = sight_.ball(s);
    if (!ball) return;
    const eng::Vec3 p3 = ball->position();
    const eng::Vec2 p{p3.x, p3.y};
    const float angle = ball->worldAngle();
    sight_.look(s, p);
    planner_.sawUpTo(p.y + 8.0f);
    eng::Vec2 v{};
    if (haveLast_) {
        float turn = angle - lastAngle_;
        turn -= 360.0f * std::round(turn / 360.0f);
        spin_ = turn * 3.14159265f / 180.0f / kFrame;
        v = {(p.x - last_.x) / kFrame, (p.y - last_.y) / kFrame};
        // A knock-aside moves the ball at once and leaves the held button pushing nothing: lift
        // the finger and press again.
        if (std::fabs(p.x - last_.x) > 0.3f) {
            fingers_.pressAgain(e);
            if (phase_ == Phase::Airborne) planner_.jumpHurt();
        }
        learner_.watch(v, fingers_.held(), sight_.inFreeFlight(p));
    }
    last_ = p;
    lastAngle_ = angle;
    velocity_ = v;
    haveLast_ = true;

    const Block* under = sight_.standingOn(p, v);
    ++framesInPhase_;
    switch (phase_) {
        case Phase::Idle: idle(e, under, p, v); break;
        case Phase::Positioning: positioning(e, under, p, v); break;
        case Phase::Airborne: airborne(e, under, p, v); break;
        case Phase::Dropping: dropping(e, under, p, v); break;
    }
}

void Player::enter(Phase phase) {
    phase_ = phase;
    framesInPhase_ = 0;
}

void Player::idle(eng::Engine& e, const Block* under, eng::Vec2 p, eng::Vec2 v) {
    fingers_.steer(e, 0);
    if (!under) {
        // Wedged somewhere, resting on nothing it can stand on: jump, since touching a block
        // allows it, and fly as if jumping from here to wherever is best.
        stillFrames_ = std::fabs(v.x) + std::fabs(v.y) < 1.0f ? stillFrames_ + 1 : 0;
        if (stillFrames_ > 30) {
            fingers_.tap(e, Button::Jump);
            stillFrames_ = 0;
            planner_.jumpFromHere(p.y);
            enter(Phase::Airborne);
            airFrame_ = 0;
        }
        return;
    }
    stillFrames_ = 0;
    from_ = under->object;
    const Motion& motion = learner_.motion();
    if (std::none_of(sight_.blocks().begin(), sight_.blocks().end(),
                     [&](const Block& b) { return b.box.top > under->box.top + 0.3f; })) {
        enter(Phase::Idle);  // nothing higher in sight: the top of the tower, stay there
        return;
    }
    if (planner_.plan(*under, p, sight_, motion)) {
        enter(Phase::Positioning);
        runningUp_ = false;
        return;
    }
    // No way up from here: down off an edge, or, when that would be a long fall, past a spike or
    // bomb with less room than usual.
    if (!planner_.planDrop(*under, p, sight_, motion) && planner_.planDaring(*under, p, sight_, motion)) {
        enter(Phase::Positioning);
        runningUp_ = false;
    } else {
        enter(Phase::Dropping);
    }
}

void Player::positioning(eng::Engine& e, const Block* under, eng::Vec2 p, eng::Vec2 v) {
    if (!under || under->object != from_ || framesInPhase_ > 300) {
        enter(Phase::Idle);  // rolled off, or taking too long: look again
        return;
    }
    const Move& move = planner_.move();
    const float push = learner_.motion().airPush;
    const int run = move.runSpeed > 0.0f ? 1 : move.runSpeed < 0.0f ? -1 : 0;
    const bool atTakeOff = run == 0 ? std::fabs(p.x - move.takeOff) < 0.05f && std::fabs(v.x) < 0.4f
                                    : runningUp_ && float(run) * (p.x - move.takeOff) >= 0.0f;
    if (atTakeOff) {
        fingers_.tap(e, Button::Jump);
        learner_.jumped();
        runningUp_ = false;
        enter(Phase::Airborne);
        airFrame_ = 0;
        // Look before the leap: the move was worked out from the take-off point, and the ball is
        // only near it. Should it run into a spike or bomb from here, the steering is chosen again.
        const Launch launch{p.x, p.y, v.x, v.y, spin_, true, under};
        if (!planner_.foresee(launch, sight_, learner_.motion()))
            planner_.steerAnew(launch, 0, sight_, learner_.motion());
        foreseenAt_ = 0;
        fingers_.steer(e, move.firstFrames > 0 ? move.firstSteer : steerToward(move.landing, p.x, v.x, push * 0.9f));
        return;
    }
    if (run != 0 && !runningUp_ && std::fabs(p.x - move.runFrom) < 0.05f && std::fabs(v.x) < 0.3f) runningUp_ = true;
    if (runningUp_)
        fingers_.steer(e, run);
    else
        fingers_.steer(e, steerToward(run == 0 ? move.takeOff : move.runFrom, p.x, v.x, push * 0.55f));
}

void Player::airborne(eng::Engine& e, const Block* under, eng::Vec2 p, eng::Vec2 v) {
    if (framesInPhase_ > 8 && under && std::fabs(v.y) < 0.5f) {
        // Down again: somewhere else than foreseen counts against the move.
        if (planner_.plannedTo() && under->object != planner_.plannedTo()) {
            ++failedJumps_;
            planner_.jumpWentAstray();
        }
        enter(Phase::Idle);
        fingers_.steer(e, 0);
        return;
    }
    if (framesInPhase_ > 240) {  // still moving after four seconds: look again
        enter(Phase::Idle);
        return;
    }
    ++airFrame_;
    const Motion& motion = learner_.motion();
    // Off the course foreseen: the best way down from where the ball really is.
    if (framesInPhase_ > 2 && framesInPhase_ % kAirReplan == 0 && !planner_.onCourse(p, framesInPhase_ - foreseenAt_) &&
        planner_.steerAnew({p.x, p.y, v.x, v.y, spin_, false, nullptr}, airFrame_, sight_, motion)) {
        airFrame_ = 0;
        foreseenAt_ = framesInPhase_;
    }
    const Move& move = planner_.move();
    fingers_.steer(
        e, airFrame_ < move.firstFrames ? move.firstSteer : steerToward(move.landing, p.x, v.x, motion.airPush * 0.9f));
    // Touching a block's side allows another jump.
    if (p.y < move.ontoTop && sight_.touchingSide(p)) fingers_.tap(e, Button::Jump);
}

void Player::dropping(eng::Engine& e, const Block* under, eng::Vec2 p, eng::Vec2 v) {
    if (framesInPhase_ > 240 || (under && under->object != from_ && framesInPhase_ > 8 && std::fabs(v.y) < 0.5f)) {
        enter(Phase::Idle);
        return;
    }
    const float push = learner_.motion().airPush;
    fingers_.steer(e, steerToward(planner_.dropTo(), p.x, v.x, push * (under ? 0.55f : 0.9f)));
}

std::string Player::describe() const {
    static const char* phases[] = {"idle", "positioning", "airborne", "dropping"};
    const Move& m = planner_.move();
    const Motion& mo = learner_.motion();
    char line[320];
    std::snprintf(line, sizeof line,
                  "%s ball (%.2f, %.2f) v (%.1f, %.1f) from %s take-off %.2f steer %d for %d landing %.2f onto %.2f "
                  "drop %.2f fails %d | g %.1f drag %.2f push %.1f jump %.1f",
                  phases[int(phase_)], last_.x, last_.y, velocity_.x, velocity_.y, from_ ? from_->name.c_str() : "-",
                  m.takeOff, m.firstSteer, m.firstFrames, m.landing, m.ontoTop, planner_.dropTo(), failedJumps_,
                  mo.gravity, mo.drag, mo.airPush, mo.jumpSpeed);
    return line;
}

}  // namespace demo
