// The game's sound: the sequencer that plays its music, the effects it synthesises, which moment of
// a run makes which sound (the coins' pitch rising with their value), the sound switch in the
// pause panel and on the menu, its file beside the preferences across launches of the program,
// and a window run whose device really plays the menu's tune (SDL's disk driver records it).

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "names/cues.h"
#include "names/scenes.h"
#include "names/tags.h"
#include "platform/audio/audio.h"
#include "save/keys.h"
#include "sound/sequencer.h"
#include "sound/sound_design.h"
#include "sound/sound_setting.h"
#include "sound/sounds.h"
#include "support/game_scene_fixture.h"
#include "support/local_http_server.h"
#include "support/run_binary.h"
#include "support/scoped_env.h"
#include "support/test_engine.h"

namespace fs = std::filesystem;
using nlohmann::json;
using testsupport::freshDir;
using testsupport::readJson;
using testsupport::readText;
using testsupport::runGame;
using testsupport::writeFile;

namespace {

// Largest absolute sample in [from, to), with to cut back to the size, so the defaults cover the
// whole vector and an empty range gives 0. A NaN goes unnoticed here: std::max keeps p when the
// comparison with NaN is false, so a caller who may meet one has to look for it separately.
float peakOf(const std::vector<float>& s, size_t from = 0, size_t to = SIZE_MAX) {
    float p = 0.0f;
    for (size_t i = from; i < std::min(to, s.size()); ++i) p = std::max(p, std::fabs(s[i]));
    return p;
}

// Sums the squares in double so that hundreds of thousands of small floats don't lose precision.
// An empty vector would divide 0 by 0 and give NaN, so callers pass at least one sample.
double rmsOf(const std::vector<float>& s) {
    double sum = 0.0;
    for (float v : s) sum += double(v) * v;
    return std::sqrt(sum / double(s.size()));
}

/// The names of the sounds in a state dump's list (or the audio service's).
std::vector<std::string> namesIn(const json& sounds) {
    std::vector<std::string> names;
    for (const auto& s : sounds) names.push_back(s["name"]);
    return names;
}

// ---------------------------------------------------------------------------------------------
// The sequencer and the synthesised sounds

TEST(Sequencer, ReadsNoteNames) {
    struct Case {
        const char* name;
        int number;
    };
    // Numbers count semitones, twelve to an octave with C0 at 12: F#3 is 12 * (3 + 1) + 6 = 54 and
    // Bb4 is 12 * 5 + 10 = 70. Whatever isn't a letter from A to G, an optional accidental and one
    // octave digit gives -1; that includes "-", which in a track holds the note before it.
    for (const Case& c : {Case{"A4", 69}, Case{"C4", 60}, Case{"F#3", 54}, Case{"Bb4", 70}, Case{"C0", 12},
                          Case{"H4", -1}, Case{"C", -1}, Case{"C#", -1}, Case{"-", -1}, Case{"C44", -1}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sound::noteNumber(c.name), c.number);
    }
}

TEST(Sequencer, NotesSoundOnTheirStepsForTheirLengthAndTheLoopComesRound) {
    // 8000 samples a second at 120 beats of four steps: 1000 samples a step.
    constexpr int kRate = 8000;
    sound::Song song;
    song.bpm = 120.0f;
    // A sustain of 1 keeps the level at the gain of 0.5, which is why 0.45 is a fair floor for the
    // peaks below. The release of 0.005 s is 40 samples at this rate.
    song.tracks.push_back(
        {{.wave = sound::Wave::Sine, .gain = 0.5f, .decay = 10.0f, .sustain = 1.0f, .release = 0.005f},
         1,
         "A4 - . . | . . . ."});
    sound::Sequencer seq(song);
    // Eight signs count as steps; the bar line between them takes no time.
    EXPECT_EQ(seq.steps(), 8);
    std::vector<float> s(size_t(kRate) * 2, 0.0f);  // two passes
    seq.render(s.data(), int(s.size()), kRate);

    // The note starts on step 0 and is held through step 1, so it fills samples 0 to 2000. The
    // window stays clear of both ends, where the level is still rising or already falling.
    EXPECT_GT(peakOf(s, 100, 1700), 0.45f) << "the note and its hold";
    EXPECT_LT(peakOf(s, 1900, 8000), 1e-6f) << "let go before the third step, silent after";
    EXPECT_GT(peakOf(s, 8100, 9700), 0.45f) << "the second pass";
    // Each change of sign is half a cycle. The 1400 samples from 201 to 1600 last 0.175 s, in
    // which 440 Hz makes 77 cycles or 154 crossings; the tolerance of 10 Hz allows about three
    // crossings either way.
    int crossings = 0;
    for (size_t i = 201; i < 1601; ++i) crossings += (s[i - 1] < 0.0f) != (s[i] < 0.0f);
    EXPECT_NEAR(crossings / 2.0 / 0.175, 440.0, 10.0) << "A4";

    // From the top again, the same samples.
    std::vector<float> again(s.size(), 0.0f);
    // The sequencer has already played two passes, so restart() must bring back everything that
    // shapes a sample, not just the step. The comparison with a fresh sequencer is for equal
    // floats, with no tolerance.
    seq.restart();
    seq.render(again.data(), int(again.size()), kRate);
    std::vector<float> first(s.size(), 0.0f);
    sound::Sequencer fresh(song);
    fresh.render(first.data(), int(first.size()), kRate);
    EXPECT_EQ(again, first);
}

TEST(Sounds, EveryEffectIsShortStaysUnderFullScaleAndFadesOut) {
    eng::Log log;
    eng::Audio audio(log);
    sound::addEffects(audio);
    const std::vector<std::string> expected = {
        sound::jump,       sound::land, sound::coin,     sound::chest,  sound::hit,    sound::life,  sound::blockPickup,
        sound::blockFixed, sound::tap,  sound::purchase, sound::select, sound::runEnd, sound::revive};
    // The names are looked up one by one so that a missing or silent effect is reported under its
    // own name; the two ASSERTs guard the pointer and the call to back() further down.
    for (const std::string& name : expected) {
        SCOPED_TRACE(name);
        const eng::SoundBuffer* b = audio.sound(name);
        ASSERT_NE(b, nullptr);
        ASSERT_FALSE(b->samples.empty());
        EXPECT_LT(b->samples.size(), size_t(2 * eng::Audio::kRate));
        EXPECT_GT(peakOf(b->samples), 0.2f) << "heard";
        EXPECT_LE(peakOf(b->samples), 1.0f);
        // A buffer that stopped at a larger value would jump to silence, and such a jump is heard
        // as a click.
        EXPECT_LT(std::fabs(b->samples.back()), 0.01f) << "ends without a click";
    }
    // With each listed name found above, an equal count shows that addEffects registers nothing
    // else. A new effect has to be added to the list here too.
    EXPECT_EQ(audio.soundNames().size(), expected.size());
}

TEST(Sounds, BothPiecesPlayWithinFullScaleTheRunsBelowTheMenus) {
    eng::Log log;
    // Mixes ten seconds of one piece without opening a device, returning its RMS and handing its
    // peak back through the reference. Each call builds its own Audio, so nothing of the other
    // piece can be in the mix; the log is shared, so a complaint about either piece is seen at the
    // end.
    auto rms = [&log](const char* piece, float& peak) {
        eng::Audio audio(log);
        sound::addMusic(audio);
        audio.playMusic(piece);
        std::vector<float> s(size_t(eng::Audio::kRate) * 10);
        audio.mixWithoutDevice(s.data(), int(s.size()));
        peak = peakOf(s);
        return rmsOf(s);
    };
    float menuPeak = 0.0f, runPeak = 0.0f;
    const double menu = rms(sound::menuMusic, menuPeak), run = rms(sound::runMusic, runPeak);
    // The floor keeps the next comparison honest: a silent run piece would also be quieter than
    // the menu's.
    EXPECT_GT(run, 0.02);
    EXPECT_LT(run, menu);
    EXPECT_LT(menuPeak, 0.6f) << "headroom for the effects above it";
    EXPECT_LT(runPeak, 0.6f);
    EXPECT_TRUE(log.lines().empty()) << testing::PrintToString(log.lines());
}

// ---------------------------------------------------------------------------------------------
// Which moment makes which sound, in a run

class RunSounds : public testsupport::GameSceneTest {
protected:
    void SetUp() override { start(); }
    // Names of the sounds started since the last call, in order. Taking them empties the service's
    // list, so a bare started() in a test throws away what came before the step being tested.
    std::vector<std::string> started() { return namesIn(t.engine.audio().takeStarted()); }

