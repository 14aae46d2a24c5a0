// The engine's audio: the mixer on its own (gain, pitch, looping, the ramps, the limit, the music
// voice), the service over it (what it lists for the state dump, sound off), a real device under
// SDL's dummy driver with its callback mixing on SDL's thread, and a headless program that never
// opens one.

#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/app/app.h"
#include "platform/audio/audio.h"
#include "platform/audio/mixer.h"
#include "platform/world/engine.h"
#include "support/poll.h"
#include "support/scoped_env.h"
#include "support/test_engine.h"

namespace {

// At this rate one sample lasts one millisecond, so a sample index in the Mixer tests reads
// directly as a time.
constexpr int kRate = 1000;  // small numbers: a ramp of 6 ms is 6 samples

eng::SoundBuffer constant(float v, size_t n) { return {std::vector<float>(n, v)}; }

// The buffer starts at 99, far outside full scale, so a sample that mix() skipped or added to,
// instead of overwriting, would show in the expectations.
std::vector<float> mixed(eng::Mixer& m, int n) {
    std::vector<float> out(size_t(n), 99.0f);
    m.mix(out.data(), n);
    return out;
}

/// A piece that plays a constant and counts the samples it was asked for.
struct Hum : eng::MusicSource {
    explicit Hum(float v) : value(v) {}
    // Zeroing the count makes a restart visible: a test that expects the count to carry on fails
    // if the mixer restarts the piece.
    void restart() override { rendered = 0; }
    // Adds to out instead of assigning, so the exact levels expected below also need the mixer to
    // hand over a zeroed buffer.
    void render(float* out, int frames, int) override {
        for (int i = 0; i < frames; ++i) out[i] += value;
        rendered += frames;
    }
    float value;
    long rendered = 0;
};

TEST(Mixer, VoicesAddWithTheirGainsAndEndWithTheirBuffers) {
    eng::Mixer m(kRate);
    const auto a = constant(0.1f, 10), b = constant(0.2f, 20);
    // The gain scales the first voice to 0.1 * 0.5 = 0.05, so samples 0 to 9 hold 0.05 + 0.2 =
    // 0.25. Sample 0 is already at that level: a sound starts without a fade-in.
    m.play(a, 1.0f, 0.5f);
    m.play(b, 1.0f, 1.0f);
    EXPECT_EQ(m.activeVoices(), 2);
    const auto out = mixed(m, 30);
    EXPECT_FLOAT_EQ(out[0], 0.25f);
    EXPECT_FLOAT_EQ(out[9], 0.25f);
    EXPECT_FLOAT_EQ(out[10], 0.2f);
    EXPECT_FLOAT_EQ(out[19], 0.2f);
    EXPECT_FLOAT_EQ(out[20], 0.0f);
    EXPECT_EQ(m.activeVoices(), 0);
}

TEST(Mixer, PitchResamplesTheBuffer) {
    eng::SoundBuffer ramp;
    // Sample i holds 0.05 * i, so an output value tells where the mixer read. Pitch 0.5 reads
    // position 0.5 second and must give 0.025, halfway between two neighbours; pitch 2 reads 0, 2,
    // 4, 6 and is then past the end.
    for (int i = 0; i < 8; ++i) ramp.samples.push_back(0.05f * float(i));
    struct Case {
        float pitch;
        std::vector<float> expected;
    };
    for (const Case& c : {Case{2.0f, {0.0f, 0.1f, 0.2f, 0.3f, 0.0f}},          // every second sample, half as long
                          Case{0.5f, {0.0f, 0.025f, 0.05f, 0.075f, 0.1f}}}) {  // between them, twice as long
        SCOPED_TRACE(c.pitch);
        eng::Mixer m(kRate);
        m.play(ramp, c.pitch);
        const auto out = mixed(m, int(c.expected.size()));
        for (size_t i = 0; i < c.expected.size(); ++i) EXPECT_NEAR(out[i], c.expected[i], 1e-6f) << i;
    }
}

TEST(Mixer, ALoopPlaysOnUntilStoppedAndEveryStopRampsDown) {
    eng::Mixer m(kRate);
    // Seven samples do not divide 100 evenly: frame 99 is 14 * 7 + 1, inside the fifteenth pass.
    const auto tone = constant(0.5f, 7);
    m.play(tone, 1.0f, 1.0f, true);
    auto out = mixed(m, 100);
    EXPECT_FLOAT_EQ(out[99], 0.5f);
    EXPECT_EQ(m.activeVoices(), 1);

    m.stopAll();
    out = mixed(m, 20);
    const int ramp = int(eng::Mixer::kRampSeconds * kRate);
    // With a ramp of 6 samples, one step takes 0.5 / 6, about 0.083, off the level. The bound of
    // 0.3 leaves room for two steps before the first sample.
    EXPECT_GT(out[0], 0.3f) << "no sudden silence: that clicks";
    for (int i = 1; i < ramp; ++i) EXPECT_LT(out[size_t(i)], out[size_t(i - 1)]) << i;
    EXPECT_FLOAT_EQ(out[size_t(ramp + 1)], 0.0f);
    EXPECT_EQ(m.activeVoices(), 0);
}

TEST(Mixer, WithEveryVoiceBusyTheOldestGivesWay) {
    eng::Mixer m(kRate);
    const auto first = constant(0.04f, 100), other = constant(0.001f, 100);
    m.play(first);
    // One sound more than there are voices. The first is 40 times as loud as the others, so the
    // sum below would be clearly off if it still sounded, even as a fade, or if the newest sound
    // had been dropped instead.
    for (int i = 0; i < eng::Mixer::kVoices; ++i) m.play(other);
    EXPECT_EQ(m.activeVoices(), eng::Mixer::kVoices);
    EXPECT_NEAR(mixed(m, 1)[0], 0.001f * eng::Mixer::kVoices, 1e-6f);
}

TEST(Mixer, TheMixStaysWithinFullScaleAndIsUntouchedBelowTheKnee) {
    const auto loud = constant(0.6f, 4);
    for (int voices : {1, 2, 4, 16}) {
        SCOPED_TRACE(voices);
        eng::Mixer m(kRate);
        for (int i = 0; i < voices; ++i) m.play(loud);
        const float s = mixed(m, 1)[0];
        EXPECT_LE(s, 1.0f);
        // One voice at 0.6 must come through unchanged, while two ask for 1.2 and have to be bent
        // to between 0.8 and 1.
        if (voices == 1)
            EXPECT_FLOAT_EQ(s, 0.6f);
        else
            EXPECT_GT(s, 0.8f) << "bent toward full scale, not cut";
    }
}

TEST(Mixer, MusicFadesInAtItsGainAndAChangeCrossesOverWithoutPlayingAPieceTwice) {
    eng::Mixer m(kRate);
    Hum a(1.0f), b(0.5f);
    m.setMusic(&a, 0.4f);
    auto out = mixed(m, 20);
    EXPECT_LT(out[0], 0.4f) << "fades in";
    EXPECT_FLOAT_EQ(out[19], 0.4f);

    m.setMusic(&b, 0.4f);
    out = mixed(m, 20);
    // The share of the gain that one sample of the ramp moves, here 1/6. The first crossed sample
    // is 0.4 * 5/6 + 0.2 * 1/6, about 0.367; 0.2 is b's value 0.5 at gain 0.4.
    const float step = 1.0f / (eng::Mixer::kRampSeconds * kRate);
    EXPECT_NEAR(out[0], 0.4f * (1.0f - step) + 0.2f * step, 1e-5f) << "the old one fading, the new one coming";
    EXPECT_FLOAT_EQ(out[19], 0.2f) << "only the new piece is left";
    const long gone = a.rendered;
    mixed(m, 10);
    EXPECT_EQ(a.rendered, gone) << "a piece that has faded out is no longer rendered";

    // Asked back while it fades out, a piece turns round where it stands.
    m.setMusic(&a, 0.4f);
    // Read after setMusic, so the count below holds whether or not that call restarted the piece.
    const long before = a.rendered;
    mixed(m, 2);
    m.setMusic(&b, 0.4f);
    m.setMusic(&a, 0.4f);
    mixed(m, 10);
    // The 2 frames before the switch and the 10 after it. A restart on the way back would leave
    // 10, and a second voice rendering the same piece would count more than 12.
    EXPECT_EQ(a.rendered, before + 12);
    EXPECT_TRUE(m.musicPlaying());
    m.setMusic(nullptr, 0.0f);
    out = mixed(m, 40);
    EXPECT_FLOAT_EQ(out[39], 0.0f);
    EXPECT_FALSE(m.musicPlaying());
}

// ---------------------------------------------------------------------------------------------
// The service, without a device

class AudioService : public ::testing::Test {
protected:
    AudioService() {
        log.setEcho(false);
        audio.addSound("beep", std::vector<float>(size_t(eng::Audio::kRate), 0.25f));  // a second long
        audio.addMusic("music:hum", std::make_unique<Hum>(0.5f), 0.4f);
    }
    // Taking the list also empties it, so a bare call serves to discard what has started so far.
    std::vector<std::string> names() {
        std::vector<std::string> n;
        for (const auto& s : audio.takeStarted()) n.push_back(s["name"]);
        return n;
    }
    // Mixes on the calling thread and so moves the sounds on by this many frames; some tests call
    // it just to let a ramp pass and ignore the peak.
    float loudest(int frames) {
        std::vector<float> out(static_cast<size_t>(frames));
        audio.mixWithoutDevice(out.data(), frames);
        float peak = 0.0f;
        for (float v : out) peak = std::max(peak, std::fabs(v));
        return peak;
    }
    // Declared before audio, which is built with a reference to it: members are destroyed in
    // reverse order, so the log outlives the service.
    eng::Log log;
    eng::Audio audio{log};
};

TEST_F(AudioService, ListsEachSoundStartedOnceWithItsPitchAndGain) {
    audio.playMusic("music:hum");
    audio.playMusic("music:hum");  // already playing: goes on, not started again
    audio.play("beep", 1.5f, 0.75f);
    audio.play("nothing");
    audio.play("nothing");
    const auto started = audio.takeStarted();
    ASSERT_EQ(started.size(), 2u) << started.dump();
    // 0.4f widened to double is not equal to 0.4, so this exact comparison needs the service to
    // round the gain it lists.
    EXPECT_EQ(started[0], (nlohmann::json{{"name", "music:hum"}, {"pitch", 1.0}, {"gain", 0.4}}));
    EXPECT_EQ(started[1], (nlohmann::json{{"name", "beep"}, {"pitch", 1.5}, {"gain", 0.75}}));
    EXPECT_TRUE(audio.takeStarted().empty()) << "since the previous dump";
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"Sound not found: nothing"}));

    // Ten plays past the limit: the list stops growing when nobody takes it.
    for (size_t i = 0; i < eng::Audio::kStartedKept + 10; ++i) audio.play("beep");
    EXPECT_EQ(audio.takeStarted().size(), eng::Audio::kStartedKept);
}

