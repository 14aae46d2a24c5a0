#pragma once
// The sound designer's toolkit: oscillators, and effects written as a few tones that glide and die
// away, rendered once into sample buffers. Everything is deterministic: the noise has its own
// fixed seed and never touches the game's random generator.

#include <cstdint>
#include <vector>

namespace sound {

enum class Wave { Sine, Triangle, Square, Saw, Noise };

/// The frequency of a note number (69 is A4, 440 Hz; one step a semitone).
float noteHz(float note);

/// One oscillator with its phase, its own noise generator and the low-pass that colours the noise.
struct Oscillator {
    Wave wave = Wave::Sine;
    float duty = 0.5f;  ///< Square: the part of each cycle spent high
    double phase = 0.0;
    uint32_t noise = 0x9e3779b9u;
    float low = 0.0f;  ///< the noise's low-pass state

    /// The next sample at hz. Noise takes hz as the cut-off of its low-pass: low values rumble,
    /// high ones hiss.
    float next(float hz, float rate);
};

/// One voice of an effect: a wave gliding from `from` to `to` Hz (evenly in pitch, as the ear
/// hears it) over its length, rising over `attack` and dying away with time constant `decay`.
struct Tone {
    Wave wave = Wave::Sine;
    float at = 0.0f;      ///< start, seconds into the effect
    float length = 0.1f;  ///< seconds; the last few milliseconds fade to nothing
    float from = 440.0f;  ///< Hz at the start
    float to = 440.0f;    ///< Hz at the end
    float gain = 1.0f;
    float attack = 0.004f;        ///< seconds to full level
    float decay = 1.0f;           ///< seconds for the level to fall to 1/e after the attack
    float vibrato = 0.0f;         ///< depth in semitones
    float vibratoRate = 6.0f;     ///< Hz
    float duty = 0.5f;            ///< Square only
    uint32_t seed = 0x2545f491u;  ///< Noise only: a different seed, a different grain
};

/// The tones summed into one sound at `rate` samples a second, as long as its last tone.
std::vector<float> render(const std::vector<Tone>& tones, int rate);

}  // namespace sound
