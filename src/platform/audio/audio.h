#pragma once
// The audio service: named sounds and music pieces, played through the mixer on SDL's audio
// device. It knows nothing of the game: the game registers its sounds and pieces and says what
// to play and when.
//
// Headless programs never open the device: sounds still start (and are listed for the state
// dump) but nothing is mixed, so such runs stay deterministic. Without a device (no sound server,
// no card) the game runs silent after one log line.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/audio/mixer.h"
#include "platform/core/log.h"

namespace eng {

class Audio {
public:
    /// The rate sounds are made at and mixed at; SDL converts to the device's own.
    static constexpr int kRate = 44100;
    /// The state dump lists at most this many of the latest sounds started.
    static constexpr size_t kStartedKept = 256;

    explicit Audio(Log& log);
    /// Closes the device before the sounds and pieces it plays go.
    ~Audio();
    Audio(const Audio&) = delete;
    Audio& operator=(const Audio&) = delete;

    /// Opens the output device through SDL's audio subsystem and starts it. False, with one log
    /// line, when there is none: the game goes on silent. Headless programs do not call it.
    bool openDevice();
    bool deviceOpen() const { return device_ != 0; }

    /// Makes a sound's samples (mono, at kRate).
    using SoundMaker = std::function<std::vector<float>()>;

    /// Registers a sound, made the first time it is needed: when the device opens (every sound
    /// still unmade, before it starts), or when it is played or asked for without a device. So
    /// nothing is synthesised before the first picture. A name registered again keeps its first.
    void addSound(std::string name, SoundMaker make);
    /// Registers a sound already made.
    void addSound(std::string name, std::vector<float> samples);
    /// Registers a music piece, played at `gain` under the sounds.
    void addMusic(std::string name, std::unique_ptr<MusicSource> piece, float gain);
    bool hasSound(std::string_view name) const { return sounds_.find(name) != sounds_.end(); }
    /// The registered sound (made now if it was not yet), or nullptr.
    const SoundBuffer* sound(std::string_view name);
    std::vector<std::string> soundNames() const;

    /// Starts the named sound (nothing while sound is off). An unknown name is logged once, as is
    /// an unknown piece below.
    void play(std::string_view name, float pitch = 1.0f, float gain = 1.0f);
    /// The named piece from its first beat, in place of the one playing; the piece already
    /// playing goes on undisturbed. While sound is off it is remembered for when it comes on.
    void playMusic(std::string_view name);
    void stopMusic();
    /// The piece asked for last ("" after stopMusic()).
    const std::string& music() const { return music_; }

    /// Off silences the sounds and the music at once; on starts the music asked for again.
    void setEnabled(bool on);
    bool enabled() const { return enabled_; }

    /// The sounds started since the last call, oldest first, each {"name", "pitch", "gain"}
    /// (music as its piece's name); then the list starts empty again.
    nlohmann::json takeStarted();

    /// Voices of sounds still playing (the music not counted).
    int voicesSounding() const;

    /// Mixes the next `frames` samples as the device would play them (tools and tests).
    /// @warning Only while no device is open: the device's callback mixes then.
    void mixWithoutDevice(float* out, int frames) { mixer_.mix(out, frames); }

private:
    struct Sound {
        SoundMaker make;
        std::unique_ptr<SoundBuffer> made;
    };
    struct Piece {
        std::unique_ptr<MusicSource> source;
        float gain = 1.0f;
    };
    /// Holds the device's lock while it lives, so the callback never sees a change half made.
    class DeviceLock;

    static void callback(void* self, uint8_t* stream, int bytes);
    void startMusic();
    void started(std::string_view name, float pitch, float gain);
    /// Logs a name that was never registered, once.
    void unknown(const char* what, std::string_view name);
    static const SoundBuffer& made(Sound& s);

    Log* log_;
    Mixer mixer_{kRate};
    uint32_t device_ = 0;
    // Stable addresses: the mixer's voices keep pointers to sounds and pieces.
    std::map<std::string, Sound, std::less<>> sounds_;
    std::map<std::string, Piece, std::less<>> pieces_;
    std::vector<std::string> unknownLogged_;
    std::string music_;
    bool enabled_ = true;
    std::deque<nlohmann::json> started_;
};

}  // namespace eng
