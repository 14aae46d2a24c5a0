/*
 * Adds the replay controls to scenes that are already built, looking each card up by name and
 * skipping its controls when the card is not there. The handlers keep a plain pointer to the
 * Replays object, so it must outlive the scene's buttons. What a run offers is asked for again at
 * each tap, since it may have changed after the button was made.
 */
#include "replay/screens.h"

#include <string>

#include "platform/core/numbers.h"
#include "platform/world/engine.h"
#include "platform/world/widgets.h"
#include "replay/replays.h"
#include "stages/pause_panel.h"
#include "stages/ui.h"

namespace replay {

namespace {

std::string ghostCaption(bool on) { return on ? "GHOST: ON" : "GHOST: OFF"; }

// The text is found by the button's name plus ".yazı", so renaming a button means changing the
// name passed here too. A missing object or text component leaves the caption as it was.
void setCaption(eng::Scene& s, const std::string& button, const std::string& text) {
    if (eng::Object* o = s.find(button + ".yazı"))
        if (auto* t = o->getComponent<eng::Text>()) t->setText(text);
}

}  // namespace

void addRunButtons(eng::Scene& s, Replays* owner) {
    // The result card: watch the run just ended, or share it, in the row the card keeps for them.
    if (eng::Object* card = s.find("sonuçkartı")) {
        // The two buttons span 30 to 430 with a gap of 20, and the note below spans 10 to 450, so
        // both centre on 230.
        eng::Button& watch = ui::button(s, "İzlebutonu", {30, 522, 190, 68}, "WATCH", ui::palette::action, card, 30);
        eng::Button& share =
            ui::button(s, "Paylaşbutonu", {240, 522, 190, 68}, "SHARE", ui::palette::neutral, card, 30);
        eng::Text& note = ui::label(s, "paylaşımnotu", {10, 594, 440, 30}, "", 16, ui::palette::ink, card);
        if (owner) {
            watch.onClick = [owner] {
                // Before any run has been kept last() gives null and the tap does nothing.
                if (owner->last()) owner->watch(*owner->last());
            };
            // The note is held by a weak reference and looked up only after shareLast() has
            // returned, so a label destroyed by then is skipped.
            share.onClick = [owner, note = eng::Ref<eng::Text>(&note)] {
                const std::string said = owner->shareLast();
                if (eng::Text* t = note.get()) t->setText(said);
            };
        }
    }
    // The pause card: the ghost switch, kept in the settings file, in the room its row of
    // switches keeps beside the sound's.
    if (eng::Object* card = s.find("durdurmakartı")) {
        // Without an owner the switch shows ON.
        const bool on = owner ? owner->ghostOn() : true;
        eng::Button& ghost =
            ui::button(s, "Hayaletbutonu", stages::pauseSwitches(s.engine().device().canVibrate()).extra,
                       ghostCaption(on), ui::palette::neutral, card, 20);
        if (owner)
            ghost.onClick = [owner, &s] {
                owner->setGhostOn(!owner->ghostOn());
                // The caption is read back from the owner, so it shows the setting actually held
                // after the change.
                setCaption(s, "Hayaletbutonu", ghostCaption(owner->ghostOn()));
            };
    }
}

void addMenuButtons(eng::Scene& s, Replays& owner) {
    Replays* o = &owner;
    // Either side of the display ball (176..364 across), 16 pixels clear of its picture.
    ui::button(s, "Günlüktırmanışbutonu", {12, 302, 148, 64}, "DAILY CLIMB", ui::palette::play, nullptr, 18).onClick =
        [o] { o->startDaily(); };
    const Replay* daily = owner.dailyBest();
    // The caption runs from 0 to 172 and the button above from 12 to 160, so both centre on 86.
    ui::label(s, "günlükenyüksek", {0, 370, 172, 24},
              daily ? "today's best " + std::to_string(eng::shownInteger(daily->height)) + " M" : "a new column today",
              14, eng::rgb(0xb8c2e8));
    // Decided when the menu is built: a best run that appears later gets its button only when the
    // menu is built again.
    if (owner.best()) {
        ui::button(s, "Eniyiizlebutonu", {380, 302, 148, 64}, "WATCH BEST", ui::palette::action, nullptr, 18).onClick =
            [o] {
                if (o->best()) o->watch(*o->best());
            };
        ui::label(s, "eniyikoşu", {368, 370, 172, 24},
                  "best run " + std::to_string(eng::shownInteger(owner.best()->height)) + " M", 14, eng::rgb(0xb8c2e8));
    }
}

}  // namespace replay
