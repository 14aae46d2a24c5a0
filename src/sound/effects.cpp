// The effects, each a few tones. Pitches are written as notes where the effect is musical (the
// coin, the chest, the extra life) and as plain frequencies where it is a noise (a thud, a hit).

#include <string>
#include <utility>
#include <vector>

#include "sound/sequencer.h"
#include "sound/sounds.h"
#include "sound/synth.h"

namespace sound {

namespace {

constexpr int kRate = eng::Audio::kRate;

float n(const char* note) { return noteHz(float(noteNumber(note))); }

/// A chord tone of the chest or the purchase: a bell-like triangle with a thin square over it.
Tone chime(float at, const char* note, float length, float gain) {
    return {.wave = Wave::Triangle,
            .at = at,
            .length = length,
            .from = n(note),
            .to = n(note),
            .gain = gain,
            .attack = 0.002f,
            .decay = length * 0.4f};
}

// A springy sweep up an octave and more, with a sine below for body.
std::vector<Tone> jumpTones() {
    return {{.wave = Wave::Square,
             .length = 0.15f,
             .from = 330,
             .to = 880,
             .gain = 0.3f,
             .attack = 0.002f,
             .decay = 0.09f,
             .duty = 0.25f},
            {.length = 0.15f, .from = 165, .to = 440, .gain = 0.35f, .decay = 0.1f}};
}

// A soft thud: a falling sine and a puff of dull noise.
std::vector<Tone> landTones() {
    return {{.length = 0.09f, .from = 150, .to = 60, .gain = 0.55f, .attack = 0.001f, .decay = 0.035f},
            {.wave = Wave::Noise,
             .length = 0.05f,
             .from = 900,
             .to = 200,
             .gain = 0.3f,
             .attack = 0.001f,
             .decay = 0.015f}};
}

// Two bright notes a fourth apart, the second ringing; the mixer raises the pitch with the value.
std::vector<Tone> coinTones() {
    return {
        {.wave = Wave::Square,
         .length = 0.06f,
         .from = n("B5"),
         .to = n("B5"),
         .gain = 0.24f,
         .attack = 0.001f,
         .decay = 0.2f},
        {.wave = Wave::Square,
         .at = 0.055f,
         .length = 0.26f,
         .from = n("E6"),
         .to = n("E6"),
         .gain = 0.24f,
         .attack = 0.001f,
         .decay = 0.09f},
        {.at = 0.055f, .length = 0.2f, .from = n("E7"), .to = n("E7"), .gain = 0.1f, .attack = 0.001f, .decay = 0.05f}};
}

// A major arpeggio that runs up two octaves and rings out on top.
std::vector<Tone> chestTones() {
    return {chime(0.00f, "C5", 0.30f, 0.28f),
            chime(0.05f, "E5", 0.30f, 0.26f),
            chime(0.10f, "G5", 0.30f, 0.26f),
            chime(0.15f, "C6", 0.30f, 0.24f),
            chime(0.20f, "E6", 0.30f, 0.22f),
            chime(0.25f, "G6", 0.45f, 0.22f),
            {.wave = Wave::Square,
             .at = 0.25f,
             .length = 0.45f,
             .from = n("C7"),
             .to = n("C7"),
             .gain = 0.05f,
             .attack = 0.002f,
             .decay = 0.15f,
             .duty = 0.125f}};
}

// Bad news: two saws a semitone apart grinding downwards, a crunch of noise and a low knock.
std::vector<Tone> hitTones() {
    return {{.wave = Wave::Saw, .length = 0.4f, .from = 220, .to = 70, .gain = 0.24f, .attack = 0.002f, .decay = 0.18f},
            {.wave = Wave::Saw, .length = 0.4f, .from = 233, .to = 74, .gain = 0.24f, .attack = 0.002f, .decay = 0.18f},
            {.wave = Wave::Noise,
             .length = 0.25f,
             .from = 2500,
             .to = 300,
             .gain = 0.45f,
             .attack = 0.001f,
             .decay = 0.07f},
            {.wave = Wave::Square,
             .length = 0.12f,
             .from = 110,
             .to = 55,
             .gain = 0.25f,
             .attack = 0.001f,
             .decay = 0.06f}};
}

// An extra life: a rising arpeggio, the last note held with a little vibrato.
std::vector<Tone> lifeTones() {
    return {{.wave = Wave::Triangle, .length = 0.12f, .from = n("G5"), .to = n("G5"), .gain = 0.3f, .decay = 0.1f},
            {.wave = Wave::Triangle,
             .at = 0.07f,
             .length = 0.12f,
             .from = n("B5"),
             .to = n("B5"),
             .gain = 0.3f,
             .decay = 0.1f},
            {.wave = Wave::Triangle,
             .at = 0.14f,
             .length = 0.12f,
             .from = n("D6"),
             .to = n("D6"),
             .gain = 0.3f,
             .decay = 0.1f},
            {.wave = Wave::Triangle,
             .at = 0.21f,
             .length = 0.34f,
             .from = n("G6"),
             .to = n("G6"),
             .gain = 0.32f,
             .decay = 0.2f,
             .vibrato = 0.3f,
             .vibratoRate = 7},
            {.wave = Wave::Square,
             .at = 0.21f,
             .length = 0.3f,
             .from = n("G5"),
             .to = n("G5"),
             .gain = 0.07f,
             .decay = 0.12f,
             .duty = 0.25f}};
}

// A block collected: a bloop up an octave and a small bell.
std::vector<Tone> blockPickupTones() {
    return {{.wave = Wave::Triangle, .length = 0.1f, .from = 392, .to = 784, .gain = 0.45f, .decay = 0.07f},
            {.wave = Wave::Square,
             .at = 0.08f,
             .length = 0.12f,
             .from = n("C6"),
             .to = n("C6"),
             .gain = 0.12f,
             .decay = 0.05f,
             .duty = 0.25f}};
}

// A block fixed for good: a hard click over a short low knock.
std::vector<Tone> blockFixedTones() {
    return {
        {.wave = Wave::Noise,
         .length = 0.03f,
         .from = 6000,
         .to = 2000,
         .gain = 0.45f,
         .attack = 0.0005f,
         .decay = 0.008f},
        {.wave = Wave::Square, .length = 0.12f, .from = 196, .to = 130, .gain = 0.2f, .attack = 0.001f, .decay = 0.04f},
        {.length = 0.16f, .from = 98, .to = 80, .gain = 0.5f, .attack = 0.001f, .decay = 0.06f}};
}

// A button: a short, quiet tick.
std::vector<Tone> tapTones() {
    return {{.length = 0.04f, .from = 1400, .to = 900, .gain = 0.3f, .attack = 0.001f, .decay = 0.012f},
            {.wave = Wave::Noise,
             .length = 0.012f,
             .from = 8000,
             .to = 8000,
             .gain = 0.1f,
             .attack = 0.0005f,
             .decay = 0.003f}};
}

// A skin bought: the drawer clicks twice, then a bright chord rings.
std::vector<Tone> purchaseTones() {
    return {
        {.wave = Wave::Noise,
         .length = 0.04f,
         .from = 5000,
         .to = 1500,
         .gain = 0.35f,
         .attack = 0.0005f,
         .decay = 0.012f},
        {.wave = Wave::Noise,
         .at = 0.06f,
         .length = 0.04f,
         .from = 6000,
         .to = 2000,
         .gain = 0.3f,
         .attack = 0.0005f,
         .decay = 0.012f,
         .seed = 77},
        chime(0.09f, "E6", 0.5f, 0.22f),
        chime(0.09f, "G6", 0.5f, 0.18f),
        chime(0.09f, "C7", 0.5f, 0.14f),
        {.at = 0.09f, .length = 0.3f, .from = n("E7"), .to = n("E7"), .gain = 0.06f, .attack = 0.002f, .decay = 0.1f}};
}

// A skin chosen: a soft rising pop.
std::vector<Tone> selectTones() {
    return {{.length = 0.07f, .from = 500, .to = 900, .gain = 0.4f, .attack = 0.002f, .decay = 0.03f},
            {.wave = Wave::Triangle, .length = 0.06f, .from = 1000, .to = 1800, .gain = 0.12f, .decay = 0.02f}};
}

// Back in the run: a sweep rising two octaves, then a chime up the major chord.
std::vector<Tone> reviveTones() {
    return {{.length = 0.42f,
             .from = 262,
             .to = 1047,
             .gain = 0.28f,
             .attack = 0.02f,
             .decay = 0.6f,
             .vibrato = 0.25f,
             .vibratoRate = 9},
            chime(0.30f, "C6", 0.3f, 0.22f),
            chime(0.38f, "E6", 0.3f, 0.22f),
            chime(0.46f, "G6", 0.3f, 0.2f),
            chime(0.54f, "C7", 0.4f, 0.18f)};
}

// The run is over: four falling notes, each sagging a little, the last one longer and wavering,
// with a thin shadow an octave below.
std::vector<Tone> runEndTones() {
    struct Fall {
        const char* note;
        float at, length, sag;
    };
    std::vector<Tone> sad;
    for (const Fall& f : {Fall{"G4", 0.00f, 0.3f, 0.985f}, Fall{"F#4", 0.32f, 0.3f, 0.985f},
                          Fall{"F4", 0.64f, 0.3f, 0.985f}, Fall{"E4", 0.96f, 0.7f, 0.96f}}) {
        const bool last = f.length > 0.5f;
        sad.push_back({.wave = Wave::Triangle,
                       .at = f.at,
                       .length = f.length,
                       .from = n(f.note),
                       .to = n(f.note) * f.sag,
                       .gain = 0.34f,
                       .decay = 0.5f,
                       .vibrato = last ? 0.45f : 0.0f,
                       .vibratoRate = 5});
        sad.push_back({.wave = Wave::Square,
                       .at = f.at,
                       .length = f.length,
                       .from = n(f.note) / 2,
                       .to = n(f.note) / 2 * f.sag,
                       .gain = 0.08f,
                       .decay = 0.3f});
    }
    return sad;
}

}  // namespace

void addEffects(eng::Audio& audio) {
    using Tones = std::vector<Tone> (*)();
    const std::pair<const char*, Tones> effects[] = {
        {jump, jumpTones},
        {land, landTones},
        {coin, coinTones},
        {chest, chestTones},
        {hit, hitTones},
        {life, lifeTones},
        {blockPickup, blockPickupTones},
        {blockFixed, blockFixedTones},
        {tap, tapTones},
        {purchase, purchaseTones},
        {select, selectTones},
        {runEnd, runEndTones},
        {revive, reviveTones},
    };
    // Made when first needed: the device opening, or a first play without one.
    for (const auto& effect : effects) {
        const Tones tones = effect.second;
        audio.addSound(effect.first, [tones] { return render(tones(), kRate); });
    }
}

}  // namespace sound
