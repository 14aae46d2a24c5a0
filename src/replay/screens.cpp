#include "replay/screens.h"

#include <string>

#include "platform/core/numbers.h"
#include "platform/world/widgets.h"
#include "replay/replays.h"
#include "stages/ui.h"

namespace replay {

namespace {

std::string ghostCaption(bool on) { return on ? "GHOST: ON" : "GHOST: OFF"; }

void setCaption(eng::Scene& s, const std::string& button, const std::string& text) {
    if (eng::Object* o = s.find(button + ".yazı"))
        if (auto* t = o->getComponent<eng::Text>()) t->setText(text);
}

}  // namespace

void addRunButtons(eng::Scene& s, Replays* owner) {
    // The result screen: watch the run just ended, or share it.
    if (eng::Object* result = s.find("ölümsonrasıekran")) {
        eng::Button& watch =
            ui::button(s, "İzlebutonu", {40, 786, 220, 80}, "WATCH", ui::palette::action, result, 32);
        eng::Button& share =
            ui::button(s, "Paylaşbutonu", {280, 786, 220, 80}, "SHARE", ui::palette::neutral, result, 32);
        eng::Text& note = ui::label(s, "paylaşımnotu", {10, 872, 520, 60}, "", 18, ui::palette::ink, result);
        if (owner) {
            watch.onClick = [owner] {
                if (owner->last()) owner->watch(*owner->last());
            };
            share.onClick = [owner, note = eng::Ref<eng::Text>(&note)] {
                const std::string said = owner->shareLast();
                if (eng::Text* t = note.get()) t->setText(said);
            };
        }
    }
    // The pause panel: the ghost switch, kept in the settings file.
    if (eng::Object* panel = s.find("durdurmaekranı")) {
        const bool on = owner ? owner->ghostOn() : true;
        eng::Button& ghost =
            ui::button(s, "Hayaletbutonu", {150, 760, 240, 64}, ghostCaption(on), ui::palette::neutral, panel, 26);
        if (owner)
            ghost.onClick = [owner, &s] {
                owner->setGhostOn(!owner->ghostOn());
                setCaption(s, "Hayaletbutonu", ghostCaption(owner->ghostOn()));
            };
    }
}

void addMenuButtons(eng::Scene& s, Replays& owner) {
    Replays* o = &owner;
    ui::button(s, "Günlüktırmanışbutonu", {16, 300, 160, 72}, "DAILY CLIMB", ui::palette::play, nullptr, 20).onClick =
        [o] { o->startDaily(); };
    const Replay* daily = owner.dailyBest();
    ui::label(s, "günlükenyüksek", {16, 374, 160, 30},
              daily ? "today's best " + std::to_string(eng::shownInteger(daily->height)) + " M" : "a new column today", 16,
              eng::rgb(0xb8c2e8));
    if (owner.best()) {
        ui::button(s, "Eniyiizlebutonu", {364, 300, 160, 72}, "WATCH BEST", ui::palette::action, nullptr, 20).onClick =
            [o] {
                if (o->best()) o->watch(*o->best());
            };
        ui::label(s, "eniyikoşu", {364, 374, 160, 30},
                  "best run " + std::to_string(eng::shownInteger(owner.best()->height)) + " M", 16,
                  eng::rgb(0xb8c2e8));
    }
}

}  // namespace replay
