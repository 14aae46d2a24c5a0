// The block icon of the heads-up display: a tap drops one coloured block into the column, one
// world unit above the centre of the view.

#include "placement/suruklebirak.h"
#include "platform/world/components.h"
#include "platform/world/engine.h"
#include "run/topkontrolleri.h"

namespace {

// A dropped block stands at x = 0, this far above the centre of the view, at the blocks' depth.
constexpr float kBırakmaYüksekliği = 1.0f;
// The pointer reports depth 0; the controller's object is put this much deeper.
constexpr float kİşaretçiDerinliği = 0.0f;
constexpr float kSürüklemeDerinliği = 10.0f;

}  // namespace

void Topkontrolleri::Blokeklemeimajıtıkla() {
    // The icon lies inside the indicator, hidden at 0; a tap that still comes at 0 or below
    // spends nothing, so the count never goes negative.
    if (blokeklemesayısı <= 0) return;
    eng::Camera* cam = scene().mainCamera();
    float y = cam ? cam->object().position().y : 0.0f;
    if (renkliblokk) scene().copy(*renkliblokk, {0.0f, y + kBırakmaYüksekliği, sürüklebırak::kBlokDerinliği});
    blokeklemesayısı -= 1;
    if (blokeklemesayısı > 1) return;
    if (blokeklemetexti) blokeklemetexti->setText("");
    if (blokeklemesayısı == 0 && blokeklemegöstergesi) blokeklemegöstergesi->setActive(false);
}

void Topkontrolleri::tıklamadown() {
    // A pointer went down on the icon: nothing that the game reads changes.
}

void Topkontrolleri::sürüklemedrag() {
    // Moves the object that carries the controller (the ball, on the game scene) to the pointer.
    // The scene leaves it unbound for that reason.
    eng::Camera* cam = scene().mainCamera();
    if (!cam) return;
    eng::Vec2 p = engine().input().primaryPosition();
    object().setPosition(cam->screenToWorld({p.x, p.y, kİşaretçiDerinliği + kSürüklemeDerinliği}));
}
