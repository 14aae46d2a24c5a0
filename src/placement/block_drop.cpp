// The block icon of the heads-up display: a tap drops one coloured block into the column, one
// world unit above the centre of the view.

#include "platform/components.h"
#include "platform/engine.h"
#include "run/topkontrolleri.h"

void Topkontrolleri::Blokeklemeimajıtıkla() {
    // The icon lies inside the indicator, hidden at 0; a tap that still comes at 0 or below
    // spends nothing, so the count never goes negative.
    if (blokeklemesayısı <= 0) return;
    eng::Camera* cam = scene().mainCamera();
    float y = cam ? cam->object().position().y : 0.0f;
    if (renkliblokk) scene().copy(*renkliblokk, {0.0f, y + 1.0f, 10.55f});
    blokeklemesayısı -= 1;
    if (blokeklemesayısı > 1) return;
    if (blokeklemetexti) blokeklemetexti->setText("");
    if (blokeklemesayısı == 0 && blokeklemegöstergesi) blokeklemegöstergesi->setActive(false);
}

void Topkontrolleri::tıklamadown() {
    // A pointer went down on the icon: nothing that the game reads changes.
}

void Topkontrolleri::sürüklemedrag() {
    // Moves the object that carries the controller (the ball) to the pointer, ten units deeper.
    eng::Camera* cam = scene().mainCamera();
    if (!cam) return;
    eng::Vec2 p = engine().input().primaryPosition();
    eng::Vec3 w = cam->screenToWorld({p.x, p.y, 0.0f + 10.0f});
    object().setPosition(w);
}