    // As a member it is built before SetUp() starts the scene, so it is already in place when the
    // run begins and its music is asked for.
    sound::SoundDesign design{t.engine};
};

TEST_F(RunSounds, TheRunStartsItsLoopWithoutAThudOfTheBallSetDown) {
    // Thirty frames let the ball come to rest on the floor. That first contact must add no landing
    // sound to the list.
    t.frames(30);
    EXPECT_EQ(started(), (std::vector<std::string>{sound::runMusic}));
    EXPECT_EQ(t.engine.audio().music(), sound::runMusic);
}

TEST_F(RunSounds, PickupsAndHazardsSoundTheCoinsHigherTheMoreTheyAreWorth) {
    struct Case {
        const char* tag;
        bool trigger;
        const char* sound;
        double pitch;
    };
    // The pitch is a playback ratio: 2.0 is an octave up, while 1.3348 and 1.4983 equal 2^(5/12)
    // and 2^(7/12) to four places. All four coins share one sound and differ in this ratio alone;
    // the other pickups and hazards keep 1.0.
    const Case cases[] = {
        {tags::altın1dolar, true, sound::coin, 1.0},
        {tags::altın5dolar, true, sound::coin, 1.3348},
        {tags::altın10dolar, true, sound::coin, 1.4983},
        {tags::altın50dolar, true, sound::coin, 2.0},
        {tags::hak, true, sound::life, 1.0},
        {tags::renklibloktopla, true, sound::blockPickup, 1.0},
        {tags::altındolusandık3, false, sound::chest, 1.0},
        {tags::diken, false, sound::hit, 1.0},
    };
    // Drops the music that SetUp() started, which would otherwise be counted with the first case.
    started();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        touch(solid(c.tag, 0.0f, 200.0f, {0.4f, 0.4f}, c.trigger));
        const json s = t.engine.audio().takeStarted();
        // Exactly one sound for each touch; the ASSERT also protects the reads of s[0] after it.
        ASSERT_EQ(s.size(), 1u) << s.dump();
        EXPECT_EQ(s[0]["name"], c.sound);
        // The match is to a few units in the last place of a double, so 1.3348 merely widened from
        // a float would fail.
        EXPECT_DOUBLE_EQ(s[0]["pitch"].get<double>(), c.pitch);
    }
}