TEST_F(AudioService, OffSilencesSoundsAndMusicAtOnceAndOnBringsTheMusicBack) {
    audio.playMusic("music:hum");
    audio.play("beep");
    EXPECT_NEAR(loudest(1000), 0.25f + 0.5f * 0.4f, 1e-5f);
    names();

    audio.setEnabled(false);
    // The ramp down still sounds, so it is run out, with one frame to spare, before exact silence
    // is expected.
    loudest(int(eng::Mixer::kRampSeconds * eng::Audio::kRate) + 1);
    EXPECT_EQ(loudest(1000), 0.0f);
    audio.play("beep");
    audio.playMusic("music:hum");
    EXPECT_EQ(loudest(1000), 0.0f);
    EXPECT_TRUE(names().empty()) << "nothing starts while sound is off";

    audio.setEnabled(true);
    EXPECT_EQ(names(), (std::vector<std::string>{"music:hum"}));
    // The level of the music alone. The beeps, from before the switch and during it, do not come
    // back, or the peak would be 0.45.
    EXPECT_NEAR(loudest(1000), 0.5f * 0.4f, 1e-5f);

    audio.stopMusic();
    audio.setEnabled(false);
    audio.setEnabled(true);
    EXPECT_TRUE(names().empty()) << "a stopped piece stays stopped";
}

