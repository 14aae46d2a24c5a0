#include "sound/sound_design.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "names/cues.h"
#include "platform/audio/audio.h"
#include "platform/storage/prefs.h"
#include "sound/sound_setting.h"
#include "sound/sounds.h"

namespace sound {

namespace {

/// What a run's music does when the moment comes.
enum class Music { Goes, Stops, RunAgain };

struct Answer {
    std::string_view cue;
    const char* sound;
    float gain;
    bool pitchByValue = false;
    Music music = Music::Goes;
};

constexpr Answer kAnswers[] = {
    {cues::jump, jump, 0.8f},
    {cues::land, land, 0.6f},
    {cues::coin, coin, 1.0f, true},
    {cues::chest, chest, 0.9f},
    {cues::hit, hit, 1.0f},
    {cues::life, life, 0.9f},
    {cues::blockPickup, blockPickup, 0.8f},
    {cues::blockFixed, blockFixed, 0.9f},
    {eng::Cues::kTap, tap, 0.6f},
    {cues::purchase, purchase, 0.9f},
    {cues::select, select, 0.7f},
    {cues::runEnd, runEnd, 1.0f, false, Music::Stops},
    {cues::revive, revive, 0.9f, false, Music::RunAgain},
};

// Rolling from one block onto the next touches new ground without a fall: only a landing this
// many frames after the last one thuds.
constexpr uint64_t kLandingGap = 12;

// The run's held controls and its jump button.
constexpr const char* kSteeringButtons[] = {"Solagit", "Sağagit", "Zıplaa"};

/// The answer to a cue, or nullptr for a cue that makes no sound.
const Answer* answerTo(std::string_view cue) {
    const Answer* a =
        std::find_if(std::begin(kAnswers), std::end(kAnswers), [cue](const Answer& x) { return x.cue == cue; });
    return a == std::end(kAnswers) ? nullptr : a;
}

}  // namespace

SoundDesign::SoundDesign(eng::Engine& engine) : engine_(engine) {
    eng::Audio& audio = engine.audio();
    if (!audio.hasSound(jump)) {
        addEffects(audio);
        addMusic(audio);
    }
    audio.setEnabled(loadSoundOn(engine.dataDir(), engine.log()));
    listening_ = engine.cues().listen([this](const eng::Cue& cue) { answer(cue); });
}

float SoundDesign::coinPitch(float value) {
    const float semitones = std::round(12.0f * std::log(std::max(value, 1.0f)) / std::log(50.0f));
    return std::exp2(std::min(semitones, 12.0f) / 12.0f);
}

void SoundDesign::answer(const eng::Cue& cue) {
    const Answer* a = answerTo(cue.name);
    if (!a) return;
    if (a->cue == cues::land) {
        // A scene's first landing is the ball set down on its floor as the run begins.
        const bool first = landingScene_ != engine_.scenesLoaded();
        const bool tooSoon = engine_.frameCount() - lastLanding_ < kLandingGap;
        landingScene_ = engine_.scenesLoaded();
        lastLanding_ = engine_.frameCount();
        if (first || tooSoon) return;
    }
    if (a->cue == eng::Cues::kTap && steering()) return;

    eng::Audio& audio = engine_.audio();
    if (a->music == Music::Stops) audio.stopMusic();
    audio.play(a->sound, a->pitchByValue ? coinPitch(cue.value) : 1.0f, a->gain);
    if (a->music == Music::RunAgain) audio.playMusic(runMusic);
}

bool SoundDesign::steering() {
    if (!engine_.hasScene()) return false;
    if (steeringScene_ != engine_.scenesLoaded()) {
        steeringScene_ = engine_.scenesLoaded();
        for (size_t i = 0; i < std::size(kSteeringButtons); ++i) {
            eng::Object* o = engine_.scene().find(kSteeringButtons[i]);
            steeringButtons_[i] = o ? o->getComponent<eng::Button>() : nullptr;
        }
    }
    return std::any_of(std::begin(steeringButtons_), std::end(steeringButtons_),
                       [](const eng::Ref<eng::Button>& b) { return b && b->held(); });
}

void setSoundOn(eng::Engine& engine, bool on) {
    engine.audio().setEnabled(on);
    saveSoundOn(engine.dataDir(), on, engine.log(), engine.folderFiles().get());
    // Sound that comes back says so: the tap of the press that turned it on was still silent.
    if (on) engine.audio().play(tap, 1.0f, answerTo(eng::Cues::kTap)->gain);
}

}  // namespace sound