TEST_F(RunSounds, AJumpThudsOnLandingTheControlsDoNotTickAndTheRunsEndStopsTheMusic) {
    t.frames(30);  // resting on the floor
    started();
    t.click("Zıplaa");
    EXPECT_EQ(started(), (std::vector<std::string>{sound::jump})) << "no tick of the button under the jump";
    // Up onto the first ledge (taking its coin on the way) and settled there.
    std::vector<std::string> afterwards;
    for (int i = 0; i < 240; ++i) {
        t.frames(1);
        for (const std::string& n : started()) afterwards.push_back(n);
    }
    // The coin on the ledge is real but beside the point here, and whether it sounds before or
    // after the landing shouldn't matter.
    std::erase(afterwards, std::string(sound::coin));
    // front() on an empty vector is undefined, so a jump without any landing has to stop the test
    // here.
    ASSERT_FALSE(afterwards.empty());
    EXPECT_EQ(afterwards.front(), sound::land);
    EXPECT_EQ(std::count(afterwards.begin(), afterwards.end(), sound::land), long(afterwards.size()))
        << "nothing but landings";

    // Rolling from one block onto the next is touching ground again with no fall in between.
    for (int gap : {1, 11, 12, 40}) {
        SCOPED_TRACE(gap);
        // Lets the landing of the previous case fall well outside the 12-frame window, so the
        // first one emitted below is heard.
        t.frames(40);
        started();
        t.engine.cues().emit(cues::land);
        t.frames(gap);
        t.engine.cues().emit(cues::land);
        // Landings fewer than 12 frames apart make one thud: at a gap of 11 the second is
        // swallowed, at 12 both sound.
        EXPECT_EQ(started().size(), gap < 12 ? 1u : 2u);
    }

    t.click("Oyunudurdurvedeametbutonu");
    EXPECT_EQ(started(), (std::vector<std::string>{sound::tap})) << "the other buttons tick";
    // The second press resumes the run, and the started() after it discards that press's tick.
    t.click("Oyunudurdurvedeametbutonu");
    started();

    // With başlangıçhakkı at 0, Ölmeekranı() ends the run, so the end sound comes alone and no
    // music is left playing. ödül() then carries the run on, and its own sound has to start before
    // the loop does.
    ctl().başlangıçhakkı = 0;
    ctl().Ölmeekranı();
    EXPECT_EQ(started(), (std::vector<std::string>{sound::runEnd}));
    EXPECT_EQ(t.engine.audio().music(), "");
    ctl().ödül();
    EXPECT_EQ(started(), (std::vector<std::string>{sound::revive, sound::runMusic}));
}