// ---------------------------------------------------------------------------------------------
// A real device

using testsupport::ScopedEnv;

TEST(AudioDevice, TheDummyDriversThreadMixesWhatTheMainThreadPlays) {
    // Set before openDevice(), because SDL reads this variable when its audio subsystem starts.
    ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
    eng::Log log;
    log.setEcho(false);
    {
        // The inner scope destroys the service, and with it closes the device, before the
        // subsystem is checked below.
        eng::Audio audio(log);
        audio.addSound("blip", std::vector<float>(2000, 0.1f));
        audio.addMusic("music:hum", std::make_unique<Hum>(0.2f), 0.5f);
        ASSERT_TRUE(audio.openDevice()) << testing::PrintToString(log.lines());
        EXPECT_TRUE(audio.deviceOpen());
        audio.playMusic("music:hum");
        // Changes from here while SDL's thread mixes: the lock keeps them whole.
        for (int i = 0; i < 50; ++i) {
            audio.play("blip");
            // Switches sound off at i = 3, 10, 17 and so on up to 45, and on again at the next
            // step.
            audio.setEnabled(i % 7 != 3);
        }
        audio.setEnabled(true);
        audio.play("blip");
        // The hum never ends, so voicesSounding() can reach zero only because it leaves the music
        // out. Ten seconds is the limit, not the usual wait.
        EXPECT_TRUE(testsupport::pollUntil([&] { return audio.voicesSounding() == 0; }, std::chrono::seconds(10)))
            << "the device's callback played the sound to its end";
    }
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "closing the device quits the subsystem it opened";
    EXPECT_TRUE(log.lines().empty()) << testing::PrintToString(log.lines());
}

