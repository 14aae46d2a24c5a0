#pragma once
// The mixer: a few voices playing sound buffers at a pitch and a gain, and one music voice whose
// piece renders itself as it plays, summed into mono float samples. It knows no device: the audio
// device's callback calls mix() with the device locked, and tests call it directly.

#include <array>
#include <cstdint>
#include <vector>

namespace eng {

/// A sound ready to play: mono samples in -1..1 at the mixer's rate.
struct SoundBuffer {
    std::vector<float> samples;
};

/// A piece of music made while it plays (a sequencer), rather than a recording.
/// @warning render() runs inside the audio callback, on the audio thread (or the browser's audio
/// callback): it must not block, lock, allocate or touch anything the main thread changes.
class MusicSource {
public:
    virtual ~MusicSource() = default;
    /// Back to the first beat.
    virtual void restart() = 0;
    /// Adds the next `frames` samples, at `rate` samples a second, to out.
    virtual void render(float* out, int frames, int rate) = 0;
};

class Mixer {
public:
    static constexpr int kVoices = 16;
    /// Stops, starts and changes of music ramp over this long, so nothing clicks.
    static constexpr float kRampSeconds = 0.006f;

    explicit Mixer(int rate) : rate_(rate) {}

    /// Starts a voice. pitch 2 plays an octave higher and twice as fast; a looping voice plays
    /// until stopAll(). With every voice busy, the one started longest ago gives way.
    /// @warning The buffer must outlive the voice: the mixer keeps only its address.
    void play(const SoundBuffer& sound, float pitch = 1.0f, float gain = 1.0f, bool loop = false);
    /// The music voice: the piece playing fades out and `music` fades in from where it stands
    /// (restart it first to hear it from the top). nullptr fades the music out.
    /// @warning As with play(), the piece must outlive its voice.
    void setMusic(MusicSource* music, float gain);
    /// Every voice and the music fade out at once.
    void stopAll();

    /// Voices still sounding, the music not counted.
    int activeVoices() const;
    bool musicPlaying() const { return music_.source != nullptr; }

    /// Writes the next `frames` samples of the mix to out: the voices, the music, then a soft
    /// limit that keeps every sample within -1..1.
    void mix(float* out, int frames);

private:
    struct Voice {
        const SoundBuffer* sound = nullptr;
        double position = 0.0;  ///< in samples of the buffer, fractional between two
        double step = 1.0;      ///< samples of the buffer per output sample: the pitch
        float gain = 0.0f;
        float level = 1.0f;  ///< the ramp: 1 while playing, falling to 0 once stopped
        bool stopping = false;
        bool loop = false;
        uint64_t started = 0;
    };
    struct MusicVoice {
        MusicSource* source = nullptr;
        float gain = 0.0f;
        float level = 0.0f;  ///< ramps to 1 (playing) or to 0 (leaving)
        bool leaving = false;
    };
    static constexpr int kChunk = 256;

    void mixVoice(Voice& v, float* out, int frames) const;
    void mixMusic(MusicVoice& m, float* out, int frames);
    float rampStep() const { return 1.0f / (kRampSeconds * float(rate_)); }

    int rate_;
    std::array<Voice, kVoices> voices_{};
    MusicVoice music_, leavingMusic_;
    std::array<float, kChunk> scratch_{};
    uint64_t played_ = 0;
};

}  // namespace eng
