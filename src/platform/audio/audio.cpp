/*
 * Keeps sounds and music pieces by name and plays them through one mixer, which SDL's audio
 * callback empties once a device is open. Sounds wait as makers until made() runs them, when the
 * device opens or at first use. The callback touches nothing here but the mixer, so play(), the
 * music calls and setEnabled() change it under DeviceLock, while openDevice() does so before it
 * unpauses the device. With no device the same calls still reach the mixer and the list of started
 * sounds.
 */
#include "platform/audio/audio.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

namespace eng {

// Device 0 means none is open: nothing is locked then, and callers need no check of their own. A
// copy would unlock the device twice, hence the deleted copies.
class Audio::DeviceLock {
public:
    explicit DeviceLock(uint32_t device) : device_(device) {
        if (device_) SDL_LockAudioDevice(device_);
    }
    ~DeviceLock() {
        if (device_) SDL_UnlockAudioDevice(device_);
    }
    DeviceLock(const DeviceLock&) = delete;
    DeviceLock& operator=(const DeviceLock&) = delete;

private:
    uint32_t device_;
};

Audio::Audio(Log& log) : log_(&log) {}

Audio::~Audio() {
    // Closing stops the callback, which reads the mixer, sounds and pieces, before those members
    // are destroyed.
    if (device_) {
        SDL_CloseAudioDevice(device_);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

bool Audio::openDevice() {
    if (device_) return true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        log_->write(std::string("Sound: no audio device (") + SDL_GetError() + "); the game runs silent");
        return false;
    }
    SDL_AudioSpec want{};
    want.freq = kRate;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = 1024;  // about 23 ms: short enough for a jump, long enough for a browser's audio
    want.callback = &Audio::callback;
    want.userdata = this;
    // No changes allowed: SDL converts our mono floats to whatever the device takes.
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (device == 0) {
        log_->write(std::string("Sound: no audio device (") + SDL_GetError() + "); the game runs silent");
        // Balances the SDL_InitSubSystem above; device_ stays 0, so the destructor will not do it
        // again.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    device_ = device;
    for (auto& [name, s] : sounds_) made(s);
    // The device starts paused, so its callback is not running yet. The sounds asked for before it
    // came are dropped; the music plays from here.
    mixer_ = Mixer(kRate);
    auto it = pieces_.find(music_);
    if (enabled_ && it != pieces_.end()) mixer_.setMusic(it->second.source.get(), it->second.gain);
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void Audio::callback(void* self, uint8_t* stream, int bytes) {
    // The length comes in bytes: 4096 of them are 1024 mono floats of 4 bytes.
    static_cast<Audio*>(self)->mixer_.mix(reinterpret_cast<float*>(stream), bytes / int(sizeof(float)));
}

void Audio::addSound(std::string name, SoundMaker make) {
    // Keeps the first entry untouched, since voices may already point at its samples.
    if (hasSound(name)) return;
    sounds_.emplace(std::move(name), Sound{std::move(make), nullptr});
}

void Audio::addSound(std::string name, std::vector<float> samples) {
    addSound(std::move(name), [samples = std::move(samples)] { return samples; });
}

const SoundBuffer& Audio::made(Sound& s) {
    if (!s.made) {
        s.made = std::make_unique<SoundBuffer>();
        s.made->samples = s.make();
        // Frees whatever the maker captured, such as the vector a ready-made sound was registered
        // with.
        s.make = nullptr;
    }
    return *s.made;
}

void Audio::addMusic(std::string name, std::unique_ptr<MusicSource> piece, float gain) {
    if (pieces_.count(name)) return;
    pieces_.emplace(std::move(name), Piece{std::move(piece), gain});
}

const SoundBuffer* Audio::sound(std::string_view name) {
    auto it = sounds_.find(name);
    return it == sounds_.end() ? nullptr : &made(it->second);
}

std::vector<std::string> Audio::soundNames() const {
    std::vector<std::string> names;
    for (const auto& [name, s] : sounds_) names.push_back(name);
    return names;
}

// An unknown name is logged even while sound is off. The start is listed whether or not a device
// is open.
void Audio::play(std::string_view name, float pitch, float gain) {
    auto it = sounds_.find(name);
    if (it == sounds_.end()) {
        unknown("Sound", name);
        return;
    }
    if (!enabled_) return;
    const SoundBuffer& buffer = made(it->second);  // before the lock: making takes a while
    {
        DeviceLock lock(device_);
        mixer_.play(buffer, pitch, gain);
    }
    started(name, pitch, gain);
}

void Audio::playMusic(std::string_view name) {
    if (name == music_) return;
    music_ = std::string(name);
    if (enabled_) startMusic();
}

void Audio::stopMusic() {
    // Forgotten, so that setEnabled(true) does not bring it back, and asking for the same piece
    // again starts it.
    music_.clear();
    DeviceLock lock(device_);
    mixer_.setMusic(nullptr, 0.0f);
}

void Audio::startMusic() {
    auto it = pieces_.find(music_);
    if (it == pieces_.end()) {
        if (!music_.empty()) unknown("Music", music_);
        return;
    }
    {
        DeviceLock lock(device_);
        // Under the lock because the callback may be reading this very piece.
        it->second.source->restart();
        mixer_.setMusic(it->second.source.get(), it->second.gain);
    }
    started(music_, 1.0f, it->second.gain);
}

void Audio::setEnabled(bool on) {
    if (on == enabled_) return;
    enabled_ = on;
    if (on) {
        startMusic();
    } else {
        DeviceLock lock(device_);
        // music_ is kept, so turning sound on again starts that piece from its beginning.
        mixer_.stopAll();
    }
}

int Audio::voicesSounding() const {
    DeviceLock lock(device_);
    return mixer_.activeVoices();
}

void Audio::unknown(const char* what, std::string_view name) {
    // Names alone are compared: one missing both as a sound and as a piece is logged once.
    if (std::find(unknownLogged_.begin(), unknownLogged_.end(), name) != unknownLogged_.end()) return;
    unknownLogged_.emplace_back(name);
    log_->write(std::string(what) + " not found: " + std::string(name));
}

void Audio::started(std::string_view name, float pitch, float gain) {
    // Four decimals: 1.3348, not the float's 1.33483993053436.
    auto tidy = [](float v) { return std::round(double(v) * 1e4) / 1e4; };
    started_.push_back({{"name", name}, {"pitch", tidy(pitch)}, {"gain", tidy(gain)}});
    // The 257th start pushes out the oldest.
    if (started_.size() > kStartedKept) started_.pop_front();
}

nlohmann::json Audio::takeStarted() {
    nlohmann::json list = nlohmann::json::array();
    for (auto& s : started_) list.push_back(std::move(s));
    started_.clear();
    return list;
}

}  // namespace eng
