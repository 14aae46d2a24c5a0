#pragma once
// The seven ball skins: skin 0 is the starting ball, 1 to 6 are sold in the store. The same skin
// number shows the same design in the menu, the store and the run.

#include "platform/render/sprite.h"
#include "platform/world/components.h"

namespace skins {

constexpr int kCount = 7;
/// The picture of skin n (0..6); the same sprite object every call.
eng::SpriteRef picture(int n);
/// The store's locked picture of skin n (1..6): a dark silhouette with a padlock.
eng::SpriteRef locked(int n);
/// The name of skin n shown in the store ("" outside 0..6).
const char* name(int n);
/// The spin that the menu's display ball plays for skins 3 and 4.
eng::AnimationControllerRef spinning();

/// Wires the pictures of the store's skins into a component's fields topresim1 to topresim6.
template <class C>
void wireStoreSkins(C& c) {
    c.topresim1 = picture(1);
    c.topresim2 = picture(2);
    c.topresim3 = picture(3);
    c.topresim4 = picture(4);
    c.topresim5 = picture(5);
    c.topresim6 = picture(6);
}

/// The same, and the starting ball into topresimbaşlangıç (the menu and the store show it).
template <class C>
void wireAllSkins(C& c) {
    c.topresimbaşlangıç = picture(0);
    wireStoreSkins(c);
}

}  // namespace skins