TEST_F(RunSounds, ThePausePanelsSwitchSilencesTheRunAndIsKeptBesideThePreferences) {
    t.click("Oyunudurdurvedeametbutonu");
    ASSERT_TRUE(shown("Sesbutonu"));
    t.click("Sesbutonu");
    EXPECT_FALSE(t.engine.audio().enabled());
    EXPECT_EQ(t.scene().find("Sesbutonu")->getComponent<eng::Image>()->sprite->name, "sound-off");
    // The whole file is compared, so a fresh settings file holds this one key and nothing more.
    EXPECT_EQ(readJson(dir + "/" + sound::kSettingsFile), (json{{"sound", false}}));
    EXPECT_FALSE(t.prefs().toJson().contains("sound")) << "the progress keys stay the only keys";

    t.click("Oyunudurdurvedeametbutonu");
    t.frames(30);  // resting on the floor
    started();
    t.click("Zıplaa");
    t.frames(1);
    // Shows that the press did take effect; without it, an empty list of sounds could simply mean
    // that no jump happened.
    EXPECT_GT(body().velocity().y, 0.0f) << "the ball jumped";
    EXPECT_TRUE(started().empty());

    t.click("Oyunudurdurvedeametbutonu");
    t.click("Sesbutonu");
    EXPECT_TRUE(t.engine.audio().enabled());
    // The press that opened the panel was still silent, so it isn't listed. Sound comes back on
    // before the switch's own tick is played, which is why that tick is heard, after the loop.
    EXPECT_EQ(started(), (std::vector<std::string>{sound::runMusic, sound::tap})) << "the loop again, and a tick";
    EXPECT_EQ(readJson(dir + "/" + sound::kSettingsFile), (json{{"sound", true}}));
}

// ---------------------------------------------------------------------------------------------
// The settings file

