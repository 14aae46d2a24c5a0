/*
 * Plays the visual feedback of a run, the store and the connection check. The for...() functions
 * build hidden widgets over a finished scene and hand them to a component. In a run, cues only
 * start countdown timers, and frameUpdate() plays them down and draws from what is left, so a
 * repeated cue restarts its effect. The celebration at the top is the exception: checkTop() finds
 * it by polling and emits a cue itself. The store marks are worked out afresh from the preferences
 * after each purchase or selection, while the connection status follows the engine's pending
 * routines.
 */
#include "stages/feedback.h"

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
#include "stages/ui.h"

namespace feedback {

namespace {

constexpr float kPi = 3.14159265f;
constexpr eng::RectF kWholeScreen{0.0f, 0.0f, float(eng::kLogicalWidth), float(eng::kLogicalHeight)};

/// The effects' own scatter (the shake's direction, the confetti): a hash of a number, 0..1. The
/// game's one random generator lays out the column, so presentation never draws from it.
float scatter(uint32_t n) {
    // Shifts and multiplications spread a small change of n over all the bits, so neighbouring
    // numbers give unrelated results. The same n gives the same result, and 0 gives 0.
    n ^= n >> 16;
    n *= 0x7feb352dU;
    n ^= n >> 15;
    n *= 0x846ca68bU;
    n ^= n >> 16;
    // 24 bits are what a float holds exactly; both 0 and 1 can come out.
    return float(n & 0xffffffU) / float(0xffffffU);
}

eng::RectF scaledAbout(eng::RectF r, float k) {
    // The centre stays put: x 50, width 100 and k 1.2 give x 40, width 120.
    return {r.centerX() - r.w * k * 0.5f, r.centerY() - r.h * k * 0.5f, r.w * k, r.h * k};
}

eng::Color withAlpha(eng::Color c, float a) {
    // Clamped before the conversion, since a value outside 0..255 would not fit the byte. 0.5
    // becomes 128.
    c.a = uint8_t(std::lround(std::clamp(a, 0.0f, 1.0f) * 255.0f));
    return c;
}

/// Smooth start and end of a move, u in 0..1.
float ease(float u) { return u * u * (3.0f - 2.0f * u); }

// ---- pictures, each built once -------------------------------------------------------------

/// A red glow along the four edges of the screen, clear in the middle: three bands inside the
/// edge, the outer ones fainter, so the red fades toward the centre.
eng::SpriteRef edgeGlow() {
    static const eng::SpriteRef glow = [] {
        // The fill is clear, so a band draws only its outline and the middle of the screen stays
        // visible.
        auto band = [](float width, uint8_t alpha) {
            return eng::SpriteLayer{.shape = eng::Shape::RoundedBox,
                                    .fill = eng::Color{0, 0, 0, 0},
                                    .outline = eng::rgb(0xff2a1f, alpha),
                                    .outlineWidth = width,
                                    .cornerRadius = 0.05f};
        };
        return eng::makeSprite({band(0.09f, 60), band(0.05f, 90), band(0.02f, 170)},
                               float(eng::kLogicalWidth) / float(eng::kLogicalHeight), 512);
    }();
    return glow;
}

/// White confetti shapes, tinted per piece.
const std::array<eng::SpriteRef, 3>& confettiShapes() {
    // The third shape is half as wide as it is high; forRun() gives its pieces a rectangle of the
    // same proportions, so the order here matters there.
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

/// A gold ring, for the store's selected skin.
eng::SpriteRef selectionRing() {
    static const eng::SpriteRef ring = eng::makeSprite(
        eng::SpriteLayer{.shape = eng::Shape::Ring, .fill = ui::palette::gold, .cornerRadius = 0.07f}, 1.0f, 256);
    return ring;
}

eng::SpriteRef checkBadge() {
    static const eng::SpriteRef badge = eng::makeSprite(eng::SpriteLayer{.shape = eng::Shape::Circle,
                                                                         .fill = ui::palette::play,
                                                                         .outline = eng::rgb(0xffffff),
                                                                         .outlineWidth = 0.1f},
                                                        1.0f, 96);
    return badge;
}

/// A ring of twelve dots, larger and brighter toward the head: it turns while a check is under way.
eng::SpriteRef spinner() {
    // The layers are put together once, on the first call; turning is done by the image's angle,
    // not by redrawing the dots.
    static const eng::SpriteRef s = [] {
        std::vector<eng::SpriteLayer> dots;
        constexpr int n = 12;
        constexpr float radius = 0.45f;
        for (int k = 0; k < n; ++k) {
            const float a = 2.0f * kPi * float(k) / float(n);
            // The head leads clockwise; counter-clockwise behind it the dots shrink and fade.
            const int nearHead = n - 1 - k;
            // From 0.08 at the head down to 0.035 at the last dot, with alpha going from 255 to
            // 40.
            const float size = 0.035f + 0.045f * float(nearHead) / float(n - 1);
            dots.push_back({.shape = eng::Shape::Circle,
                            .x = 0.5f + radius * std::cos(a) - size * 0.5f,
                            .y = 0.5f - radius * std::sin(a) - size * 0.5f,
                            .w = size,
                            .h = size,
                            .fill = eng::rgb(0x9cc4ff, uint8_t(40 + 215 * nearHead / (n - 1)))});
        }
        return eng::makeSprite(dots, 1.0f, 256);
    }();
    return s;
}

}  // namespace

// =============================================================================================
// The run

void RunEffects::startUp() {
    listening_ = engine().cues().listen([this](const eng::Cue& cue) { onCue(cue); });
    // The heart's resting place. animateHeart() scales from this copy and not from the current
    // rectangle, so beats do not add up.
    if (kalp) heartRect_ = kalp->localRect();
    // One flight for each label, at the same index. The labels must be in place before this runs,
    // and the list must not grow afterwards.
    flights_.assign(uçanyazılar.size(), Flight{});
}

void RunEffects::onCue(const eng::Cue& cue) {
    // Cues that arrive while the component is inactive are dropped, not kept for later.
    if (!isActive()) return;
    if (cue.name == cues::hit) {
        // Full time again on each hit, so a second hit during the first starts the flash, shake
        // and beat over.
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
        // fallSpeed_ is the speed frameUpdate() last recorded. At 7 the depth is (7 - 2) / 10 *
        // 0.22 = 0.11; up to 2 it is 0, and from 12 on it stays at 0.22.
        const float depth = std::clamp((fallSpeed_ - kSlow) / (kFast - kSlow), 0.0f, 1.0f) * kDeepest;
        // A soft landing leaves a squash already under way to finish.
        if (depth > 0.0f) {
            squash_ = kSquashSeconds;
            squashDepth_ = depth;
        }
    }
}

void RunEffects::fly(float value, eng::Vec3 where) {
    // An empty list must stop here: the step to the next label below divides by its size.
    if (uçanyazılar.empty() || !kamera || !sayaç) return;
    // Labels are taken in turn. When more coins come than there are labels, the one used longest
    // ago is cut short and starts again.
    const size_t i = nextFlight_;
    nextFlight_ = (nextFlight_ + 1) % uçanyazılar.size();
    eng::Text* t = uçanyazılar[i].get();
    if (!t) return;
    // The fraction is cut off: 2.9 shows as +2.
    t->setText("+" + std::to_string(int(value)));
    const eng::RectF counter = sayaç->screenRect();
    // Both ends are fixed in screen coordinates at the pickup, so the camera's later movement does
    // not bend the flight.
    flights_[i] = {kFlySeconds, kamera->worldToScreen({where.x, where.y}), {counter.centerX(), counter.centerY()}};
    const eng::RectF r = t->object().localRect();
    // The label's parent covers the screen from its origin, which is why a screen position can be
    // set as a local one.
    t->object().setRect({flights_[i].from.x - r.w * 0.5f, flights_[i].from.y - r.h * 0.5f, r.w, r.h});
    // The label's last flight faded it out, so its alpha has to be restored.
    t->color = withAlpha(t->color, 1.0f);
    t->object().setActive(true);
}

void RunEffects::frameUpdate() {
    const float dt = engine().deltaTime();
    // Only downward speed counts; a rising ball records 0.
    if (top && top->Top) fallSpeed_ = std::max(0.0f, -top->Top->velocity().y);
    // Before animateTop(), so that a celebration begun in this frame is already placed at its
    // starting position and alpha when first drawn.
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
    // Written anew each frame, so the normal look returns by itself once the strength is back or
    // the button is let go.
    for (const eng::Ref<eng::Button>& b : direksiyon)
        if (b) b->looksReleased = stopped && b->held();
}

void RunEffects::animateHit(float dt) {
    if (flash_ > 0.0f) {
        // Stops at exactly 0, and that last pass is the one that switches the glow off.
        flash_ = std::max(0.0f, flash_ - dt);
        if (kenarparlaması) {
            kenarparlaması->setActive(flash_ > 0.0f);
            // The square root holds the glow up and drops it late: with half the time left, alpha
            // is still about 0.71.
            if (auto* img = kenarparlaması->getComponent<eng::Image>())
                img->color = withAlpha(img->color, std::sqrt(flash_ / kFlashSeconds));
        }
    }
    if (shake_ > 0.0f && kamera) {
        shake_ = std::max(0.0f, shake_ - dt);
        // A new direction every frame, the swing dying away.
        const float a = 2.0f * kPi * scatter(++shakeSeed_);
        // The swing shrinks in step with the time left, so the last pass sets an offset of 0 and
        // leaves the picture in place.
        const float r = kShakePixels * shake_ / kShakeSeconds;
        // Only the drawing is shifted. The camera object's position, which checkTop() compares
        // with heights, is not touched.
        kamera->drawOffset = {r * std::cos(a), r * std::sin(a)};
    }
}

void RunEffects::animateHeart(float dt) {
    // The pass in which both timers reach 0 still runs, with k at 1, and puts the heart back to
    // its resting size.
    if ((pop_ <= 0.0f && pulse_ <= 0.0f) || !kalp) return;
    pop_ = std::max(0.0f, pop_ - dt);
    pulse_ = std::max(0.0f, pulse_ - dt);
    float k = 1.0f;
    // A hit: one big beat. An extra life: two gentler ones.
    if (pop_ > 0.0f) k += 0.55f * std::sin(kPi * (1.0f - pop_ / kHeartPopSeconds));
    // One full sine period without its sign makes two beats, each peaking at 1.3 times the size.
    // During a hit's beat the two swellings add up.
    if (pulse_ > 0.0f) k += 0.3f * std::fabs(std::sin(2.0f * kPi * (1.0f - pulse_ / kHeartPulseSeconds)));
    kalp->setRect(scaledAbout(heartRect_, k));
}

void RunEffects::animateSquash(float dt) {
    if (squash_ <= 0.0f || !topResmi) return;
    squash_ = std::max(0.0f, squash_ - dt);
    // Shrinks evenly to 0, so the last pass sets both scales to 1 and the ball is round again.
    const float s = squashDepth_ * squash_ / kSquashSeconds;
    // The picture turns as the ball rolls and its scale is in its own axes: flatten the axis
    // nearest the upright.
    const float a = std::fmod(std::fabs(topResmi->object().worldAngle()), 180.0f);
    // A half turn looks the same to a flattened picture, so angles are taken modulo 180. At 90 the
    // picture's x axis stands upright and is the one to flatten.
    const bool sideways = a > 45.0f && a < 135.0f;
    // At the deepest squash, 0.22, the ball is 0.78 high and 1.176 wide.
    const float flat = 1.0f - s, wide = 1.0f + s * 0.8f;
    topResmi->drawScale = sideways ? eng::Vec2{flat, wide} : eng::Vec2{wide, flat};
}

void RunEffects::animateFlights(float dt) {
    for (size_t i = 0; i < flights_.size(); ++i) {
        Flight& f = flights_[i];
        // An idle label costs nothing and is not touched.
        if (f.left <= 0.0f) continue;
        f.left = std::max(0.0f, f.left - dt);
        eng::Text* t = uçanyazılar[i].get();
        if (!t) continue;
        // The comparison with 0 is exact because the line that counts down clamps to it.
        if (f.left == 0.0f) {
            t->object().setActive(false);
            continue;
        }
        const float u = 1.0f - f.left / kFlySeconds;
        // Up in a small arc, then into the counter, fading over the last stretch.
        const float e = ease(u);
        // Screen y grows downward, so subtracting lifts the path, by 60 pixels at the middle of
        // the flight and by nothing at either end.
        const eng::Vec2 p{f.from.x + (f.to.x - f.from.x) * e,
                          f.from.y + (f.to.y - f.from.y) * e - 60.0f * std::sin(kPi * u)};
        const eng::RectF r = t->object().localRect();
        t->object().setRect({p.x - r.w * 0.5f, p.y - r.h * 0.5f, r.w, r.h});
        // Opaque for the first 70 percent, then an even fade: at u = 0.85 alpha is 0.5.
        t->color = withAlpha(t->color, u < 0.7f ? 1.0f : (1.0f - u) / 0.3f);
    }
}

void RunEffects::checkTop() {
    // The first flag makes this happen once in the component's life; falling back and climbing up
    // again does not repeat it.
    if (tepeyeUlaşıldı_ || !top || !kamera || !blokyapıcı) return;
    // Past the last band of the catalogue no block is made any more: the column is complete.
    if (kamera->object().position().y <= level::catalogue::rules.back()->high) return;
    // Standing (the jump is allowed only on ground), above the last block made.
    const float sonBlok = blokyapıcı->lastCopyHeight() + level::kSpawnerAboveCamera;
    // sonBlok adds the spawner's offset above the camera to the recorded height, so that it can be
    // compared with the ball's own height. A ball in mid-jump above it does not count yet.
    if (!top->zıpla || top->object().position().y <= sonBlok) return;
    // Set before the cue goes out, so a listener that leads back here finds the work done.
    tepeyeUlaşıldı_ = true;
    // 0 starts the clock of animateTop(), which takes a negative time as idle.
    topTime_ = 0.0f;
    if (tepekutlaması) tepekutlaması->setActive(true);
    if (eng::Object* alt = tepeşeridi ? tepeşeridi->find("tepealtyazısı") : nullptr)
        if (auto* t = alt->getComponent<eng::Text>())
            t->setText(std::to_string(int(top->yükseltideğeri)) + " metres up");
    // Listeners get the height with its fraction, while the banner shows whole metres.
    engine().cues().emit(cues::top, top->yükseltideğeri, top->object().position());
}

void RunEffects::animateTop(float dt) {
    if (topTime_ < 0.0f) return;
    topTime_ += dt;
    // Hiding the common parent takes the banner and the confetti away together, so the pieces need
    // no clearing of their own.
    if (topTime_ >= kTopSeconds) {
        topTime_ = -1.0f;
        if (tepekutlaması) tepekutlaması->setActive(false);
        return;
    }
    const float t = topTime_;
    // The banner slides in, stays, and fades out over the last second.
    if (tepeşeridi) {
        // The slide takes 0.35 seconds: y goes from 140 to 230, passing 185 halfway.
        const float in = ease(std::min(1.0f, t / 0.35f));
        // Above 1 until the last second, hence the cap; half a second before the end it is 0.5.
        const float alpha = std::min(1.0f, (kTopSeconds - t) / 1.0f);
        eng::RectF r = tepeşeridi->localRect();
        r.y = 230.0f - 90.0f * (1.0f - in);
        tepeşeridi->setRect(r);
        // Walks the banner and everything under it with a list instead of recursion. Each image
        // and text has its own colour, so each has to be faded; the alpha it was built with is
        // overwritten.
        std::vector<eng::Object*> parts{tepeşeridi.get()};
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
        // Each piece owns eight numbers: 1 to 6 of them are used here and 7 for its size in
        // forRun(). A further property needs a free number, or two would move together.
        const auto n = uint32_t(k) * 8u;
        // A piece starts up to 0.9 seconds late and falls at 240 to 500 pixels a second. Nothing
        // is stored between frames: the same time gives the same picture.
        const float delay = 0.9f * scatter(n + 1), speed = 240.0f + 260.0f * scatter(n + 2);
        const float x0 = float(eng::kLogicalWidth) * scatter(n + 3), sway = 10.0f + 30.0f * scatter(n + 4);
        // Between 360 degrees a second one way and 360 the other.
        const float spin = (scatter(n + 5) - 0.5f) * 720.0f, phase = 2.0f * kPi * scatter(n + 6);
        const float life = t - delay;
        const eng::RectF r = o->localRect();
        const float y = -40.0f + speed * life;
        // Hidden until its delay is over and again once it is 40 pixels below the screen; it does
        // not start over.
        o->setActive(life >= 0.0f && y < float(eng::kLogicalHeight) + 40.0f);
        if (!o->activeSelf()) continue;
        const float x = x0 + sway * std::sin(phase + 3.0f * life);
        o->setRect({x - r.w * 0.5f, y - r.h * 0.5f, r.w, r.h});
        if (auto* img = o->getComponent<eng::Image>()) img->angle = spin * life;
    }
}

RunEffects& forRun(eng::Scene& s, const RunParts& parts) {
    // Must keep covering the screen from its origin: flights and confetti set screen coordinates
    // as local rectangles beneath it.
    eng::Object& kök = s.createWidget("efektler", kWholeScreen);

    eng::Image& kenar = ui::picture(s, "kenarparlaması", kWholeScreen, edgeGlow(), &kök);
    kenar.object().setActive(false);

    std::vector<eng::Ref<eng::Text>> yazılar;
    // The number of labels is the number of sums that can be in flight at once.
    for (int k = 1; k <= 8; ++k) {
        eng::Text& t = ui::label(s, "uçanaltın" + std::to_string(k), {0, 0, 160, 48}, "", 36, ui::palette::gold, &kök);
        t.shadow = true;
        t.object().setActive(false);
        yazılar.emplace_back(&t);
    }

    eng::Object& kutlama = s.createWidget("tepekutlaması", kWholeScreen, &kök);
    std::vector<eng::ObjectRef> parçalar;
    constexpr int kPieces = 28;
    for (int k = 0; k < kPieces; ++k) {
        const float size = 14.0f + 10.0f * scatter(uint32_t(k) * 8u + 7u);
        const auto shape = size_t(k) % confettiShapes().size();
        // The rounded box gets twice the height to match the proportions its sprite was made with.
        eng::Image& p = ui::picture(s, "konfeti" + std::to_string(k + 1), {0, 0, size, shape == 2 ? size * 2.0f : size},
                                    confettiShapes()[shape], &kutlama);
        // Three shapes and five colours have no common factor, so a pairing returns only after 15
        // pieces.
        p.color = kConfettiColours[size_t(k) % kConfettiColours.size()];
        p.object().setActive(false);
        parçalar.emplace_back(&p.object());
    }
    eng::Object& şerit = ui::panel(s, "tepeşeridi", {40, 230, 460, 130}, ui::palette::card, &kutlama);
    // The run goes on under the banner, so presses have to pass through it to the controls.
    şerit.getComponent<eng::Image>()->blocksPointer = false;
    ui::label(s, "tepeyazısı", {0, 18, 460, 56}, "You reached the top!", 36, ui::palette::gold, &şerit).shadow = true;
    ui::label(s, "tepealtyazısı", {0, 76, 460, 36}, "", 24, eng::rgb(0xdfe5f7), &şerit);
    // The banner's parts stay active themselves, so switching this parent on is enough to show
    // them; confetti pieces are switched on one by one in animateTop().
    kutlama.setActive(false);

    // startUp() reads the heart and the flying labels, so the fields below have to be filled
    // before it runs.
    auto& fx = s.create("geribildirim").add<RunEffects>();
    fx.top = &parts.controller;
    fx.topResmi = parts.ball.getComponent<eng::SpriteRenderer>();
    fx.kamera = parts.camera.getComponent<eng::Camera>();
    fx.blokyapıcı = &parts.spawner;
    // Looked up by name, so the run's own widgets must exist before forRun() is called. Without
    // the heart its beat is skipped, and without the counter no sum flies.
    fx.kalp = s.find("canresmi");
    fx.sayaç = s.find("altınresmi");
    fx.kenarparlaması = &kenar.object();
    fx.uçanyazılar = std::move(yazılar);
    fx.tepekutlaması = &kutlama;
    fx.tepeşeridi = &şerit;
    fx.konfeti = std::move(parçalar);
    for (size_t k = 0; k < 2; ++k)
        if (eng::Object* b = s.find(k == 0 ? "Solagit" : "Sağagit")) fx.direksiyon[k] = b->getComponent<eng::Button>();
    return fx;
}

// =============================================================================================
// The store

void StoreMarks::startUp() {
    // A skin bought can be selected, and a selection is marked, at once: a second tap in the same
    // frame finds its button ready.
    listening_ = engine().cues().listen([this](const eng::Cue& cue) {
        // refresh() reads the preferences and not the cue's value, so whoever emits these must
        // have written the purchase or selection first.
        if (isActive() && (cue.name == cues::purchase || cue.name == cues::select)) refresh();
    });
    refresh();
}

void StoreMarks::refresh() {
    eng::PrefStore& prefs = engine().prefs();
    static constexpr std::array<const char*, 7> sahiplik = {nullptr,          keys::top1alındı, keys::top2alındı,
                                                            keys::top3alındı, keys::top4alındı, keys::top5alındı,
                                                            keys::top6alındı};
    // The starting ball is always there; a store skin once its marker holds its own number.
    std::array<bool, 7> sahip{};
    sahip[0] = true;
    // The third skin counts as owned only when its marker reads 3; any other number leaves it
    // locked.
    for (size_t n = 1; n < sahip.size(); ++n) sahip[n] = prefs.getInt(sahiplik[n]) == int(n);
    for (size_t n = 1; n < sahip.size(); ++n)
        if (seçdüğmeleri[n]) seçdüğmeleri[n]->setInteractable(sahip[n]);

    const int seçili = prefs.getInt(keys::topdeğişti);
    // The range is tested before the number is used as an index. A selected skin that is not owned
    // gets no mark.
    const bool göster = seçili >= 0 && seçili < int(sahip.size()) && sahip[size_t(seçili)];
    // Placed after the buttons, which are brought up to date even without a mark to move.
    if (!seçimişareti) return;
    seçimişareti->setActive(göster);
    if (!göster) return;
    // The ring stands 6 percent of the picture's size outside it on each side.
    const eng::RectF r = scaledAbout(resimyerleri[size_t(seçili)], 1.12f);
    seçimişareti->setRect(r);
    // The badge is the ring's first child and is placed in the ring's own coordinates: 34 wide
    // from w - 30, it sticks out 4 pixels at the lower right.
    if (eng::Object* rozet = seçimişareti->child(0)) rozet->setRect({r.w - 30.0f, r.h - 30.0f, 34.0f, 34.0f});
}

StoreMarks& forStore(eng::Scene& s) {
    auto& marks = s.create("marketişaretleri").add<StoreMarks>();
    const eng::Camera* cam = s.mainCamera();
    for (int n = 0; n < 7; ++n) {
        const std::string num = std::to_string(n);
        const eng::Object* resim = s.find(n == 0 ? std::string("başlangıçtopu") : "markettopresimkilit" + num);
        const eng::SpriteRenderer* r = resim ? resim->getComponent<eng::SpriteRenderer>() : nullptr;
        // Without a picture or a camera the skin's rectangle keeps its initial value.
        if (r && cam) {
            const eng::Vec3 p = resim->position();
            const eng::Vec2 c = cam->worldToScreen({p.x, p.y});
            // Turns world units into pixels once, at building; the mark would not follow if the
            // camera or the pictures moved later.
            const float w = r->size.x * cam->pixelsPerUnit(), h = r->size.y * cam->pixelsPerUnit();
            marks.resimyerleri[size_t(n)] = {c.x - w * 0.5f, c.y - h * 0.5f, w, h};
        }
        const eng::Object* düğme = s.find(n == 0 ? std::string("Topbaşlangıçdeğişim") : "Top" + num + "değişim");
        if (düğme) marks.seçdüğmeleri[size_t(n)] = düğme->getComponent<eng::Button>();
    }
    eng::Image& halka = ui::picture(s, "seçimişareti", {}, selectionRing());
    // Must be the first thing put under the ring, since refresh() finds it as child 0.
    eng::Image& rozet = ui::picture(s, "seçimişareti.rozet", {}, checkBadge(), &halka.object());
    ui::label(s, "seçimişareti.tik", {0, 0, 34, 34}, "\u2713", 24, ui::palette::ink, &rozet.object());
    // It has no size yet; refresh() places it before showing it.
    halka.object().setActive(false);
    marks.seçimişareti = &halka.object();
    return marks;
}

// =============================================================================================
// The connection check

void ConnectionStatus::frameUpdate() {
    // On this screen every routine is a probe.
    const bool checking = engine().routines().pending() > 0;
    // One flag drives both, so exactly one of the message and the spinner is switched on.
    if (mesaj) mesaj->setActive(!checking);
    if (kontroldurumu) kontroldurumu->setActive(checking);
    // Clockwise on screen, in real time.
    if (checking && dönen)
        dönen->angle = std::fmod(dönen->angle - kSpinDegreesPerSecond * engine().unscaledDeltaTime(), 360.0f);
}

ConnectionStatus& forConnection(eng::Scene& s, eng::Object& mesaj, eng::Object& simge) {
    eng::Object* kart = mesaj.parent();
    // Has the card's size and starts at its origin, so the icon's and the message's rectangles fit
    // inside it as they are. The icon must therefore be a child of the same card.
    eng::Object& durum = s.createWidget(
        "kontroldurumu", {0, 0, kart ? kart->localRect().w : 0.0f, kart ? kart->localRect().h : 0.0f}, kart);
    eng::Image& dönen = ui::picture(s, "kontroldöneni", scaledAbout(simge.localRect(), 1.18f), spinner(), &durum);
    // The caption takes over the message's size and colour, so only the words seem to change.
    const eng::Text* m = mesaj.getComponent<eng::Text>();
    ui::label(s, "kontrolyazısı", mesaj.localRect(), ConnectionStatus::kChecking, m ? m->size : 24,
              m ? m->color : ui::palette::ink, &durum);

    auto& status = s.create("bağlantıdurumu").add<ConnectionStatus>();
    status.mesaj = &mesaj;
    status.kontroldurumu = &durum;
    status.dönen = &dönen;
    return status;
}

}  // namespace feedback
