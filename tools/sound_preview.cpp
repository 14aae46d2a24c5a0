// Renders every sound of the game and a pass of each music piece to WAV files, through the same
// mixer the game plays them with, and prints what each measures: length, peak, loudness, its
// strongest pitch and how bright it is. For the sound designer's ears and eyes:
//
//   build/topkule_sound_preview DIR      then e.g. sox DIR/coin.wav -n spectrogram -o coin.png

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/audio/mixer.h"
#include "platform/core/log.h"
#include "sound/sound_design.h"
#include "sound/sounds.h"

namespace {

constexpr int kRate = eng::Audio::kRate;

void writeWav(const std::string& path, const std::vector<float>& samples) {
    std::ofstream f(path, std::ios::binary);
    auto u32 = [&f](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&f](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
    const uint32_t bytes = uint32_t(samples.size() * 2);
    f.write("RIFF", 4);
    u32(36 + bytes);
    f.write("WAVEfmt ", 8);
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(kRate);
    u32(kRate * 2);
    u16(2);
    u16(16);
    f.write("data", 4);
    u32(bytes);
    for (float s : samples) u16(uint16_t(int16_t(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f))));
}

/// The power at hz over a Hann-windowed stretch (Goertzel).
double power(const float* x, int n, double hz) {
    const double w = 2.0 * M_PI * hz / kRate, c = 2.0 * std::cos(w);
    double s1 = 0.0, s2 = 0.0;
    for (int i = 0; i < n; ++i) {
        const double hann = 0.5 - 0.5 * std::cos(2.0 * M_PI * i / (n - 1));
        const double s0 = x[i] * hann + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return s1 * s1 + s2 * s2 - c * s1 * s2;
}

std::string noteName(double hz) {
    static const char* names[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    const int n = int(std::lround(69.0 + 12.0 * std::log2(hz / 440.0)));
    return std::string(names[((n % 12) + 12) % 12]) + std::to_string(n / 12 - 1);
}

void report(const std::string& name, const std::vector<float>& s) {
    double peak = 0.0, sum = 0.0;
    for (float v : s) {
        peak = std::max(peak, double(std::fabs(v)));
        sum += double(v) * v;
    }
    const double rms = std::sqrt(sum / double(std::max<size_t>(s.size(), 1)));
    // The loudest stretch of 4096 samples, scanned in quarter semitones from 40 Hz to 10 kHz.
    const int n = int(std::min<size_t>(4096, s.size()));
    size_t best = 0;
    double loudest = -1.0;
    for (size_t at = 0; at + size_t(n) <= s.size(); at += 512) {
        double e = 0.0;
        for (int i = 0; i < n; ++i) e += double(s[at + size_t(i)]) * s[at + size_t(i)];
        if (e > loudest) loudest = e, best = at;
    }
    double top = 0.0, topHz = 0.0, weighted = 0.0, total = 0.0;
    for (double hz = 40.0; hz < 10000.0; hz *= std::exp2(1.0 / 48.0)) {
        const double p = power(s.data() + best, n, hz);
        if (p > top) top = p, topHz = hz;
        weighted += p * hz;
        total += p;
    }
    std::printf("%-14s %6.2f s  peak %5.2f  rms %6.1f dBFS  strongest %6.0f Hz (%-3s)  centroid %6.0f Hz\n",
                name.c_str(), double(s.size()) / kRate, peak, 20.0 * std::log10(std::max(rms, 1e-9)), topHz,
                noteName(topHz).c_str(), total > 0 ? weighted / total : 0.0);
}

/// The sound through the mixer at a pitch and gain, until its voice ends.
std::vector<float> through(const eng::SoundBuffer& sound, float pitch, float gain) {
    eng::Mixer mixer(kRate);
    mixer.play(sound, pitch, gain);
    std::vector<float> out;
    float block[512];
    while (mixer.activeVoices() > 0) {
        mixer.mix(block, 512);
        out.insert(out.end(), block, block + 512);
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: topkule_sound_preview DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    eng::Log log;
    eng::Audio audio(log);
    sound::addEffects(audio);
    sound::addMusic(audio);

    for (const std::string& name : audio.soundNames()) {
        const eng::SoundBuffer& buffer = *audio.sound(name);
        if (name == sound::coin) {
            for (int value : {1, 5, 10, 50}) {
                const std::string label = name + "-" + std::to_string(value);
                const auto s = through(buffer, sound::SoundDesign::coinPitch(float(value)), 1.0f);
                writeWav(dir + "/" + label + ".wav", s);
                report(label, s);
            }
            continue;
        }
        const auto s = through(buffer, 1.0f, 1.0f);
        writeWav(dir + "/" + name + ".wav", s);
        report(name, s);
    }
    for (const char* piece : {sound::menuMusic, sound::runMusic}) {
        eng::Audio player(log);
        sound::addMusic(player);
        player.playMusic(piece);
        std::vector<float> s(size_t(kRate) * 20);
        player.mixWithoutDevice(s.data(), int(s.size()));
        std::string label = piece;
        std::replace(label.begin(), label.end(), ':', '-');
        writeWav(dir + "/" + label + ".wav", s);
        report(label, s);
    }
    return 0;
}
