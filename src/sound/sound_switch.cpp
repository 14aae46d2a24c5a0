/*
 * Flips the audio service's enabled state, has the choice saved, and picks the icon from that same
 * state.
 */
#include "sound/sound_switch.h"

#include "platform/audio/audio.h"
#include "platform/world/engine.h"
#include "sound/sound_design.h"

void SoundSwitch::Sesbutonu() {
    const bool on = !engine().audio().enabled();
    sound::setSoundOn(engine(), on);
    show();
}

void SoundSwitch::show() {
    if (icon) icon->sprite = engine().audio().enabled() ? onIcon : offIcon;
}
