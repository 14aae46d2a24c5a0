/*
 * Sums sound voices and music into mono floats, one chunk at a time: each chunk is cleared, added
 * to voice by voice, and bent by limit() last. play(), setMusic() and stopAll() change voice state
 * without producing sound; the mixing then ramps the levels and frees a slot by clearing its sound
 * or source pointer. That pointer is the one sign that a slot is in use.
 */
#include "platform/audio/mixer.h"

#include <algorithm>
#include <cmath>

namespace eng {

namespace {

// Below this the mix passes unchanged; above it peaks bend smoothly toward 1 instead of clipping.
constexpr float kKnee = 0.8f;

// The curve leaves the knee with slope 1, so there is no corner there: 1.0 becomes 0.8 + 0.2 *
// tanh(1), about 0.95.
float limit(float x) {
    const float a = std::fabs(x);
    if (a <= kKnee) return x;
    return std::copysign(kKnee + (1.0f - kKnee) * std::tanh((a - kKnee) / (1.0f - kKnee)), x);
}

}  // namespace

void Mixer::play(const SoundBuffer& sound, float pitch, float gain, bool loop) {
    Voice* v = &voices_[0];
    // A free slot ends the search; otherwise v settles on the lowest `started`, a number play()
    // counts upward.
    for (Voice& candidate : voices_) {
        if (!candidate.sound) {
            v = &candidate;
            break;
        }
        if (candidate.started < v->started) v = &candidate;
    }
    *v = Voice{&sound, 0.0, double(std::max(pitch, 0.01f)), gain, 1.0f, false, loop, ++played_};
}

void Mixer::setMusic(MusicSource* music, float gain) {
    if (music == music_.source) {
        music_.gain = gain;
        return;
    }
    MusicVoice old = music_;
    music_ = {};
    if (music && leavingMusic_.source == music) {
        // Asked back while it fades out: it turns round where it stands, never rendered twice.
        music_ = leavingMusic_;
        music_.leaving = false;
        leavingMusic_ = {};
    } else if (music) {
        music_.source = music;
    }
    music_.gain = gain;
    if (old.source) {
        // The old piece keeps its own gain and level, so the zero gain from stopAll() does not cut
        // its fade short.
        old.leaving = true;
        leavingMusic_ = old;
    }
}

void Mixer::stopAll() {
    for (Voice& v : voices_) v.stopping = true;
    setMusic(nullptr, 0.0f);
}

int Mixer::activeVoices() const {
    return int(std::count_if(voices_.begin(), voices_.end(), [](const Voice& v) { return v.sound != nullptr; }));
}

void Mixer::mix(float* out, int frames) {
    for (int done = 0; done < frames; done += kChunk) {
        const int n = std::min(kChunk, frames - done);
        float* o = out + done;
        std::fill(o, o + n, 0.0f);
        for (Voice& v : voices_)
            if (v.sound) mixVoice(v, o, n);
        mixMusic(music_, o, n);
        mixMusic(leavingMusic_, o, n);
        for (int i = 0; i < n; ++i) o[i] = limit(o[i]);
    }
}

void Mixer::mixVoice(Voice& v, float* out, int frames) const {
    const std::vector<float>& s = v.sound->samples;
    const double size = double(s.size());
    // At 48000 samples a second the ramp takes 288 samples, longer than one chunk, so the level is
    // carried in the voice.
    const float ramp = rampStep();
    for (int i = 0; i < frames; ++i) {
        // Checked before each read, so `at` stays inside the buffer and fmod never divides by
        // zero.
        if (s.empty() || (!v.loop && v.position >= size)) {
            v.sound = nullptr;
            return;
        }
        const size_t at = size_t(v.position);
        const float frac = float(v.position - double(at));
        const float a = s[at];
        const float b = at + 1 < s.size() ? s[at + 1] : (v.loop ? s[0] : 0.0f);
        out[i] += (a + (b - a) * frac) * v.gain * v.level;
        v.position += v.step;
        // A step can exceed the whole buffer: with 3 samples, position 6.5 wraps to 0.5.
        if (v.loop && v.position >= size) v.position = std::fmod(v.position, size);
        if (v.stopping) {
            v.level -= ramp;
            if (v.level <= 0.0f) {
                v.sound = nullptr;
                return;
            }
        }
    }
}

void Mixer::mixMusic(MusicVoice& m, float* out, int frames) {
    if (!m.source) return;
    // render() adds to what it is given, and both music voices share this buffer.
    std::fill(scratch_.begin(), scratch_.begin() + frames, 0.0f);
    m.source->render(scratch_.data(), frames, rate_);
    const float ramp = m.leaving ? -rampStep() : rampStep();
    for (int i = 0; i < frames; ++i) {
        m.level = std::clamp(m.level + ramp, 0.0f, 1.0f);
        out[i] += scratch_[size_t(i)] * m.gain * m.level;
    }
    if (m.leaving && m.level <= 0.0f) m = {};
}

}  // namespace eng
