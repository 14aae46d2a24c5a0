#include "stages/vibration_button.h"

#include <string>
#include <vector>

#include "platform/storage/prefs.h"
#include "platform/world/engine.h"
#include "sound/sound_setting.h"
#include "stages/ui.h"

namespace {

constexpr const char* kWhat = "Vibration";
/// The buzz that says vibration is on again.
constexpr int kOnMs = 40;

/// A phone on the round face of the screen's icon buttons, and what shows beside it.
eng::SpriteRef icon(const char* name, eng::Color phone, std::vector<eng::SpriteLayer> beside) {
    std::vector<eng::SpriteLayer> layers = {
        {.shape = eng::Shape::RoundedBox,
         .x = 0.36f,
         .y = 0.24f,
         .w = 0.28f,
         .h = 0.52f,
         .fill = eng::rgb(0x1f2740, 0),
         .outline = phone,
         .outlineWidth = 0.22f,
         .cornerRadius = 0.25f},
        {.shape = eng::Shape::RoundedBox,
         .x = 0.46f,
         .y = 0.66f,
         .w = 0.08f,
         .h = 0.04f,
         .fill = phone,
         .cornerRadius = 0.5f},
    };
    layers.insert(layers.end(), beside.begin(), beside.end());
    return ui::roundIcon(name, layers);
}

/// A short upright mark beside the phone: it shakes.
eng::SpriteLayer mark(float x, float h) {
    return {.shape = eng::Shape::RoundedBox,
            .x = x,
            .y = 0.5f - h / 2,
            .w = 0.05f,
            .h = h,
            .fill = ui::palette::ink,
            .cornerRadius = 0.5f};
}

}  // namespace

void VibrationSwitch::startUp() { show(); }

void VibrationSwitch::Titreşimbutonu() {
    eng::Device& device = engine().device();
    const bool on = !device.vibrationOn();
    device.setVibrationOn(on);
    // A second copy of the game on the folder writes nothing there, as with the sound switch.
    if (engine().prefs().holdsFolder())
        sound::saveSwitch(engine().dataDir(), sound::kVibrationKey, on, std::string(kWhat) + " setting", engine().log(),
                          engine().folderFiles().get());
    if (on) device.vibrate(kOnMs);
    show();
}

void VibrationSwitch::show() {
    if (icon) icon->sprite = engine().device().vibrationOn() ? onIcon : offIcon;
}

namespace stages {

bool buildVibrationButton(eng::Scene& s, eng::RectF r, eng::Object* parent) {
    if (!s.engine().device().canVibrate()) return false;
    // Built once: a sprite is drawn into a texture once and kept.
    static const eng::SpriteRef on =
        icon("vibration-on", ui::palette::ink,
             {mark(0.22f, 0.2f), mark(0.29f, 0.32f), mark(0.66f, 0.32f), mark(0.73f, 0.2f)});
    static const eng::SpriteRef off = icon("vibration-off", eng::rgb(0xaab4d0), ui::stopSign(0.58f, 0.52f));

    eng::Object& o = s.createWidget("Titreşimbutonu", r, parent);
    auto& image = o.add<eng::Image>();
    auto& sw = o.add<VibrationSwitch>();
    sw.icon = &image;
    sw.onIcon = on;
    sw.offIcon = off;
    const eng::Ref<VibrationSwitch> c(&sw);
    o.add<eng::Button>().onClick = [c] {
        if (c) c->Titreşimbutonu();
    };
    return true;
}

void loadVibrationSwitch(eng::Engine& engine) {
    engine.device().setVibrationOn(sound::loadSwitch(engine.dataDir(), sound::kVibrationKey, true, &engine.log()));
}

}  // namespace stages