TEST(SoundSetting, AMissingOrDamagedFileMeansSoundOn) {
    struct Case {
        const char* label;
        const char* bytes;  ///< nullptr: no file
        bool on;
        // Whether loading adds a line to the log; it adds exactly one for a damaged file and none
        // otherwise.
        bool logged;
    };
    const std::string big = "{\"sound\": false, \"pad\": \"" + std::string(70000, 'x') + "\"}";
    // Under the size bound, and a few gigabytes of memory and output once parsed and saved again.
    const std::string nested = "{\"sound\": false, \"a\": " + std::string(32748, '[') + std::string(32748, ']') + "}";
    // A well-formed object without the key is no fault: sound is on and nothing is logged. A value
    // that isn't a boolean counts as damage, so 0 doesn't mean off, and a key given twice is
    // refused even where both values agree.
    const Case cases[] = {
        {"missing", nullptr, true, false},
        {"off", R"({"sound": false})", false, false},
        {"on, with other keys", R"({"volume": 3, "sound": true})", true, false},
        {"empty", "", true, true},
        {"cut short", R"({"sound": fal)", true, true},
        {"not an object", "[false]", true, true},
        {"a number", R"({"sound": 0})", true, true},
        {"no key: sound on, without a word", R"({"volume": 3})", true, false},
        {"no key: never turned", R"({"vibration": false})", true, false},
        {"too large", big.c_str(), true, true},
        {"\"sound\" given twice", R"({"sound": false, "sound": false})", true, true},
        {"nested past the reader's depth", nested.c_str(), true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A new folder for each case, or the "missing" one could find a file left by an earlier
        // run.
        const std::string dir = freshDir("setting");
        if (c.bytes) writeFile(dir + "/" + sound::kSettingsFile, c.bytes);
        eng::Log log;
        log.setEcho(false);
        EXPECT_EQ(sound::loadSoundOn(dir, log), c.on);
        EXPECT_EQ(log.lines().size(), c.logged ? 1u : 0u) << testing::PrintToString(log.lines());
    }
}

TEST(SoundSetting, WritingReplacesTheFileWholeKeepsOtherKeysAndSaysWhenItCannot) {
    eng::Log log;
    log.setEcho(false);
    const std::string dir = freshDir("setting-write");
    writeFile(dir + "/" + sound::kSettingsFile, R"({"volume": 3, "sound": true})");
    EXPECT_TRUE(sound::saveSoundOn(dir, false, log));
    // The save reads the old file first and changes its one key, so volume survives.
    EXPECT_EQ(readJson(dir + "/" + sound::kSettingsFile), (json{{"volume", 3}, {"sound", false}}));
    // One entry in the folder, the settings file itself.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1) << "no temporary file left";
    EXPECT_FALSE(sound::loadSoundOn(dir, log));

    const std::string nested = freshDir("setting-new") + "/a/b";
    EXPECT_TRUE(sound::saveSoundOn(nested, false, log)) << "the folder is made";
    EXPECT_FALSE(sound::loadSoundOn(nested, log));
    // The same log served every call so far. It must be empty here, since the failure below is
    // expected to add the first line.
    EXPECT_TRUE(log.lines().empty()) << testing::PrintToString(log.lines());

    const std::string blocked = freshDir("setting-blocked");
    // A plain file stands where the data folder should be, so nothing can be created beneath it.
    writeFile(blocked + "/file", "in the way");
    EXPECT_FALSE(sound::saveSoundOn(blocked + "/file", false, log));
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].find("/file/settings.json"), std::string::npos) << log.lines()[0];
}

