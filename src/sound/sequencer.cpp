#include "sound/sequencer.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <sstream>

namespace sound {

namespace {

// A drum past this age has died away: it costs nothing until its next hit.
constexpr float kDrumTail = 0.6f;
// Notes are let go a little before their last step ends, so repeated notes stay apart.
constexpr double kGate = 0.9;
// Vibrato comes in after a note has sounded this long.
constexpr float kVibratoDelay = 0.18f;

std::vector<std::string> tokens(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string t; in >> t;)
        if (t != "|") out.push_back(t);
    return out;
}

}  // namespace

int noteNumber(const std::string& name) {
    static constexpr int kSemitone[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    if (name.size() < 2) return -1;
    const char letter = char(std::toupper(static_cast<unsigned char>(name[0])));
    if (letter < 'A' || letter > 'G') return -1;
    int n = kSemitone[letter - 'A'];
    size_t at = 1;
    if (name[at] == '#' || name[at] == 'b') {
        n += name[at] == '#' ? 1 : -1;
        ++at;
    }
    if (at + 1 != name.size() || !std::isdigit(static_cast<unsigned char>(name[at]))) return -1;
    return n + 12 * (name[at] - '0' + 1);
}

Sequencer::Sequencer(const Song& song) : bpm_(song.bpm), stepsPerBeat_(song.stepsPerBeat) {
    for (const Track& t : song.tracks) {
        Voice v;
        v.instrument = t.instrument;
        int last = -1;  // the step of the note a "-" holds
        for (const std::string& tok : tokens(t.notes)) {
            const int at = int(v.steps.size());
            v.steps.resize(v.steps.size() + size_t(t.stepsPerToken));
            if (tok == "-") {
                if (last >= 0) v.steps[size_t(last)].length += t.stepsPerToken;
            } else if (const int n = noteNumber(tok); n >= 0) {
                v.steps[size_t(at)] = Note{n, t.stepsPerToken};
                last = at;
            } else {
                last = -1;
            }
        }
        steps_ = std::max(steps_, int(v.steps.size()));
        voices_.push_back(std::move(v));
    }
    for (const DrumTrack& t : song.drums) {
        DrumVoice d{t.drum, t.gain, {}, {}, {}};
        for (char c : t.hits) d.hits.push_back(c == 'X' ? 1.0f : c == 'x' ? 0.7f : 0.0f);
        steps_ = std::max(steps_, int(d.hits.size()));
        drums_.push_back(std::move(d));
    }
    // A shorter track is silent for the rest of the loop.
    for (Voice& v : voices_) v.steps.resize(size_t(steps_));
    for (DrumVoice& d : drums_) d.hits.resize(size_t(steps_), 0.0f);
    rewind();
}

void Sequencer::restart() { rewind(); }

void Sequencer::rewind() {
    step_ = 0;
    untilStep_ = 0.0;
    // Every oscillator from its first sample, so a restarted piece plays exactly as it first did.
    for (Voice& v : voices_) {
        v.osc = Oscillator{v.instrument.wave, v.instrument.duty};
        v.smooth = v.level = 0.0f;
        v.gate = 0.0;
        v.attacking = false;
    }
    for (DrumVoice& d : drums_) {
        d.body = Oscillator{d.drum == Drum::Snare ? Wave::Triangle : Wave::Sine};
        d.noise = Oscillator{Wave::Noise};
        d.previous = 0.0f;
        d.age = kDrumTail;
    }
}

void Sequencer::render(float* out, int frames, int rate) {
    const float r = float(rate);
    const double samplesPerStep = double(rate) * 60.0 / double(bpm_ * float(stepsPerBeat_));
    for (int i = 0; i < frames; ++i) {
        if (untilStep_ <= 0.0) {
            startStep(step_, samplesPerStep);
            step_ = (step_ + 1) % steps_;
            untilStep_ += samplesPerStep;
        }
        float s = 0.0f;
        for (Voice& v : voices_) s += voiceSample(v, r);
        for (DrumVoice& d : drums_) s += drumSample(d, r);
        out[i] += s;
        untilStep_ -= 1.0;
    }
}

void Sequencer::startStep(int step, double samplesPerStep) {
    for (Voice& v : voices_) {
        const Note& n = v.steps[size_t(step)];
        if (n.length == 0) continue;
        v.hz = noteHz(float(n.note));
        v.gate = double(n.length) * samplesPerStep * kGate;
        v.attacking = true;  // from the level it has: a note that follows another does not click
        v.age = 0.0f;
    }
    for (DrumVoice& d : drums_) {
        if (d.hits[size_t(step)] <= 0.0f) continue;
        d.strength = d.hits[size_t(step)];
        d.age = 0.0f;
        d.body.phase = 0.0;
    }
}

float Sequencer::voiceSample(Voice& v, float rate) {
    const Instrument& in = v.instrument;
    if (v.gate > 0.0) {
        v.gate -= 1.0;
        if (v.attacking) {
            v.level += 1.0f / (in.attack * rate);
            if (v.level >= 1.0f) {
                v.level = 1.0f;
                v.attacking = false;
            }
        } else {
            v.level = in.sustain + (v.level - in.sustain) * std::exp(-1.0f / (in.decay * rate));
        }
    } else if (v.level > 0.0f) {
        v.level = std::max(0.0f, v.level - 1.0f / (in.release * rate));
    }
    if (v.level <= 0.0f) return 0.0f;
    v.age += 1.0f / rate;
    float hz = v.hz;
    if (in.vibrato > 0.0f && v.age > kVibratoDelay)
        hz *= std::exp2(in.vibrato / 12.0f * std::sin(6.2831853f * in.vibratoRate * v.age));
    float s = v.osc.next(hz, rate);
    if (in.cutoff > 0.0f) s = v.smooth += (1.0f - std::exp(-6.2831853f * in.cutoff / rate)) * (s - v.smooth);
    return s * v.level * in.gain;
}

float Sequencer::drumSample(DrumVoice& d, float rate) {
    if (d.age >= kDrumTail) return 0.0f;
    const float t = d.age;
    d.age += 1.0f / rate;
    float s = 0.0f;
    switch (d.drum) {
        case Drum::Kick:
            // A sine that drops from a knock to a low thump, with a tick of noise on top.
            s = d.body.next(45.0f + 115.0f * std::exp(-t / 0.03f), rate) * std::exp(-t / 0.15f) +
                d.noise.next(3000.0f, rate) * 0.35f * std::exp(-t / 0.004f);
            break;
        case Drum::Snare:
            s = d.noise.next(6500.0f, rate) * 0.8f * std::exp(-t / 0.07f) +
                d.body.next(190.0f, rate) * 0.5f * std::exp(-t / 0.045f);
            break;
        case Drum::Hat: {
            const float n = d.noise.next(16000.0f, rate);
            s = (n - d.previous) * 0.6f * std::exp(-t / 0.022f);
            d.previous = n;
            break;
        }
    }
    return s * d.gain * d.strength;
}

}  // namespace sound
