// The two pieces: a cheerful tune for the menu and a driving loop for the run, each eight bars of
// sixteenths that repeat. The run's loop sits lower under the effects than the menu's tune.

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "sound/sequencer.h"
#include "sound/sounds.h"

namespace sound {

namespace {

// Writes two songs as text and hands each to the audio engine inside a Sequencer. The song
// builders spell out instruments, note lines and drum patterns, with small string helpers for the
// parts that recur, and addMusic passes on the results. The text is parsed in the Sequencer's
// constructor, so the songs themselves can be temporaries. Every track should come to 128 steps (8
// bars of 16), because the loop is as long as its longest track and a shorter one is padded with
// silence.
std::string repeat(const std::string& bar, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += bar;
    return out;
}

/// Eight sixteenths a chord (half a bar): the chord's notes up and back, "low mid high mid".
std::string arpeggio(const std::vector<std::string>& chords) {
    std::string out;
    for (const std::string& chord : chords) {
        std::istringstream in(chord);
        std::vector<std::string> notes;
        for (std::string n; in >> n;) notes.push_back(n);
        // The index runs 0 1 2 1 0 1 2 1, so "C5 E5 G5" becomes "C5 E5 G5 E5 C5 E5 G5 E5 ". A
        // chord needs at least three notes, or this reads past the vector. The trailing space
        // keeps the next chord's first note a separate token.
        for (int i = 0; i < 8; ++i) out += notes[size_t(i % 4 == 3 ? 1 : i % 4)] + " ";
    }
    return out;
}

// C, A minor, F, G: twice, the second time with F and G sharing the seventh bar.
Song menuTune() {
    Song s;
    // At the default four steps a beat, a step is 60 / (116 * 4) = 0.129 s and the loop about 16.6
    // s.
    s.bpm = 116.0f;
    // Fields must follow Instrument's declaration order, and those left out keep its defaults.
    // Vibrato waits 0.18 s and a two-step note is let go at 0.23 s, so it shows mostly on held
    // notes.
    const Instrument lead{.wave = Wave::Square,
                          .gain = 0.24f,
                          .duty = 0.25f,
                          .attack = 0.004f,
                          .decay = 0.2f,
                          .sustain = 0.45f,
                          .release = 0.05f,
                          .vibrato = 0.15f,
                          .cutoff = 4500.0f};
    const Instrument bass{.wave = Wave::Triangle,
                          .gain = 0.28f,
                          .attack = 0.003f,
                          .decay = 0.15f,
                          .sustain = 0.6f,
                          .release = 0.03f,
                          .cutoff = 2000.0f};
    const Instrument sparkle{.wave = Wave::Square,
                             .gain = 0.07f,
                             .duty = 0.125f,
                             .attack = 0.002f,
                             .decay = 0.06f,
                             .sustain = 0.2f,
                             .release = 0.02f,
                             .cutoff = 3500.0f};
    // 64 tokens of two steps each. "C6 -" is one note of four steps, let go after 0.9 of them,
    // about 0.47 s.
    s.tracks.push_back(
        {lead, 2,
         "E5 . E5 G5 C6 - G5 . | A5 . G5 E5 C5 - E5 . | F5 . A5 C6 A5 - F5 A5 | G5 - - . B5 - D6 . |"
         "E6 . D6 C6 G5 - E5 G5 | A5 . C6 A5 E5 - C5 E5 | F5 A5 C6 A5 D6 - B5 G5 | C6 - - . G5 . E5 D5"});
    s.tracks.push_back({bass, 2,
                        "C3 . G3 . C3 . G3 . | A2 . E3 . A2 . E3 . | F2 . C3 . F2 . C3 . | G2 . D3 . G2 . B2 . |"
                        "C3 . G3 . C3 . G3 . | A2 . E3 . A2 . E3 . | F2 . C3 . G2 . D3 . | C3 . G2 . C3 - - ."});
    // Sixteen chords of eight one-step tokens fill the 128 steps.
    s.tracks.push_back(
        {sparkle, 1,
         arpeggio({"C5 E5 G5", "C5 E5 G5", "A4 C5 E5", "A4 C5 E5", "F4 A4 C5", "F4 A4 C5", "G4 B4 D5", "G4 B4 D5",
                   "C5 E5 G5", "C5 E5 G5", "A4 C5 E5", "A4 C5 E5", "F4 A4 C5", "G4 B4 D5", "C5 E5 G5", "C5 E5 G5"})});
    // Each character is a step, so a space or bar mark here would delay every later hit.
    s.drums.push_back(
        {Drum::Kick, 0.3f,
         repeat("x.......x.......", 3) + "x.......x...x..." + repeat("x.......x.......", 3) + "x.......x...x.x."});
    s.drums.push_back({Drum::Snare, 0.16f, repeat("....x.......x...", 8)});
    s.drums.push_back({Drum::Hat, 0.1f, repeat("..x...x...x...x.", 8)});
    return s;
}

// A minor, F, C, G under four-on-the-floor, the bass pumping octaves.
Song runLoop() {
    Song s;
    // A step is 0.107 s here, and the loop about 13.7 s.
    s.bpm = 140.0f;
    const Instrument lead{.wave = Wave::Square,
                          .gain = 0.17f,
                          .duty = 0.5f,
                          .attack = 0.003f,
                          .decay = 0.15f,
                          .sustain = 0.5f,
                          .release = 0.04f,
                          .vibrato = 0.12f,
                          .cutoff = 4000.0f};
    const Instrument bass{.wave = Wave::Square,
                          .gain = 0.2f,
                          .duty = 0.3f,
                          .attack = 0.002f,
                          .decay = 0.08f,
                          .sustain = 0.35f,
                          .release = 0.02f,
                          .cutoff = 1500.0f};
    const Instrument drive{.wave = Wave::Saw,
                           .gain = 0.05f,
                           .attack = 0.002f,
                           .decay = 0.05f,
                           .sustain = 0.15f,
                           .release = 0.02f,
                           .cutoff = 3000.0f};
    s.tracks.push_back({lead, 2,
                        "A4 . E5 . A5 . G5 E5 | F5 . E5 . C5 . A4 . | G4 . C5 . E5 . G5 E5 | D5 . B4 . G4 . B4 D5 |"
                        "A5 . E5 . A5 . B5 C6 | A5 . F5 . C5 . F5 A5 | G5 . E5 . C5 . E5 G5 | B5 - - . G5 . E5 ."});
    s.tracks.push_back({bass, 2,
                        repeat("A2 A3 A2 A3 A2 A3 A2 A3 | F2 F3 F2 F3 F2 F3 F2 F3 | C3 C4 C3 C4 C3 C4 C3 C4 |"
                               "G2 G3 G2 G3 G2 G3 G2 G3 |",
                               2)});
    s.tracks.push_back(
        {drive, 1,
         arpeggio({"A4 C5 E5", "A4 C5 E5", "F4 A4 C5", "F4 A4 C5", "C5 E5 G5", "C5 E5 G5", "G4 B4 D5", "G4 B4 D5",
                   "A4 C5 E5", "A4 C5 E5", "F4 A4 C5", "F4 A4 C5", "C5 E5 G5", "C5 E5 G5", "G4 B4 D5", "G4 B4 D5"})});
    s.drums.push_back({Drum::Kick, 0.42f, repeat("x...x...x...x...", 8)});
    // Two extra hits on the last steps lead back into the loop's start.
    s.drums.push_back({Drum::Snare, 0.26f, repeat("....x.......x...", 7) + "....x.......x.xx"});
    // The accents fall halfway between the kicks, at full strength against 0.7 for "x".
    s.drums.push_back({Drum::Hat, 0.13f, repeat("x.X.x.X.x.X.x.X.", 8)});
    return s;
}

}  // namespace

// SoundDesign calls this only when the effects are not registered yet, so a second SoundDesign on
// the same Audio adds nothing twice.
void addMusic(eng::Audio& audio) {
    audio.addMusic(menuMusic, std::make_unique<Sequencer>(menuTune()), 0.4f);
    audio.addMusic(runMusic, std::make_unique<Sequencer>(runLoop()), 0.28f);
}

}  // namespace sound