TEST(SoundSetting, NothingIsWrittenThatTheReaderWouldRefuse) {
    eng::Log log;
    log.setEcho(false);
    struct Case {
        const char* label;
        std::string bytes;
        // When the old contents can't be kept within the reader's limits, the other keys are given
        // up and the switch alone is written, rather than a file the next launch would call
        // damaged.
        json after;  // what the file holds once the switch is turned off
    };
    // Within 64 KiB as it is, past it once written with the file's indentation.
    std::string wide = "{\"sound\": true, \"list\": [";
    // Comes to 60026 bytes as written here: 25 before the list, 15000 times "[1]" with 14999
    // commas, and 2 to close. That is under 65536, but indentation puts line breaks and spaces
    // around every element.
    for (int i = 0; i < 15000; ++i) wide += std::string(i ? "," : "") + "[1]";
    wide += "]}";
    // The middle case marks the edge: 15 arrays inside the object make 16 levels, which are still
    // kept whole.
    const Case cases[] = {
        {"deeply nested", "{\"a\": " + std::string(32748, '[') + std::string(32748, ']') + "}", json{{"sound", false}}},
        {"nested as deep as it may be", "{\"a\": " + std::string(15, '[') + std::string(15, ']') + "}",
         json{{"a", json::parse(std::string(15, '[') + std::string(15, ']'))}, {"sound", false}}},
        {"wider once indented", wide, json{{"sound", false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string dir = freshDir("setting-bound"), path = dir + "/" + sound::kSettingsFile;
        writeFile(path, c.bytes);
        ASSERT_TRUE(sound::saveSoundOn(dir, false, log));
        EXPECT_LE(fs::file_size(path), 64u * 1024u);
        EXPECT_EQ(readJson(path), c.after);
        // A log of its own for reading back, because the save may have had something to say in the
        // other one.
        eng::Log again;
        again.setEcho(false);
        EXPECT_FALSE(sound::loadSoundOn(dir, again));
        EXPECT_TRUE(again.lines().empty()) << testing::PrintToString(again.lines());
        fs::remove_all(dir);
    }
}

TEST(SoundSetting, ALinkOrAPipeAtItsNameIsNeitherReadThroughNorReplaced) {
    // The target says off, so a loader that followed the link would return false; the true
    // expected below shows it did not.
    const std::string outside = freshDir("setting-outside") + "/theirs.json";
    writeFile(outside, R"({"sound": false})");
    struct Case {
        const char* label;
        std::function<void(const std::string&)> make;
    };
    const Case cases[] = {
        {"a link to a file", [&](const std::string& p) { fs::create_symlink(outside, p); }},
        {"a FIFO", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string dir = freshDir("setting-thing"), path = dir + "/" + sound::kSettingsFile;
        c.make(path);
        eng::Log log;
        log.setEcho(false);
        EXPECT_TRUE(sound::loadSoundOn(dir, log)) << "read as damaged: sound on";
        EXPECT_FALSE(sound::saveSoundOn(dir, false, log));
        // One line from the load and one from the save, in that order, which the two checks below
        // rely on.
        ASSERT_EQ(log.lines().size(), 2u) << testing::PrintToString(log.lines());
        EXPECT_NE(log.lines()[0].find("not a regular file"), std::string::npos) << log.lines()[0];
        EXPECT_NE(log.lines()[1].find("cannot rename"), std::string::npos) << log.lines()[1];
        // symlink_status looks at the link itself; status would follow it and report the regular
        // file it points to.
        EXPECT_FALSE(fs::is_regular_file(fs::symlink_status(path))) << "left where it was";
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1) << "nothing left beside it";
        fs::remove_all(dir);
    }
    EXPECT_EQ(readText(outside), R"({"sound": false})");
    fs::remove_all(fs::path(outside).parent_path());
}

/// The real file operations, noting the name of every file a save writes.
class NotingFiles : public eng::PrefFileOps {
public:
    bool makeDirs(const std::string& d) override { return real_->makeDirs(d); }
    // The name is noted before the write is tried, so refused attempts are listed too. The last
    // test of the settings file depends on this to see a taken name being skipped.
    bool writeFile(const std::string& p, const std::string& b) override {
        written.push_back(p);
        return real_->writeFile(p, b);
    }
    bool fsyncFile(const std::string& p) override { return real_->fsyncFile(p); }
    bool renameFile(const std::string& f, const std::string& t) override { return real_->renameFile(f, t); }
    bool fsyncDir(const std::string& d) override { return real_->fsyncDir(d); }
    bool removeFile(const std::string& p) override { return real_->removeFile(p); }
    bool linkFile(const std::string& e, const std::string& n) override { return real_->linkFile(e, n); }

    std::vector<std::string> written;

private:
    std::unique_ptr<eng::PrefFileOps> real_ = eng::makePosixFileOps();
};

TEST(SoundSetting, ATempFileACrashLeftNeitherBlocksTheSwitchNorIsRemoved) {
    eng::Log log;
    log.setEcho(false);
    const std::string dir = freshDir("setting-leftover"), path = dir + "/" + sound::kSettingsFile;
    NotingFiles files;
    // A first save, made just to learn which number this process has reached in its temporary
    // names.
    ASSERT_TRUE(sound::saveSoundOn(dir, true, log, &files));
    ASSERT_EQ(files.written.size(), 1u);
    const std::string prefix = path + "." + std::to_string(::getpid()) + ".";
    ASSERT_EQ(files.written[0].rfind(prefix, 0), 0u) << files.written[0];
    // The rest of the name is a number and ".tmp"; stoul stops at the dot, so "7.tmp" gives 7.
    const unsigned n = unsigned(std::stoul(files.written[0].substr(prefix.size())));
    auto nth = [&prefix](unsigned k) { return prefix + std::to_string(k) + ".tmp"; };

    // Left at the name older versions always used, and at the one this process tries next.
    const std::vector<std::string> leftovers = {path + ".tmp", nth(n + 1)};
    for (const std::string& l : leftovers) writeFile(l, "left by a crash");
    files.written.clear();
    EXPECT_TRUE(sound::saveSoundOn(dir, false, log, &files));
    EXPECT_FALSE(sound::loadSoundOn(dir, log));
    EXPECT_TRUE(log.lines().empty()) << testing::PrintToString(log.lines());
    EXPECT_EQ(files.written, (std::vector<std::string>{nth(n + 1), nth(n + 2)})) << "the taken name is skipped";
    // A name already in use must be passed over, not opened and overwritten, so the old bytes are
    // still there.
    for (const std::string& l : leftovers) EXPECT_EQ(readText(l), "left by a crash") << l;
    // The settings file and the two leftovers make three.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 3) << "its own temp file is gone";
}

// ---------------------------------------------------------------------------------------------
// The real program

class SoundEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        // The program is given this address to probe, so the run depends on no outside network.
        testsupport::Reply ok;
        ok.body = "ok";
        server.route("/", ok);
    }
    void TearDown() override { server.release(); }

    /// The program headless on the menu with the script; the state it wrote under each name.
    testsupport::RunResult play(const std::string& script) {
        writeFile(dir + "/script.txt", script);
        return runGame({"--headless", "--data-dir", dir, "--script", dir + "/script.txt", "--probe-url",
                        server.url("/"), "--frames", "2000"});
    }
    std::string state(const std::string& name) const { return "state " + dir + "/" + name + ".json\n"; }
    json read(const std::string& name) const { return readJson(dir + "/" + name + ".json"); }
    static std::string spriteOf(const json& state, const std::string& object) {
        for (const auto& o : state["objects"])
            if (o["name"] == object) return o.value("sprite", "");
        return "<none>";
    }

    testsupport::LocalHttpServer server;
    // One folder for the whole test, so a second play() starts from the files the first one left,
    // as a second launch would.
    std::string dir = freshDir("e2e-sound");
};

TEST_F(SoundEndToEnd, TheMenusSwitchOutlivesTheLaunchAndTheStoreKeepsTheMenusTune) {
    ASSERT_EQ(play("wait 3\n" + state("first") + "click Sesbutonu\nwait 2\n" + state("off") + "quit\n").status, 0);
    EXPECT_EQ(namesIn(read("first")["sounds"]), (std::vector<std::string>{sound::menuMusic}));
    EXPECT_EQ(spriteOf(read("first"), "Sesbutonu"), "sound-on");
    // The menu's tune is missing from this second dump because each dump lists the sounds started
    // since the one before.
    EXPECT_EQ(namesIn(read("off")["sounds"]), (std::vector<std::string>{sound::tap}))
        << "the press, before it went off";
    EXPECT_EQ(spriteOf(read("off"), "Sesbutonu"), "sound-off");
    EXPECT_EQ(readJson(dir + "/settings.json"), (json{{"sound", false}}));
    const json prefs = read("off")["prefs"];
    for (const auto& [key, value] : prefs.items())
        EXPECT_NE(std::find(keys::all.begin(), keys::all.end(), key), keys::all.end()) << key;

    // The next launch starts silent, and the switch brings the tune back.
    ASSERT_EQ(play("wait 3\n" + state("second") + "click Sesbutonu\nwait 2\n" + state("on") +
                   "click Marketbutonu\nwait 5\n" + state("store") + "quit\n")
                  .status,
              0);
    EXPECT_TRUE(read("second")["sounds"].empty()) << read("second")["sounds"].dump();
    EXPECT_EQ(spriteOf(read("second"), "Sesbutonu"), "sound-off");
    EXPECT_EQ(namesIn(read("on")["sounds"]), (std::vector<std::string>{sound::menuMusic, sound::tap}));
    EXPECT_EQ(read("store")["scene"], scenes::market.ad);
    // A tune started afresh for the store would be listed beside the tick, so its absence shows
    // the menu's one was left running.
    EXPECT_EQ(namesIn(read("store")["sounds"]), (std::vector<std::string>{sound::tap})) << "the tune goes on";

    // A damaged file is sound on.
    writeFile(dir + "/settings.json", "{\"sound\":");
    ASSERT_EQ(play("wait 3\n" + state("damaged") + "quit\n").status, 0);
    EXPECT_EQ(namesIn(read("damaged")["sounds"]), (std::vector<std::string>{sound::menuMusic}));
    EXPECT_NE(read("damaged")["log"].dump().find("is damaged; sound is on"), std::string::npos);
}

TEST_F(SoundEndToEnd, AWindowedRunPlaysTheMenusTuneThroughItsDeviceOrGoesOnSilentWithoutOne) {
    // SDL's dummy video driver stands in for a display; the disk audio driver plays into a file in
    // real time, as floats, and a driver that does not exist is a machine without sound.
    const std::string recorded = dir + "/played.f32";
    // These hold for both launches; the audio driver is set inside the loop because it differs
    // between them.
    testsupport::ScopedEnv video("SDL_VIDEODRIVER", "dummy"), file("SDL_DISKAUDIOFILE", recorded),
        leaks("ASAN_OPTIONS", "detect_leaks=0");  // the video and audio drivers keep theirs to the end
    struct Case {
        const char* driver;
        bool plays;
    };
    for (const Case& c : {Case{"disk", true}, Case{"no-such-driver", false}}) {
        SCOPED_TRACE(c.driver);
        testsupport::ScopedEnv audio("SDL_AUDIODRIVER", c.driver);
        // The disk driver records in real time, so the sleep gives it something to write that a
        // few quick frames might not.
        writeFile(dir + "/script.txt", "wait 5\nsleep 400\nwait 5\n" + state("window") + "quit\n");
        const auto run = runGame({"--data-dir", dir, "--script", dir + "/script.txt", "--probe-url", server.url("/")});
        ASSERT_EQ(run.status, 0) << run.err;
        const json log = read("window")["log"];
        const auto sound = std::count_if(log.begin(), log.end(), [](const json& l) {
            return l.get<std::string>().find("Sound") != std::string::npos;
        });
        // Without a device the program still ends with status 0 and says so in one line. There is
        // no recording to judge, and the file on disk would be the one from the first case.
        if (!c.plays) {
            EXPECT_EQ(sound, 1) << log.dump();
            EXPECT_NE(log.dump().find("the game runs silent"), std::string::npos) << log.dump();
            continue;
        }
        EXPECT_EQ(sound, 0) << log.dump();
        std::ifstream f(recorded, std::ios::binary);
        std::vector<float> played;
        // Reads raw floats in the machine's own byte order; a last float cut short makes the read
        // fail and ends the loop.
        for (float v; f.read(reinterpret_cast<char*>(&v), sizeof v);) played.push_back(v);
        ASSERT_GT(played.size(), size_t(eng::Audio::kRate / 10)) << "a tenth of a second at least";
        // Needed beside the peak below, which would let a NaN pass.
        EXPECT_TRUE(std::all_of(played.begin(), played.end(), [](float v) { return std::isfinite(v); }));
        EXPECT_LE(peakOf(played), 1.0f);
        EXPECT_GT(rmsOf(played), 0.01) << "the tune, not silence";
    }
}

}  // namespace
