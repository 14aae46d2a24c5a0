/*
 * Swaps the message line for a turning spinner and its caption while any routine is pending.
 * forConnection() builds the widgets and hands them to a ConnectionStatus component, whose
 * frameUpdate() then polls the engine, so a probe has no start or end to report here. Nothing else
 * may run as a routine on this screen, or the spinner would show for it too.
 */
#include "stages/connection_status.h"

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

/// A ring of twelve dots, larger and brighter toward the head: it turns while a check is under way.
eng::SpriteRef spinner() {
    // Built on the first call and shared by later ones.
    static const eng::SpriteRef s = [] {
        std::vector<eng::SpriteLayer> dots;
        constexpr int n = 12;
        constexpr float radius = 0.45f;
        for (int k = 0; k < n; ++k) {
            const float a = 2.0f * kPi * float(k) / float(n);
            // The head leads clockwise; counter-clockwise behind it the dots shrink and fade.
            const int nearHead = n - 1 - k;
            // The head (k = 0) is 0.08 wide at alpha 255; the last dot (k = 11) is 0.035 at alpha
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

void ConnectionStatus::frameUpdate() {
    // On this screen every routine is a probe.
    const bool checking = engine().routines().pending() > 0;
    // Both are set from the same flag, so the line and the spinner, which share one place, do not
    // overlap.
    if (mesaj) mesaj->setActive(!checking);
    if (kontroldurumu) kontroldurumu->setActive(checking);
    // Clockwise on screen, in real time.
    if (checking && spinnerImage)
        spinnerImage->angle =
            std::fmod(spinnerImage->angle - kSpinDegreesPerSecond * engine().unscaledDeltaTime(), 360.0f);
}

ConnectionStatus& forConnection(eng::Scene& s, eng::Object& mesaj, eng::Object& simge) {
    eng::Object* kart = mesaj.parent();
    // Laid over the card at its origin and size, so rectangles local to the card, the icon's and
    // the message's, can be used unchanged inside it.
    eng::Object& durum = s.createWidget(
        "kontroldurumu", {0, 0, kart ? kart->localRect().w : 0.0f, kart ? kart->localRect().h : 0.0f}, kart);
    eng::Image& spinnerImage =
        ui::picture(s, "kontroldöneni", scaledAbout(simge.localRect(), 1.18f), spinner(), &durum);
    // The caption copies the message's size and colour, so the swap changes only the words; 24 and
    // ink stand in without a text.
    const eng::Text* m = mesaj.getComponent<eng::Text>();
    ui::label(s, "kontrolyazısı", mesaj.localRect(), ConnectionStatus::kChecking, m ? m->size : 24,
              m ? m->color : ui::palette::ink, &durum);

    auto& status = s.create("bağlantıdurumu").add<ConnectionStatus>();
    status.mesaj = &mesaj;
    status.kontroldurumu = &durum;
    status.spinnerImage = &spinnerImage;
    return status;
}

}  // namespace feedback
