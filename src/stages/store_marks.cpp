/*
 * Marks the selected skin and lets a store skin's select button be pressed once that skin is
 * owned. While the scene is built, forStore turns the place of each skin's picture into a screen
 * rectangle, collects the buttons and leaves the mark hidden. After that refresh does the work, at
 * the start, on each frame and directly on a purchase or selection cue. It reads the saved values
 * and writes none, so the marks follow the saves.
 */
#include "stages/store_marks.h"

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

}  // namespace

void StoreMarks::startUp() {
    // A skin bought can be selected, and a selection is marked, at once: a second tap in the same
    // frame finds its button ready.
    listening_ = engine().cues().listen([this](const eng::Cue& cue) {
        if (isActive() && (cue.name == cues::purchase || cue.name == cues::select)) refresh();
    });
    refresh();
}

// Safe to repeat, as it works everything out again from the saves. The buttons are set before the
// mark is looked at, so they are right even when there is no mark to show.
void StoreMarks::refresh() {
    eng::PrefStore& prefs = engine().prefs();
    // Entry 0 is null because the starting ball has no marker; the loops over this table must
    // start at 1.
    static constexpr std::array<const char*, 7> sahiplik = {nullptr,          keys::top1alındı, keys::top2alındı,
                                                            keys::top3alındı, keys::top4alındı, keys::top5alındı,
                                                            keys::top6alındı};
    // The starting ball is always there; a store skin once its marker holds its own number.
    std::array<bool, 7> sahip{};
    sahip[0] = true;
    for (size_t n = 1; n < sahip.size(); ++n) sahip[n] = prefs.getInt(sahiplik[n]) == int(n);
    // A button that was not found is an empty Ref and is passed over. The starting ball's button
    // is not touched here.
    for (size_t n = 1; n < sahip.size(); ++n)
        if (selectButtons[n]) selectButtons[n]->setInteractable(sahip[n]);

    const int selectedSkin = prefs.getInt(keys::topdeğişti);
    // The range is tested before the number is used as an index. A saved 9, or a skin that is not
    // owned, hides the mark.
    const bool showMark = selectedSkin >= 0 && selectedSkin < int(sahip.size()) && sahip[size_t(selectedSkin)];
    if (!selectionMark) return;
    selectionMark->setActive(showMark);
    if (!showMark) return;
    const eng::RectF r = scaledAbout(resimyerleri[size_t(selectedSkin)], 1.12f);
    selectionMark->setRect(r);
    // Child 0 is the badge, which forStore attaches first. Its place is relative to the ring: on a
    // 200 by 200 ring it starts at 170, 170 and, 34 wide, sticks out 4 past the lower right
    // corner.
    if (eng::Object* rozet = selectionMark->child(0)) rozet->setRect({r.w - 30.0f, r.h - 30.0f, 34.0f, 34.0f});
}

StoreMarks& forStore(eng::Scene& s) {
    auto& marks = s.create("marketişaretleri").add<StoreMarks>();
    const eng::Camera* cam = s.mainCamera();
    for (int n = 0; n < 7; ++n) {
        const std::string num = std::to_string(n);
        const eng::Object* resim = s.find(n == 0 ? std::string("başlangıçtopu") : "markettopresimkilit" + num);
        const eng::SpriteRenderer* r = resim ? resim->getComponent<eng::SpriteRenderer>() : nullptr;
        // Measured once, here; refresh does not follow a picture or camera that moves later.
        // Without a picture or a camera the rectangle stays zero.
        if (r && cam) {
            const eng::Vec3 p = resim->position();
            const eng::Vec2 c = cam->worldToScreen({p.x, p.y});
            // From world units to pixels: a picture 2 units wide at 80 pixels per unit is 160
            // wide, so with its centre at 360 its left edge is 280.
            const float w = r->size.x * cam->pixelsPerUnit(), h = r->size.y * cam->pixelsPerUnit();
            marks.resimyerleri[size_t(n)] = {c.x - w * 0.5f, c.y - h * 0.5f, w, h};
        }
        const eng::Object* buttonObject = s.find(n == 0 ? std::string("Topbaşlangıçdeğişim") : "Top" + num + "değişim");
        if (buttonObject) marks.selectButtons[size_t(n)] = buttonObject->getComponent<eng::Button>();
    }
    // The empty rectangles are placeholders that refresh fills before it has shown the mark for a
    // frame. Made with ui::picture, ring and badge let taps through to what lies under them.
    eng::Image& halka = ui::picture(s, "seçimişareti", {}, selectionRing());
    eng::Image& rozet = ui::picture(s, "seçimişareti.rozet", {}, checkBadge(), &halka.object());
    ui::label(s, "seçimişareti.tik", {0, 0, 34, 34}, "\u2713", 24, ui::palette::ink, &rozet.object());
    halka.object().setActive(false);
    marks.selectionMark = &halka.object();
    return marks;
}

}  // namespace feedback
