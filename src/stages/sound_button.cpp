/*
 * Builds a round button whose picture changes between a speaker with bars and a speaker with a
 * stop sign. Both pictures are made by one function from a shared speaker, then given to the
 * SoundSwitch that sits on the button's own object beside the image it changes. A tap goes from
 * the button to that switch.
 */
#include "stages/sound_button.h"

#include <vector>

#include "sound/sound_switch.h"
#include "stages/ui.h"

namespace stages {

namespace {

/// The speaker on its round face, and what shows beside it.
eng::SpriteRef icon(const char* name, eng::Color speaker, std::vector<eng::SpriteLayer> beside) {
    std::vector<eng::SpriteLayer> layers = {
        {.shape = eng::Shape::RoundedBox,
         .x = 0.22f,
         .y = 0.40f,
         .w = 0.14f,
         .h = 0.20f,
         .fill = speaker,
         .cornerRadius = 0.2f},
        {.shape = eng::Shape::Triangle,
         .x = 0.25f,
         .y = 0.27f,
         .w = 0.26f,
         .h = 0.46f,
         .fill = speaker,
         .rotationDeg = 270.0f},
    };
    // Added after the speaker, so the bars or the sign are drawn over it where they meet.
    layers.insert(layers.end(), beside.begin(), beside.end());
    return ui::roundIcon(name, layers);
}

// Centred on mid-height whatever its length: h 0.16 spans 0.42 to 0.58, h 0.30 spans 0.35 to 0.65.
eng::SpriteLayer bar(float x, float h) {
    return {.shape = eng::Shape::RoundedBox,
            .x = x,
            .y = 0.5f - h / 2,
            .w = 0.06f,
            .h = h,
            .fill = ui::palette::ink,
            .cornerRadius = 0.5f};
}

}  // namespace

void buildSoundButton(eng::Scene& s, eng::RectF r, eng::Object* parent) {
    // Built once: a sprite is drawn into a texture once and kept.
    static const eng::SpriteRef on = icon("sound-on", ui::palette::ink, {bar(0.57f, 0.16f), bar(0.67f, 0.30f)});
    static const eng::SpriteRef off = icon("sound-off", eng::rgb(0xaab4d0), ui::stopSign(0.55f, 0.35f));

    eng::Object& o = s.createWidget("Sesbutonu", r, parent);
    auto& image = o.add<eng::Image>();
    auto& sw = o.add<SoundSwitch>();
    sw.icon = &image;
    sw.onIcon = on;
    sw.offIcon = off;
    // The tap handler keeps this Ref and tests it first, so a tap with the switch gone does
    // nothing.
    const eng::Ref<SoundSwitch> c(&sw);
    o.add<eng::Button>().onClick = [c] {
        if (c) c->Sesbutonu();
    };
}

}  // namespace stages
