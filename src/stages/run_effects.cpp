/*
 * Turns what happens in a run into feedback on the screen and in the hand: a red edge glow, a
 * shaken camera, a beating heart, a squashed ball, coin amounts flying to the counter and a
 * celebration at the top. Cues mostly just start a countdown in onCue, and frameUpdate then runs
 * each countdown down and draws its effect from the time left. Reaching the top is not a cue that
 * comes in: checkTop looks for it every frame and emits one itself. forRun builds the widgets
 * hidden, finds the HUD's own by name and hands them all to one RunEffects.
 */
#include "stages/run_effects.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "level/catalogue.h"
#include "level/column.h"
#include "level/prefabyukle.h"
#include "names/cues.h"
#include "platform/storage/prefs.h"
#include "platform/world/engine.h"
#include "platform/world/routine.h"
#include "run/topkontrolleri.h"
#include "save/keys.h"
#include "stages/feedback_common.h"
#include "stages/ui.h"

namespace feedback {

using namespace detail;

namespace {

/// A red glow along the four edges of the screen, clear in the middle: three bands inside the
/// edge, the outer ones fainter, so the red fades toward the centre.
eng::SpriteRef edgeGlow() {
    // Made on the first call and shared afterwards. The widest band is the faintest (0.09 at alpha
    // 60) and the narrowest the strongest (0.02 at alpha 170), so the red is deepest at the very
    // edge, where all three overlap.
    static const eng::SpriteRef glow = [] {
        auto band = [](float width, uint8_t alpha) {
            return eng::SpriteLayer{.shape = eng::Shape::RoundedBox,
                                    .fill = eng::Color{0, 0, 0, 0},
                                    .outline = eng::rgb(0xff2a1f, alpha),
                                    .outlineWidth = width,
                                    .cornerRadius = 0.05f};
        };
        return eng::makeSprite({band(0.09f, 60), band(0.05f, 90), band(0.02f, 170)},
                               float(ui::kScreen.width) / float(ui::kScreen.height), 512);
    }();
    return glow;
}

/// White confetti shapes, tinted per piece.
const std::array<eng::SpriteRef, 3>& confettiShapes() {
    // The order matters to forRun: shape 2 is drawn at an aspect of 0.5, and its widget is made
    // twice as tall as wide to match.
    static const std::array<eng::SpriteRef, 3> shapes = {
        eng::makeSprite(eng::SpriteLayer{.shape = eng::Shape::Star, .fill = eng::rgb(0xffffff)}, 1.0f, 64),
        eng::makeSprite(eng::SpriteLayer{.shape = eng::Shape::Diamond, .fill = eng::rgb(0xffffff)}, 1.0f, 64),
        eng::makeSprite(
            eng::SpriteLayer{.shape = eng::Shape::RoundedBox, .fill = eng::rgb(0xffffff), .cornerRadius = 0.3f}, 0.5f,
            64),
    };
    return shapes;
}

constexpr std::array<eng::Color, 5> kConfettiColours = {eng::rgb(0xffc93c), eng::rgb(0xff5c8a), eng::rgb(0x4cd964),
                                                        eng::rgb(0x5ac8fa), eng::rgb(0xb388ff)};

}  // namespace

// Needs kalp and floatingTexts already set. The heart's resting rect is kept here so that each
// beat is scaled from it and not from the beat before, and flights_ gets one slot per label,
// sharing its index.
void RunEffects::startUp() {
    listening_ = engine().cues().listen([this](const eng::Cue& cue) { onCue(cue); });
    if (kalp) heartRect_ = kalp->localRect();
    flights_.assign(floatingTexts.size(), Flight{});
}

// Countdowns are set, not added to, so a second hit during the first starts the effect afresh.
// While the object is inactive, cues are dropped and not caught up later.
void RunEffects::onCue(const eng::Cue& cue) {
    if (!isActive()) return;
    if (cue.name == cues::hit) {
        flash_ = kFlashSeconds;
        shake_ = kShakeSeconds;
        pop_ = kHeartPopSeconds;
        engine().device().vibrate(kHitVibrationMs);
    } else if (cue.name == cues::life) {
        pulse_ = kHeartPulseSeconds;
    } else if (cue.name == cues::coin || cue.name == cues::chest) {
        fly(cue.value, cue.where);
        if (cue.name == cues::chest) engine().device().vibrate(kChestVibrationMs);
        // Coins saved: from now on there is something to lose.
        engine().device().keepSaves();
    } else if (cue.name == cues::land) {
        // A drop lands with a squash as deep as the fall was fast; rolling onto a block, none.
        constexpr float kSlow = 2.0f, kFast = 12.0f, kDeepest = 0.22f;
        // The speed is the one frameUpdate sampled last. A fall at 7 gives (7 - 2) / 10 = 0.5, so
        // a depth of 0.11; from 12 up it stays at 0.22. At 2 or less the depth is 0 and a squash
        // still running is left alone.
        const float depth = std::clamp((fallSpeed_ - kSlow) / (kFast - kSlow), 0.0f, 1.0f) * kDeepest;
        if (depth > 0.0f) {
            squash_ = kSquashSeconds;
            squashDepth_ = depth;
        }
    }
}

// Labels are taken in turn. With forRun's eight, a ninth amount launched while the first still
// flies takes over its label and cuts that flight short. The check for an empty list also keeps
// the remainder below from dividing by zero.
void RunEffects::fly(float value, eng::Vec3 where) {
    if (floatingTexts.empty() || !kamera || !coinCounter) return;
    const size_t i = nextFlight_;
    nextFlight_ = (nextFlight_ + 1) % floatingTexts.size();
    eng::Text* t = floatingTexts[i].get();
    if (!t) return;
    t->setText("+" + std::to_string(int(value)));
    const eng::RectF counter = coinCounter->screenRect();
    // The counter's place is read once, at launch; the flight does not follow it if it moves.
    flights_[i] = {kFlySeconds, kamera->worldToScreen({where.x, where.y}), {counter.centerX(), counter.centerY()}};
    const eng::RectF r = t->object().localRect();
    // Rects are placed by their top left corner, so half the size is taken off to centre the
    // label: 160 by 48 at (300, 400) goes to (220, 376).
    t->object().setRect({flights_[i].from.x - r.w * 0.5f, flights_[i].from.y - r.h * 0.5f, r.w, r.h});
    // The label's last flight left it faded, so it is made opaque again.
    t->color = withAlpha(t->color, 1.0f);
    t->object().setActive(true);
}

// The fall speed is positive going down and 0 while rising. checkTop comes before animateTop, so a
// celebration begins moving in the frame that starts it.
void RunEffects::frameUpdate() {
    const float dt = engine().deltaTime();
    if (top && top->Top) fallSpeed_ = std::max(0.0f, -top->Top->velocity().y);
    checkTop();
    animateHit(dt);
    animateHeart(dt);
    animateSquash(dt);
    animateFlights(dt);
    animateTop(dt);
    showSteering();
}

void RunEffects::showSteering() {
    // A knock-aside takes the steering strength to 0, and a button held through it pushes no more
    // until a steering button is pressed again: until then it is drawn released.
    const bool stopped = top && top->hız == 0.0f;
    // Written every frame, so the look clears by itself once the strength is back or the button is
    // let go.
    for (const eng::Ref<eng::Button>& b : steering)
        if (b) b->looksReleased = stopped && b->held();
}

void RunEffects::animateHit(float dt) {
    // The frame in which the countdown reaches 0 still gets in, and that one hides the glow. The
    // square root keeps it bright for longer: with a quarter of the time left it is still at half
    // strength.
    if (flash_ > 0.0f) {
        flash_ = std::max(0.0f, flash_ - dt);
        if (edgeGlow) {
            edgeGlow->setActive(flash_ > 0.0f);
            if (auto* img = edgeGlow->getComponent<eng::Image>())
                img->color = withAlpha(img->color, std::sqrt(flash_ / kFlashSeconds));
        }
    }
    if (shake_ > 0.0f && kamera) {
        shake_ = std::max(0.0f, shake_ - dt);
        // A new direction every frame, the swing dying away.
        const float a = 2.0f * kPi * scatter(++shakeSeed_);
        // The swing shrinks with the time left, down to exactly 0 in the last frame, which puts
        // the camera's offset back to nothing.
        const float r = kShakePixels * shake_ / kShakeSeconds;
        kamera->drawOffset = {r * std::cos(a), r * std::sin(a)};
    }
}

void RunEffects::animateHeart(float dt) {
    // The frame that brings both countdowns to 0 still passes this check and draws the heart at k
    // = 1, its resting size. A hit peaks at 1.55 halfway through, an extra life at 1.3 a quarter
    // and three quarters through; if both run, they add up.
    if ((pop_ <= 0.0f && pulse_ <= 0.0f) || !kalp) return;
    pop_ = std::max(0.0f, pop_ - dt);
    pulse_ = std::max(0.0f, pulse_ - dt);
    float k = 1.0f;
    // A hit: one big beat. An extra life: two gentler ones.
    if (pop_ > 0.0f) k += 0.55f * std::sin(kPi * (1.0f - pop_ / kHeartPopSeconds));
    if (pulse_ > 0.0f) k += 0.3f * std::fabs(std::sin(2.0f * kPi * (1.0f - pulse_ / kHeartPulseSeconds)));
    kalp->setRect(scaledAbout(heartRect_, k));
}

void RunEffects::animateSquash(float dt) {
    if (squash_ <= 0.0f || !topResmi) return;
    squash_ = std::max(0.0f, squash_ - dt);
    const float s = squashDepth_ * squash_ / kSquashSeconds;
    // The picture turns as the ball rolls and its scale is in its own axes: flatten the axis
    // nearest the upright.
    const float a = std::fmod(std::fabs(topResmi->object().worldAngle()), 180.0f);
    // Half a turn leaves the axes upright again, hence the remainder by 180. At 280 degrees it is
    // 100, so the picture's own x axis is nearest the upright and takes the flattening.
    const bool sideways = a > 45.0f && a < 135.0f;
    // At the deepest, 0.22, the ball is 0.78 high and 1.176 wide. The last frame has s = 0 and so
    // restores the scale to 1.
    const float flat = 1.0f - s, wide = 1.0f + s * 0.8f;
    topResmi->drawScale = sideways ? eng::Vec2{flat, wide} : eng::Vec2{wide, flat};
}

void RunEffects::animateFlights(float dt) {
    for (size_t i = 0; i < flights_.size(); ++i) {
        Flight& f = flights_[i];
        if (f.left <= 0.0f) continue;
        f.left = std::max(0.0f, f.left - dt);
        eng::Text* t = floatingTexts[i].get();
        if (!t) continue;
        if (f.left == 0.0f) {
            t->object().setActive(false);
            continue;
        }
        const float u = 1.0f - f.left / kFlySeconds;
        // Up in a small arc, then into the counter, fading over the last stretch.
        const float e = ease(u);
        // Screen y grows downward, so subtracting lifts the label: by 60 at half time and by
        // nothing at either end.
        const eng::Vec2 p{f.from.x + (f.to.x - f.from.x) * e,
                          f.from.y + (f.to.y - f.from.y) * e - 60.0f * std::sin(kPi * u)};
        const eng::RectF r = t->object().localRect();
        t->object().setRect({p.x - r.w * 0.5f, p.y - r.h * 0.5f, r.w, r.h});
        // Opaque up to u = 0.7, then down evenly without a jump: at 0.85 it is at half.
        t->color = withAlpha(t->color, u < 0.7f ? 1.0f : (1.0f - u) / 0.3f);
    }
}

// reachedTop_ lets this happen only once. The camera's height is the cheap first test; the ball
// must then also stand higher than the last block, since being level with it is not enough.
void RunEffects::checkTop() {
    if (reachedTop_ || !top || !kamera || !blockMaker) return;
    // Past the last band of the catalogue no block is made any more: the column is complete.
    if (kamera->object().position().y <= level::catalogue::rules.back()->high) return;
    // Standing (the jump is allowed only on ground), above the last block made.
    const float sonBlok = blockMaker->lastCopyHeight() + level::kSpawnerAboveCamera;
    if (!top->zıpla || top->object().position().y <= sonBlok) return;
    reachedTop_ = true;
    topTime_ = 0.0f;
    if (topCelebration) topCelebration->setActive(true);
    if (eng::Object* alt = topBanner ? topBanner->find("tepealtyazısı") : nullptr)
        if (auto* t = alt->getComponent<eng::Text>())
            t->setText(std::to_string(int(top->yükseltideğeri)) + " metres up");
    engine().cues().emit(cues::top, top->yükseltideğeri, top->object().position());
}

void RunEffects::animateTop(float dt) {
    // A negative topTime_ means no celebration is running; checkTop starts one by setting it to 0.
    if (topTime_ < 0.0f) return;
    topTime_ += dt;
    if (topTime_ >= kTopSeconds) {
        topTime_ = -1.0f;
        if (topCelebration) topCelebration->setActive(false);
        return;
    }
    const float t = topTime_;
    // The banner slides in, stays, and fades out over the last second.
    if (topBanner) {
        const float in = ease(std::min(1.0f, t / 0.35f));
        const float alpha = std::min(1.0f, (kTopSeconds - t) / 1.0f);
        eng::RectF r = topBanner->localRect();
        // Slides down from 140 to 230, the height forRun gives the strip.
        r.y = 230.0f - 90.0f * (1.0f - in);
        topBanner->setRect(r);
        // The fade has to reach the captions too, so the banner and everything under it are walked
        // with a stack.
        std::vector<eng::Object*> parts{topBanner.get()};
        while (!parts.empty()) {
            eng::Object* o = parts.back();
            parts.pop_back();
            if (auto* img = o->getComponent<eng::Image>()) img->color = withAlpha(img->color, alpha * in);
            if (auto* txt = o->getComponent<eng::Text>()) txt->color = withAlpha(txt->color, alpha * in);
            for (const auto& c : o->children()) parts.push_back(c.get());
        }
    }
    // Confetti falls from above the screen, each piece with its own start, speed, sway and spin.
    for (size_t k = 0; k < konfeti.size(); ++k) {
        eng::Object* o = konfeti[k].get();
        if (!o) continue;
        // Eight seeds per piece, so no two share one: piece 2 uses 17 to 22 here and 23 for its
        // size in forRun. The same seeds each frame give a piece the same path, so none of it is
        // stored.
        const auto n = uint32_t(k) * 8u;
        const float delay = 0.9f * scatter(n + 1), speed = 240.0f + 260.0f * scatter(n + 2);
        const float x0 = float(ui::kScreen.width) * scatter(n + 3), sway = 10.0f + 30.0f * scatter(n + 4);
        const float spin = (scatter(n + 5) - 0.5f) * 720.0f, phase = 2.0f * kPi * scatter(n + 6);
        // Place and spin are worked out from the time since the piece's own start, not added up
        // frame by frame, so the frame rate does not change the path. At speed 250 it is at y =
        // 210 after one second.
        const float life = t - delay;
        const eng::RectF r = o->localRect();
        const float y = -40.0f + speed * life;
        o->setActive(life >= 0.0f && y < float(ui::kScreen.height) + 40.0f);
        if (!o->activeSelf()) continue;
        const float x = x0 + sway * std::sin(phase + 3.0f * life);
        o->setRect({x - r.w * 0.5f, y - r.h * 0.5f, r.w, r.h});
        if (auto* img = o->getComponent<eng::Image>()) img->angle = spin * life;
    }
}

// Call it once the HUD exists: the heart, the coin counter and the steering buttons are looked up
// by name. One that is not found leaves its reference empty, and the effect that needs it is
// skipped.
RunEffects& forRun(eng::Scene& s, const RunParts& parts) {
    eng::Object& rootObject = s.createWidget("efektler", kWholeScreen);

    eng::Image& kenar = ui::picture(s, "kenarparlaması", kWholeScreen, edgeGlow(), &rootObject);
    kenar.object().setActive(false);

    std::vector<eng::Ref<eng::Text>> labels;
    for (int k = 1; k <= 8; ++k) {
        eng::Text& t =
            ui::label(s, "uçanaltın" + std::to_string(k), {0, 0, 160, 48}, "", 36, ui::palette::gold, &rootObject);
        t.shadow = true;
        t.object().setActive(false);
        labels.emplace_back(&t);
    }

    eng::Object& kutlama = s.createWidget("tepekutlaması", kWholeScreen, &rootObject);
    std::vector<eng::ObjectRef> pieces;
    constexpr int kPieces = 28;
    for (int k = 0; k < kPieces; ++k) {
        const float size = 14.0f + 10.0f * scatter(uint32_t(k) * 8u + 7u);
        // Three shapes and five colours share no factor, so a pairing of the two comes back only
        // after 15 pieces.
        const auto shape = size_t(k) % confettiShapes().size();
        eng::Image& p = ui::picture(s, "konfeti" + std::to_string(k + 1), {0, 0, size, shape == 2 ? size * 2.0f : size},
                                    confettiShapes()[shape], &kutlama);
        p.color = kConfettiColours[size_t(k) % kConfettiColours.size()];
        p.object().setActive(false);
        pieces.emplace_back(&p.object());
    }
    eng::Object& strip = ui::panel(s, "tepeşeridi", {40, 230, 460, 130}, ui::palette::card, &kutlama);
    // The run goes on under the banner, so touches must pass through it.
    strip.getComponent<eng::Image>()->blocksPointer = false;
    ui::label(s, "tepeyazısı", {0, 18, 460, 56}, "You reached the top!", 36, ui::palette::gold, &strip).shadow = true;
    ui::label(s, "tepealtyazısı", {0, 76, 460, 36}, "", 24, eng::rgb(0xdfe5f7), &strip);
    kutlama.setActive(false);

    auto& fx = s.create("geribildirim").add<RunEffects>();
    fx.top = &parts.controller;
    fx.topResmi = parts.ball.getComponent<eng::SpriteRenderer>();
    fx.kamera = parts.camera.getComponent<eng::Camera>();
    fx.blockMaker = &parts.spawner;
    fx.kalp = s.find("canresmi");
    fx.coinCounter = s.find("altınresmi");
    fx.edgeGlow = &kenar.object();
    fx.floatingTexts = std::move(labels);
    fx.topCelebration = &kutlama;
    fx.topBanner = &strip;
    fx.konfeti = std::move(pieces);
    for (size_t k = 0; k < 2; ++k)
        if (eng::Object* b = s.find(k == 0 ? "Solagit" : "Sağagit")) fx.steering[k] = b->getComponent<eng::Button>();
    return fx;
}

}  // namespace feedback
