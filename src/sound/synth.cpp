#include "sound/synth.h"

#include <algorithm>
#include <cmath>

namespace sound {

namespace {

constexpr double kTau = 6.283185307179586;
// Every tone ends with this fade, so none stops with a click.
constexpr float kTail = 0.005f;

/// Smooths the jump of a square or saw wave over one sample either side (PolyBLEP), which keeps
/// high notes from whistling with aliases.
double blep(double t, double dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

}  // namespace

float noteHz(float note) { return 440.0f * std::exp2((note - 69.0f) / 12.0f); }

float Oscillator::next(float hz, float rate) {
    const double dt = std::clamp(double(hz) / double(rate), 0.0, 0.5);
    const double t = phase;
    phase += dt;
    if (phase >= 1.0) phase -= 1.0;
    switch (wave) {
        case Wave::Sine: return float(std::sin(kTau * t));
        case Wave::Triangle: return float(1.0 - 4.0 * std::fabs(t - 0.5));
        case Wave::Saw: return float(2.0 * t - 1.0 - blep(t, dt));
        case Wave::Square: {
            double v = t < duty ? 1.0 : -1.0;
            v += blep(t, dt);
            v -= blep(std::fmod(t + 1.0 - duty, 1.0), dt);
            return float(v);
        }
        case Wave::Noise: {
            noise ^= noise << 13;
            noise ^= noise >> 17;
            noise ^= noise << 5;
            const float white = float(noise) / 2147483648.0f - 1.0f;
            const float a = 1.0f - std::exp(-float(kTau) * std::min(hz, rate * 0.45f) / rate);
            low += a * (white - low);
            // The low-pass takes power away; this gives back what a cut-off of hz leaves of it.
            return low * std::sqrt((2.0f - a) / a) * 0.6f;
        }
    }
    return 0.0f;
}

std::vector<float> render(const std::vector<Tone>& tones, int rate) {
    const float r = float(rate);
    size_t total = 0;
    for (const Tone& t : tones) total = std::max(total, size_t((t.at + t.length) * r) + 1);
    std::vector<float> out(total, 0.0f);
    for (const Tone& tone : tones) {
        Oscillator osc{tone.wave, tone.duty};
        osc.noise = tone.seed;
        const size_t start = size_t(tone.at * r);
        const size_t n = size_t(tone.length * r);
        const float glide = std::pow(tone.to / tone.from, 1.0f / float(std::max<size_t>(n, 1)));
        float hz = tone.from;
        for (size_t i = 0; i < n && start + i < out.size(); ++i) {
            const float t = float(i) / r;
            float level = t < tone.attack ? t / tone.attack : std::exp(-(t - tone.attack) / tone.decay);
            level *= std::min(1.0f, (tone.length - t) / kTail);
            float f = hz;
            if (tone.vibrato != 0.0f)
                f *= std::exp2(tone.vibrato / 12.0f * std::sin(float(kTau) * tone.vibratoRate * t));
            out[start + i] += osc.next(f, r) * level * tone.gain;
            hz *= glide;
        }
    }
    return out;
}

}  // namespace sound
