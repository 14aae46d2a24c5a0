#pragma once
// A small sequencer: a looping song of melodic tracks and drum tracks written as text, played note
// by note inside the audio callback, so no music is rendered before it is heard.
//
// A melodic track is a line of tokens, one a step: a note ("C5", "F#3", "Bb4"), "-" to hold the
// note before, "." for silence; "|" between bars is only for the reader. A drum track is one
// character a step: "x" a hit, "X" an accented one, anything else nothing.

#include <string>
#include <vector>

#include "platform/audio/mixer.h"
#include "sound/synth.h"

namespace sound {

/// How a melodic track sounds: its wave and the shape of each note.
struct Instrument {
    Wave wave = Wave::Square;
    float gain = 0.3f;
    float duty = 0.5f;
    float attack = 0.005f;  ///< seconds to full level
    float decay = 0.25f;    ///< seconds for the level to fall toward the sustain
    float sustain = 0.4f;   ///< level held while the note lasts, 0..1
    float release = 0.04f;  ///< seconds to nothing after the note ends
    float vibrato = 0.0f;   ///< semitones, after the note has sounded a moment
    float vibratoRate = 5.5f;
    float cutoff = 0.0f;  ///< Hz of a gentle low-pass that takes the edge off; 0 for none
};

enum class Drum { Kick, Snare, Hat };

struct Track {
    Instrument instrument;
    int stepsPerToken = 1;  ///< 2: each token lasts two steps (eighths in a song of sixteenths)
    std::string notes;
};

struct DrumTrack {
    Drum drum = Drum::Kick;
    float gain = 0.4f;
    std::string hits;
};

struct Song {
    float bpm = 120.0f;
    int stepsPerBeat = 4;
    std::vector<Track> tracks;
    std::vector<DrumTrack> drums;
};

/// A note number from its name ("A4" is 69), or -1 when the text is no note.
int noteNumber(const std::string& name);

class Sequencer : public eng::MusicSource {
public:
    /// Reads the song's text once, here; the loop is as long as its longest track.
    explicit Sequencer(const Song& song);

    void restart() override;
    void render(float* out, int frames, int rate) override;

    /// Steps in one pass of the loop.
    int steps() const { return steps_; }
    /// Seconds in one pass of the loop.
    float loopSeconds() const { return float(steps_) * 60.0f / (bpm_ * float(stepsPerBeat_)); }

private:
    struct Note {
        int note = -1;   ///< -1: silence from this step
        int length = 0;  ///< steps it sounds
    };
    struct Voice {
        Instrument instrument;
        std::vector<Note> steps;  ///< one a step; a step that starts nothing has length 0
        Oscillator osc;
        float smooth = 0.0f;  ///< the low-pass's state
        float hz = 0.0f;
        float level = 0.0f;
        bool attacking = false;
        double gate = 0.0;  ///< samples left until the note is let go
        float age = 0.0f;   ///< seconds since the note started
    };
    struct DrumVoice {
        Drum drum;
        float gain;
        std::vector<float> hits;  ///< the strength of a hit at each step, 0 for none
        Oscillator body, noise;
        float previous = 0.0f;  ///< the last noise sample: the hat hears only its change
        float strength = 0.0f;
        float age = 1e9f;  ///< seconds since the last hit
    };

    void rewind();
    void startStep(int step, double samplesPerStep);
    static float voiceSample(Voice& v, float rate);
    static float drumSample(DrumVoice& d, float rate);

    float bpm_;
    int stepsPerBeat_;
    int steps_ = 1;
    std::vector<Voice> voices_;
    std::vector<DrumVoice> drums_;
    int step_ = 0;
    double untilStep_ = 0.0;  ///< samples until the next step begins
};

}  // namespace sound