TEST(AudioDevice, NoDeviceMeansSilenceAndOneLogLine) {
    ScopedEnv driver("SDL_AUDIODRIVER", "no-such-driver");
    eng::Log log;
    log.setEcho(false);
    eng::Audio audio(log);
    audio.addSound("blip", std::vector<float>(10, 0.1f));
    EXPECT_FALSE(audio.openDevice());
    EXPECT_FALSE(audio.deviceOpen());
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].find("the game runs silent"), std::string::npos) << log.lines()[0];
    audio.play("blip");
    EXPECT_EQ(audio.takeStarted().size(), 1u) << "the game goes on as if it sounded";
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
}

TEST(AudioDevice, AHeadlessProgramOpensNone) {
    // Both start at the failing value, so the test also fails if teardown never runs. They are
    // static so that the lambda can set them without a capture.
    static bool opened = true;
    static Uint32 subsystem = 1;
    eng::AppHooks hooks;
    hooks.title = "Topkule";
    hooks.command = "topkule";
    hooks.setup = [](eng::Engine& e) {
        e.log().setEcho(false);
        e.registerScene({"boş", 0, [](eng::Scene& s) { s.engine().audio().play("anything"); }});
    };
    hooks.teardown = [](eng::Engine& e) {
        opened = e.audio().deviceOpen();
        subsystem = SDL_WasInit(SDL_INIT_AUDIO);
    };
    // argv needs writable char pointers, so the arguments live in named strings that last until
    // runApp returns.
    std::string frames = "--frames", three = "3", headless = "--headless", data = "--data-dir",
                dir = testsupport::freshDir("headless-audio");
    std::vector<char*> argv{hooks.command.data(), headless.data(), frames.data(),
                            three.data(),         data.data(),     dir.data()};
    EXPECT_EQ(eng::runApp(int(argv.size()), argv.data(), hooks), 0);
    EXPECT_FALSE(opened);
    EXPECT_EQ(subsystem, 0u) << "no audio subsystem, so no audio thread";
}

}  // namespace
