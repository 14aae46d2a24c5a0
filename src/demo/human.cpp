#include "demo/human.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string_view>

#include "names/scenes.h"
#include "names/tags.h"
#include "platform/sdk/ads.h"
#include "platform/world/components.h"
#include "platform/world/engine.h"
#include "platform/world/widgets.h"

namespace demo {

namespace {

// How fast the ball goes, as a player comes to feel it: a press held for t seconds rolls it about
// 3.9 t across (the little it lags at the start it makes up once let go). How far a hold in the
// air carries it the player learns as it goes.
constexpr float kRollSpeed = 3.9f;
/// A take-off is this far inside the end of what the ball stands on.
constexpr float kEdge = 0.6f;
/// How far up a jump is worth trying, and across.
constexpr float kMaxRise = 2.7f;
constexpr float kMaxAcross = 3.0f;
/// Steering fingers and the tapping one.
constexpr int64_t kSteerFinger = 101;
constexpr int64_t kJumpFinger = 102;
constexpr int64_t kTapFinger = 103;

bool hurts(std::string_view tag) { return tag == tags::diken || tag == tags::bomba; }
bool coin(std::string_view tag) { return tags::worth(tag, tags::coins) > 0; }

}  // namespace

Screen lookAt(eng::Engine& e) {
    Screen s;
    for (const eng::Overlay* o : e.overlays()) s.advert = s.advert || o->holdsInput();
    if (!e.hasScene()) return s;
    eng::Scene& scene = e.scene();
    s.game = e.activeBuildIndex() == scenes::oyunsahnesi.sıra;
    if (const eng::Camera* cam = scene.mainCamera()) {
        const eng::Vec3 c = cam->object().position();
        const float hh = cam->halfHeight, hw = cam->halfWidth();
        std::vector<eng::SpriteRenderer*> drawn;
        scene.renderIndex().query(c.y - hh, c.y + hh, drawn);
        for (eng::SpriteRenderer* r : drawn) {
            const eng::Object& o = r->object();
            if (!r->sprite || !o.activeInHierarchy()) continue;
            Screen::Thing t{o.name, o.tag, 0, 0, 0, 0};
            r->bounds(t.left, t.bottom, t.right, t.top);
            if (t.right < c.x - hw || t.left > c.x + hw || t.top < c.y - hh || t.bottom > c.y + hh) continue;
            if (o.name == "top") {
                s.ballSeen = true;
                s.ball = {o.position().x, o.position().y};
                // Round, whichever way it has turned.
                s.ballRadius = 0.5f * std::fabs(r->size.x * o.worldScale().x);
                continue;
            }
            // The tower's walls, stone by stone.
            if (o.parent() && o.parent()->name == "solduvar") s.wallLeft = t.right;
            if (o.parent() && o.parent()->name == "sağduvar") s.wallRight = t.left;
            s.things.push_back(std::move(t));
        }
        // What reaches in behind a wall is hidden by it: a block that runs into the wall is seen
        // only up to the wall's face.
        for (Screen::Thing& t : s.things) {
            if (t.right <= s.wallLeft || t.left >= s.wallRight) continue;
            t.left = std::max(t.left, s.wallLeft);
            t.right = std::min(t.right, s.wallRight);
        }
    }
    std::function<void(const eng::Object&)> widgets = [&](const eng::Object& o) {
        if (!o.activeSelf()) return;
        if (auto* t = o.getComponent<eng::Text>()) s.texts[o.name] = t->text;
        if (auto* b = o.getComponent<eng::Button>(); b && b->interactable) s.buttons[o.name] = o.screenRect();
        for (const auto& c : o.children()) widgets(*c);
    };
    for (const auto& root : scene.roots())
        if (root->isWidget() && !root->isTemplateRoot()) widgets(*root);
    return s;
}

int HumanPlayer::withError(float seconds) {
    std::uniform_int_distribution<int> miss(-kHoldError, kHoldError);
    return std::max(1, int(std::lround(seconds * 60.0f)) + miss(random_));
}

void HumanPlayer::press(eng::Engine& e, int64_t finger, const std::string& button, bool down) {
    auto it = buttonsNow_.find(button);
    if (it == buttonsNow_.end()) return;
    const eng::Vec2 at{it->second.centerX(), it->second.centerY()};
    if (down)
        e.input().pointerDown(finger, at);
    else
        e.input().pointerUp(finger, at);
}

void HumanPlayer::hold(eng::Engine& e, const std::string& button, int frames) {
    if (!holding_.empty()) press(e, kSteerFinger, holding_, false);
    holding_ = button;
    press(e, kSteerFinger, button, true);
    busyUntil_ = frame_ + frames;
}

void HumanPlayer::tap(eng::Engine& e, const std::string& button, const Screen& now) {
    if (tapFinger_ != 0 || !now.buttons.count(button)) return;
    tapFinger_ = button == "Zıplaa" ? int(kJumpFinger) : int(kTapFinger);
    tapped_ = button;
    press(e, tapFinger_, button, true);
}

bool HumanPlayer::resting(size_t back) const {
    // Still in the picture seen `back` frames ago and the one before it.
    if (history_.size() < back + 3) return false;
    const Screen& a = history_[history_.size() - 1 - back];
    const Screen& b = history_[history_.size() - 3 - back];
    return a.ballSeen && b.ballSeen && std::fabs(a.ball.x - b.ball.x) < 0.01f && std::fabs(a.ball.y - b.ball.y) < 0.01f;
}

void HumanPlayer::tick(eng::Engine& e) {
    ++frame_;
    Screen now = lookAt(e);
    buttonsNow_ = now.buttons;
    if (tapFinger_ != 0) {
        // A tap is down for one frame; the finger comes up where it went down.
        press(e, tapFinger_, tapped_, false);
        tapFinger_ = 0;
    }
    history_.push_back(std::move(now));
    while (history_.size() > size_t(kReaction) + 8) history_.pop_front();
    if (!holding_.empty() && frame_ >= busyUntil_) {
        press(e, kSteerFinger, holding_, false);
        holding_.clear();
    }
    if (history_.size() <= size_t(kReaction) + 3) return;
    const Screen& seen = history_[history_.size() - 1 - size_t(kReaction)];
    const Screen& current = history_.back();

    if (seen.advert) {
        if (current.advert && tapFinger_ == 0) {
            const eng::RectF c = eng::ads::closeButtonArea();
            e.input().pointerDown(kTapFinger, {c.centerX(), c.centerY()});
            e.input().pointerUp(kTapFinger, {c.centerX(), c.centerY()});
        }
        return;
    }
    if (!seen.game) {
        tap(e, "Oynabutonu", current);
        return;
    }
    if (seen.buttons.count("Yenidenbaşlatbutonu")) {
        if (!resultSeen_) ++runsLost_;
        resultSeen_ = true;
        if (!holding_.empty()) {
            press(e, kSteerFinger, holding_, false);
            holding_.clear();
        }
        tap(e, "Yenidenbaşlatbutonu", current);
        step_ = Step::Settle;
        lastLives_ = -1;
        return;
    }
    resultSeen_ = false;
    if (auto it = seen.texts.find("haktexti");
        it != seen.texts.end() && it->second.size() > 1 && it->second[0] == 'x') {
        int lives = 0;
        const std::string& shown = it->second;
        std::from_chars(shown.data() + 1, shown.data() + shown.size(), lives);
        if (lastLives_ >= 0 && lives < lastLives_) livesLost_ += lastLives_ - lives;
        lastLives_ = lives;
    }
    play(e, seen);
}

void HumanPlayer::play(eng::Engine& e, const Screen& seen) {
    const Screen& current = history_.back();
    if (!seen.ballSeen || frame_ < busyUntil_) return;
    const bool still = resting(size_t(kReaction));
    switch (step_) {
        case Step::Settle:
            if (!still) {
                settleFrom_ = frame_;
                return;
            }
            if (plan(seen)) {
                step_ = Step::Roll;
                rolls_ = 0;
            } else if (!failures_.empty()) {
                failures_.clear();  // try them all again
            } else if (frame_ - settleFrom_ > 180) {
                // Nowhere to go from here: jump, and see from wherever it comes down.
                tap(e, "Zıplaa", current);
                settleFrom_ = frame_;
            }
            return;
        case Step::Roll: {
            if (!still) return;
            const float dx = takeOff_ - seen.ball.x;
            if (std::fabs(dx) > 0.35f && rolls_ < 3) {
                ++rolls_;
                hold(e, dx > 0.0f ? "Sağagit" : "Solagit", withError(std::fabs(dx) / kRollSpeed));
                return;
            }
            step_ = Step::Jump;
            [[fallthrough]];
        }
        case Step::Jump: {
            tap(e, "Zıplaa", current);
            const float dx = landing_ - seen.ball.x;
            flightAcross_ = 0.0f;
            if (std::fabs(dx) > 0.3f) {
                // The finger on the arrow goes down with the jump, and stays for as long as it feels right.
                holding_ = dx > 0.0f ? "Sağagit" : "Solagit";
                press(e, kSteerFinger, holding_, true);
                busyUntil_ = frame_ + withError(std::fabs(dx) / airSpeed_);
                flightAcross_ = dx;
            }
            flightFrom_ = seen.ball.x;
            settleFrom_ = frame_;
            step_ = Step::Fly;
            return;
        }
        case Step::Fly:
            // Down again, once it is seen to rest: on the target, or counted against it.
            if (frame_ - settleFrom_ < kReaction + 10 || !still) return;
            if (std::fabs(seen.ball.y - seen.ballRadius - targetTop_) > 0.15f) ++failures_[target_];
            // Learnt by feel: how far a hold in the air carries the ball.
            if (std::fabs(flightAcross_) > 0.5f) {
                const float went = (seen.ball.x - flightFrom_) / flightAcross_;
                airSpeed_ = std::clamp(airSpeed_ * std::sqrt(std::clamp(went, 0.6f, 1.6f)), 3.0f, 15.0f);
            }
            step_ = Step::Settle;
            settleFrom_ = frame_;
            return;
    }
}

bool HumanPlayer::plan(const Screen& seen) {
    const float r = seen.ballRadius;
    const eng::Vec2 b = seen.ball;
    // What the ball stands on: the highest ground right under it, its rim on a corner too.
    const Screen::Thing* on = nullptr;
    for (const Screen::Thing& t : seen.things) {
        if (t.tag != tags::zemin || b.x < t.left - r || b.x > t.right + r) continue;
        const float dx = std::max({t.left - b.x, 0.0f, b.x - t.right});
        const float lowest = b.y - std::sqrt(std::max(r * r - dx * dx, 0.0f));
        if (std::fabs(lowest - t.top) < 0.1f && (!on || t.top > on->top)) on = &t;
    }
    if (!on) return false;
    auto standsOn = [](const Screen::Thing& h, const Screen::Thing& g) {
        return std::fabs(h.bottom - g.top) < 0.2f && h.right > g.left && h.left < g.right;
    };
    // The stretch it can roll along without touching a spike or bomb, inside the walls.
    // Well inside its ends: a hold may be off by a tenth of a second.
    float a = std::max(on->left + kEdge, seen.wallLeft + r), z = std::min(on->right - kEdge, seen.wallRight - r);
    for (const Screen::Thing& h : seen.things) {
        if (!hurts(h.tag) || !standsOn(h, *on)) continue;
        if (h.centre() < b.x)
            a = std::max(a, h.right + r + 0.1f);
        else
            z = std::min(z, h.left - r - 0.1f);
    }
    // Too little room to roll on without rolling off: jump from where it stands.
    if (z - a < 0.4f) a = z = std::clamp(b.x, on->left, on->right);

    float bestRise = 1e9f, bestCost = 1e9f;
    bool found = false;
    for (const Screen::Thing& t : seen.things) {
        if (t.tag != tags::zemin) continue;
        const float rise = t.top - on->top;
        if (rise < 0.3f || rise > kMaxRise || t.right - t.left > 6.0f) continue;
        const std::pair<int, int> key{int(std::lround(t.centre() * 10.0f)), int(std::lround(t.top * 10.0f))};
        if (auto f = failures_.find(key); f != failures_.end() && f->second >= 2) continue;
        // Where to come down: clear of what hurts, as straight above the stretch it can roll on as
        // may be (a jump across is the riskier one), and near a coin or else the middle.
        float aim = t.centre();
        for (const Screen::Thing& c : seen.things)
            if (coin(c.tag) && c.centre() > t.left && c.centre() < t.right && c.bottom > t.top - 0.1f &&
                c.bottom < t.top + 1.0f)
                aim = c.centre();
        float land = 0.0f, from = 0.0f, across = 0.0f, best = 1e9f;
        for (float x = t.left + 0.3f; x <= t.right - 0.3f; x += 0.05f) {
            float clear = 10.0f;
            for (const Screen::Thing& h : seen.things)
                if (hurts(h.tag) && standsOn(h, t)) clear = std::min(clear, std::max(h.left - x, x - h.right));
            if (clear < r + 0.1f) continue;
            const float f = std::clamp(x, a, z);
            const float score = 3.0f * std::fabs(x - f) + 0.5f * std::fabs(x - aim);
            if (score < best) best = score, land = x, from = f, across = std::fabs(x - f);
        }
        if (best > 1e8f || across > kMaxAcross) continue;
        const float cost = std::fabs(from - b.x) + 2.0f * across;
        if (rise < bestRise - 0.2f || (rise < bestRise + 0.2f && cost < bestCost)) {
            bestRise = rise;
            bestCost = cost;
            takeOff_ = from;
            landing_ = land;
            targetTop_ = t.top;
            target_ = key;
            found = true;
        }
    }
    return found;
}

std::string HumanPlayer::describe() const {
    static const char* steps[] = {"settle", "roll", "jump", "fly"};
    const Screen* s = history_.empty() ? nullptr : &history_.back();
    char line[200];
    std::snprintf(line, sizeof line, "%s ball (%.2f, %.2f) take-off %.2f landing %.2f onto %.2f rolls %d holding %s",
                  steps[int(step_)], s ? s->ball.x : 0.0f, s ? s->ball.y : 0.0f, takeOff_, landing_, targetTop_, rolls_,
                  holding_.empty() ? "-" : holding_.c_str());
    return line;
}

}  // namespace demo
