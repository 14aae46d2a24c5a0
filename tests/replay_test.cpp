// Replays: the file's bytes and what a reader makes of bad ones, a run recorded through the
// engine's input and played back to the same final hash in an engine of its own, the content
// version, the kept files, the pinned sine and cosine, and the seed of a launch.

#include <box2d/box2d.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "ads/reklam.h"
#include "demo/player.h"
#include "platform/core/pinned_math.h"
#include "platform/storage/prefs.h"
#include "platform/world/engine.h"
#include "replay/content.h"
#include "replay/format.h"
#include "replay/playback.h"
#include "replay/replays.h"
#include "run/state_hash.h"
#include "stages/stages.h"
#include "support/run_binary.h"
#include "support/silent_probe.h"
#include "support/test_engine.h"

namespace fs = std::filesystem;

namespace {

replay::Replay sample() {
    replay::Replay r;
    r.contentVersion = replay::kContentVersion;
    r.random = {7, 0x1234567890abcdefull, 0x55};
    r.startCoins = 420;
    r.startBest = 31.5f;
    r.skin = 3;
    r.frames = 600;
    using K = replay::Event::Kind;
    r.events = {{0, K::Down, 1, 800, 7000, 0, false},
                {3, K::Move, 1, 812, 6990, 0, false},
                {3, K::Up, 1, 812, 6990, 0, false},
                {10, K::Down, 9, 0, 0, 0, false},
                {10, K::Key, 0, 0, 0, 3, true},
                {11, K::Key, 0, 0, 0, 3, false},
                {200, K::ReleaseAll, 0, 0, 0, 0, false},
                {200, K::Up, 9, 0, 0, 0, false},
                {250, K::Background, 0, 0, 0, 0, false},
                {599, K::Revive, 0, 0, 0, 0, false},
                {599, K::Down, 0, -80000, 80000, 0, false}};
    r.finalHash = 0xfeedfacecafebeefull;
    r.height = 54.25f;
    r.highest = 61.0f;
    r.coins = 310;
    return r;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

/// A climb by the demo player in an engine of the program's making, recorded by the replays as a
/// run in the window would be: frames of 1/60 s, the player's fingers on the buttons before each.
struct RecordedClimb {
    explicit RecordedClimb(const std::string& dir, int frames, uint64_t seed) : t(dir, seed) {
        t.engine.setHeadless(true);
        stages::registerAll(t.engine);
        replays = std::make_unique<replay::Replays>(t.engine);
        replays->storeOpened();
        t.engine.openScene("anamenü");
        for (int i = 0; i < frames; ++i) {
            replays->beforeFrame();
            demo.tick(t.engine);
            t.engine.frame(1.0f / 60.0f);
        }
    }
    ~RecordedClimb() { replays.reset(); }
    testsupport::SilentProbe probe;
    testsupport::TestEngine t;
    demo::Player demo;
    std::unique_ptr<replay::Replays> replays;
};

}  // namespace

TEST(ReplayFormat, WritesAndReadsBackEveryField) {
    const replay::Replay r = sample();
    replay::Replay back;
    std::string why;
    ASSERT_TRUE(replay::decode(replay::encode(r), back, &why)) << why;
    EXPECT_EQ(back, r);
    replay::Replay daily = r;
    daily.daily = true;
    daily.dailyDate = 20250114;
    daily.ending = replay::Ending::Left;
    ASSERT_TRUE(replay::decode(replay::encode(daily), back, &why)) << why;
    EXPECT_EQ(back, daily);
    replay::Replay leaving = daily;
    leaving.lastFrameLeaving = true;
    ASSERT_TRUE(replay::decode(replay::encode(leaving), back, &why)) << why;
    EXPECT_EQ(back, leaving);
    // The flags after the version and the content version: an unknown one is refused in its line.
    const std::string good = replay::encode(r);
    const size_t flags = 5 + 1;
    ASSERT_LT(replay::kContentVersion, 128u) << "the content version takes one byte";
    ASSERT_EQ(uint8_t(good[flags]), 0);
    std::string unknown = good;
    unknown[flags] = 4;
    const uint32_t crc = uint32_t(crc32(0L, reinterpret_cast<const Bytef*>(unknown.data()), uInt(unknown.size() - 4)));
    for (int k = 0; k < 4; ++k) unknown[unknown.size() - 4 + size_t(k)] = char(crc >> (8 * k));
    EXPECT_FALSE(replay::decode(unknown, back, &why));
    EXPECT_NE(why.find("unknown flags"), std::string::npos) << why;
}

TEST(ReplayFormat, BadBytesGiveOneLineEach) {
    const std::string good = replay::encode(sample());
    std::string forged = good;
    forged[12] ^= 0x40;  // a byte inside, its check not mended
    std::string future = good;
    future[4] = 9;
    std::string older = good;
    older[4] = 1;
    struct Case {
        const char* what;
        std::string bytes;
        const char* says;
    } cases[] = {
        {"empty", "", "not a replay"},
        {"another file", "PNG\x89 whatever", "not a replay"},
        {"a later format", future, "format 9; this game reads format 2"},
        {"the first format", older, "format 1; this game reads format 2"},
        {"cut short", good.substr(0, good.size() - 9), "damaged"},
        {"a byte changed", forged, "check does not match"},
        {"over 1 MiB", std::string(replay::kMaxFileBytes + 1, 'T'), "larger than 1 MiB"},
    };
    for (const Case& c : cases) {
        replay::Replay out;
        std::string why;
        EXPECT_FALSE(replay::decode(c.bytes, out, &why)) << c.what;
        EXPECT_NE(why.find(c.says), std::string::npos) << c.what << ": " << why;
        EXPECT_EQ(why.find('\n'), std::string::npos) << c.what;
    }
}

TEST(ReplayFormat, AMinuteOfQuickTapsTakesLittleAndEveryCutOfItIsRefused) {
    // A player tapping left and right eighteen times a second with one finger and jumping with
    // another, now and then a press somewhere new and a key: at most 2 KB for the minute.
    using K = replay::Event::Kind;
    replay::Replay r = sample();
    r.frames = 3600;
    r.events.clear();
    eng::Random random(5);
    const int32_t left = 1000, right = 3368, jumpX = 3900, y = 7000;
    for (uint32_t f = 0; f + 4 < r.frames; f += 3 + uint32_t(random.range(0, 3))) {
        const int32_t x = (f / 3) % 2 ? left : right;
        r.events.push_back({f, K::Down, 1, x, y, 0, false});
        r.events.push_back({f + 1, K::Up, 1, x, y, 0, false});
        if (f % 97 == 0) {
            r.events.push_back({f + 1, K::Down, 2, jumpX + random.range(-40, 41), y - random.range(0, 41), 0, false});
            r.events.push_back({f + 3, K::Up, 2, r.events.back().x, r.events.back().y, 0, false});
        }
        if (f % 301 == 0) r.events.push_back({f + 2, K::Key, 0, 0, 0, uint8_t(f % 5), f % 2 == 0});
    }
    std::stable_sort(r.events.begin(), r.events.end(),
                     [](const replay::Event& a, const replay::Event& b) { return a.frame < b.frame; });
    const std::string bytes = replay::encode(r);
    std::printf("[ replay ] %zu events in a minute: %zu bytes\n", r.events.size(), bytes.size());
    EXPECT_LE(bytes.size(), 2048u);
    replay::Replay back;
    std::string why;
    ASSERT_TRUE(replay::decode(bytes, back, &why)) << why;
    EXPECT_EQ(back, r);
    // Every file cut short is refused; every one with a byte changed (its check mended the way a
    // forger would) is refused or read as a replay that is written back to the same bytes.
    for (size_t n = 0; n < bytes.size(); ++n) EXPECT_FALSE(replay::decode(bytes.substr(0, n), back, nullptr)) << n;
    int read = 0;
    for (size_t i = 5; i + 4 < bytes.size(); ++i) {
        std::string forged = bytes;
        forged[i] = char(forged[i] ^ (1 << (i % 8)));
        const uint32_t crc =
            uint32_t(crc32(0L, reinterpret_cast<const Bytef*>(forged.data()), uInt(forged.size() - 4)));
        for (int k = 0; k < 4; ++k) forged[forged.size() - 4 + size_t(k)] = char(crc >> (8 * k));
        replay::Replay out;
        if (replay::decode(forged, out, nullptr)) {
            ++read;
            EXPECT_EQ(replay::encode(out), forged) << "one replay, one way of writing it (byte " << i << ")";
        }
    }
    std::printf("[ replay ] forged bytes read as some replay: %d of %zu\n", read, bytes.size() - 9);
}

TEST(ReplayFormat, Base64UrlRoundTripsAndRefusesOtherText) {
    for (const std::string& bytes :
         {std::string(), std::string("a"), std::string("ab"), std::string("abc"), std::string("\xff\x00\x10\xfe", 4)}) {
        std::string back;
        ASSERT_TRUE(replay::fromBase64Url(replay::toBase64Url(bytes), back));
        EXPECT_EQ(back, bytes);
    }
    std::string out;
    EXPECT_FALSE(replay::fromBase64Url("ab+c", out)) << "'+' is base64's, not base64url's";
    EXPECT_FALSE(replay::fromBase64Url("abcde", out)) << "no encoding is 5 characters long";
    EXPECT_FALSE(replay::fromBase64Url("ab=", out));
}

TEST(ReplayPlayback, ADemoClimbRecordedPlaysBackToItsHash) {
    const std::string dir = testsupport::freshDir("replay-record");
    { RecordedClimb climb(dir, 5000, 11); }
    replay::Replay r;
    std::string why;
    ASSERT_TRUE(replay::readReplayFile(dir + "/" + replay::kLastFile, r, &why)) << why;
    EXPECT_GT(r.frames, 4000u);
    EXPECT_GT(r.events.size(), 50u) << "the demo player's presses are in it";
    EXPECT_GT(r.highest, 20.0f);
    replay::Playback p(r);
    const replay::Outcome o = p.playToEnd();
    EXPECT_EQ(o.frames, r.frames);
    EXPECT_EQ(o.hash, r.finalHash) << "the same run, to the bit";
    EXPECT_EQ(o.highest, r.highest);
    EXPECT_EQ(o.coins, r.coins);

    // One event moved by a frame is another run.
    replay::Replay moved = r;
    for (replay::Event& e : moved.events)
        if (e.kind == replay::Event::Kind::Down && e.frame > 100) {
            ++e.frame;
            break;
        }
    replay::Playback other(moved);
    EXPECT_NE(other.playToEnd().hash, r.finalHash);
    fs::remove_all(dir);
}

TEST(ReplayStore, KeepsTheBestBesideTheLastAndNothingWhenAnotherCopyHoldsTheLock) {
    const std::string dir = testsupport::freshDir("replay-store");
    { RecordedClimb first(dir, 1500, 3); }
    replay::Replay best, last;
    ASSERT_TRUE(replay::readReplayFile(dir + "/" + replay::kBestFile, best, nullptr));
    ASSERT_TRUE(replay::readReplayFile(dir + "/" + replay::kLastFile, last, nullptr));
    EXPECT_EQ(best, last);
    {
        // Another copy of the game holds the folder: this one records, but writes nothing there.
        eng::Log log;
        log.setEcho(false);
        eng::PrefStore holder(dir, log);
        RecordedClimb second(dir, 300, 4);
        EXPECT_TRUE(second.replays->last().has_value());
    }
    replay::Replay still;
    ASSERT_TRUE(replay::readReplayFile(dir + "/" + replay::kLastFile, still, nullptr));
    EXPECT_EQ(still, last);
    // Nothing half-written is left beside them.
    for (const auto& entry : fs::directory_iterator(dir))
        EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();
    fs::remove_all(dir);
}

TEST(ReplayStore, RefusesAnotherContentVersionInOneLine) {
    const std::string dir = testsupport::freshDir("replay-version");
    replay::Replay r = sample();
    r.contentVersion = replay::kContentVersion + 1;
    { std::ofstream(dir + "/old.tkr", std::ios::binary) << replay::encode(r); }
    replay::Replay out;
    std::string why;
    EXPECT_FALSE(replay::readReplayFile(dir + "/old.tkr", out, &why));
    EXPECT_NE(why.find("content version " + std::to_string(replay::kContentVersion + 1)), std::string::npos) << why;
    fs::remove_all(dir);
}

TEST(ReplayProgram, HeadlessCheckPrintsOneLineAndSaysWhetherTheHashMatches) {
    const std::string dir = testsupport::freshDir("replay-program");
    { RecordedClimb climb(dir, 900, 5); }
    const std::string file = dir + "/" + replay::kLastFile;
    auto ok = testsupport::runGame({"--headless", "--replay", file});
    EXPECT_EQ(ok.status, 0) << ok.err;
    EXPECT_NE(ok.out.find("matches the file's"), std::string::npos) << ok.out;
    EXPECT_EQ(std::count(ok.out.begin(), ok.out.end(), '\n'), 1) << ok.out;

    replay::Replay r;
    ASSERT_TRUE(replay::readReplayFile(file, r, nullptr));
    r.finalHash ^= 1;
    std::ofstream(dir + "/wrong.tkr", std::ios::binary) << replay::encode(r);
    auto wrong = testsupport::runGame({"--headless", "--replay", dir + "/wrong.tkr"});
    EXPECT_EQ(wrong.status, 1);
    EXPECT_NE(wrong.out.find("DIFFERS"), std::string::npos) << wrong.out;

    std::ofstream(dir + "/torn.tkr", std::ios::binary) << readFile(file).substr(0, 40);
    auto torn = testsupport::runGame({"--headless", "--replay", dir + "/torn.tkr"});
    EXPECT_EQ(torn.status, 2);
    EXPECT_NE(torn.err.find("damaged"), std::string::npos) << torn.err;
    fs::remove_all(dir);
}

TEST(PinnedMath, BoxTwoDTurnsBodiesWithTheProgramsSineAndCosine) {
    // Box2D's shared library computes a body's rotation inside SetTransform: with the program's
    // definitions bound first, it gets exactly their bits, and for some angles they are not the C
    // library's.
    using Fn = float (*)(float);
    auto libcSin = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "sinf"));
    ASSERT_NE(libcSin, nullptr);
    b2World world(b2Vec2(0.0f, 0.0f));
    b2BodyDef def;
    def.type = b2_dynamicBody;
    b2Body* body = world.CreateBody(&def);
    int differs = 0;
    uint32_t bits = 0x3c000000u;  // from about 0.0078 up, every 4099th float
    for (int i = 0; i < 200000; ++i, bits += 4099u) {
        float a;
        std::memcpy(&a, &bits, 4);
        if (!(std::fabs(a) < 1.0e6f)) break;
        body->SetTransform(b2Vec2(0.0f, 0.0f), a);
        const b2Rot q = body->GetTransform().q;
        ASSERT_EQ(q.s, eng::pinnedSin(a)) << a;
        ASSERT_EQ(q.c, eng::pinnedCos(a)) << a;
        if (libcSin(a) != eng::pinnedSin(a)) ++differs;
        // Within a float's rounding of the true value.
        ASSERT_NEAR(double(eng::pinnedSin(a)), std::sin(double(a)),
                    1.2e-7 * std::max(1.0, std::fabs(std::sin(double(a)))));
    }
    std::printf("[ pinned ] angles whose sine the C library gives otherwise: %d\n", differs);
}

TEST(PinnedMath, TheSameBitsAsRecorded) {
    // A fingerprint of the pinned functions over a sweep of angles: the browser's test computes the
    // same sweep in the page and must get this number too.
    uint64_t h = 1469598103934665603ull;
    for (int i = -20000; i <= 20000; ++i) {
        const float a = float(i) * 0.01234567f;
        float v[2] = {eng::pinnedSin(a), eng::pinnedCos(a)};
        const auto* b = reinterpret_cast<const unsigned char*>(v);
        for (int k = 0; k < 8; ++k) h = (h ^ b[k]) * 1099511628211ull;
    }
    EXPECT_EQ(h, 0xe42e9522c2ba272aull) << std::hex << h;
}

TEST(LaunchSeed, EachLaunchClimbsANewTowerUnlessASeedIsGiven) {
    const std::string script = testsupport::freshDir("replay-seed") + "/s.txt";
    std::ofstream(script) << "state -\nquit\n";
    auto seedOf = [&](std::vector<std::string> extra) {
        std::vector<std::string> args = {"--headless", "--data-dir", fs::path(script).parent_path().string() + "/d",
                                         "--script", script};
        args.insert(args.end(), extra.begin(), extra.end());
        auto r = testsupport::runGame(args);
        EXPECT_EQ(r.status, 0) << r.err;
        return nlohmann::json::parse(r.out)["seed"].get<uint64_t>();
    };
    const uint64_t a = seedOf({}), b = seedOf({});
    EXPECT_NE(a, b);
    EXPECT_LT(a, uint64_t(1) << 53);
    EXPECT_EQ(seedOf({"--seed", "41"}), 41u);
    fs::remove_all(fs::path(script).parent_path());
}

TEST(DailyClimb, TheSameColumnForADateAndAnotherTheNextDay) {
    EXPECT_EQ(replay::dailySeed(20250114), replay::dailySeed(20250114));
    EXPECT_NE(replay::dailySeed(20250114), replay::dailySeed(20250115));
    const uint32_t today = replay::todayUtc();
    EXPECT_GE(today, 20240101u);
    EXPECT_LE(today % 100, 31u);
}

namespace {

/// A run of the game scene recorded by the replays with the demo player at the buttons, frame by
/// frame, the ghost's state read after each.
struct GhostedRun {
    GhostedRun(const std::string& dir, uint64_t seed) : t(dir, seed) {
        stages::registerAll(t.engine);
        replays = std::make_unique<replay::Replays>(t.engine);
        replays->storeOpened();
        t.engine.openScene("oyunsahnesi");
    }
    void frame() {
        replays->beforeFrame();
        demo.tick(t.engine);
        t.engine.frame(1.0f / 60.0f);
    }
    testsupport::SilentProbe probe;
    testsupport::TestEngine t;
    demo::Player demo;
    std::unique_ptr<replay::Replays> replays;
};

}  // namespace

TEST(ReplayGhost, IsTheBestRunsBallAtTheSameFrameAndItsSwitchIsKept) {
    const std::string dir = testsupport::freshDir("replay-ghost");
    { RecordedClimb first(dir, 1500, 3); }
    replay::Replay best;
    ASSERT_TRUE(replay::readReplayFile(dir + "/" + replay::kBestFile, best, nullptr));
    ASSERT_GT(best.frames, 600u);

    // The best run played on its own, a frame at a time beside the new run.
    replay::Playback alone(best, best.ending == replay::Ending::Left ? best.frames - 1 : best.frames);
    {
        GhostedRun run(dir, 8);
        nlohmann::json g = run.replays->ghostState();
        EXPECT_TRUE(g["on"].get<bool>());
        EXPECT_TRUE(g["running"].get<bool>());
        eng::Vec3 at;
        int compared = 0, moved = 0;
        float lastY = 0.0f;
        for (int f = 1; f <= 600; ++f) {
            run.frame();
            ASSERT_TRUE(alone.step());
            ASSERT_TRUE(alone.ball(at));
            g = run.replays->ghostState();
            ASSERT_TRUE(g["running"].get<bool>()) << "frame " << f;
            ASSERT_EQ(g["x"].get<float>(), at.x) << "frame " << f;
            ASSERT_EQ(g["y"].get<float>(), at.y) << "frame " << f;
            // The ghost is drawn: its object is in the run's scene where the state says.
            const eng::Object* ghost = run.t.scene().find("hayalet");
            ASSERT_NE(ghost, nullptr);
            ASSERT_TRUE(ghost->activeInHierarchy());
            EXPECT_EQ(ghost->position().x, at.x);
            if (at.y != lastY) ++moved;
            lastY = at.y;
            ++compared;
        }
        EXPECT_EQ(compared, 600);
        EXPECT_GT(moved, 100) << "the best run climbs: its ghost moves";

        // Switched off on the pause panel: gone at once, and kept in settings.json.
        run.t.press("Oyunudurdurvedeametbutonu");
        run.frame();
        run.t.release("Oyunudurdurvedeametbutonu");
        run.frame();
        ASSERT_NE(run.t.scene().find("Hayaletbutonu"), nullptr);
        run.t.press("Hayaletbutonu");
        run.frame();
        run.t.release("Hayaletbutonu");
        run.frame();
        g = run.replays->ghostState();
        EXPECT_FALSE(g["on"].get<bool>()) << g.dump();
        EXPECT_FALSE(g["running"].get<bool>());
        EXPECT_FALSE(g.contains("x"));
        EXPECT_FALSE(run.t.scene().find("hayalet")->activeInHierarchy());
    }
    const nlohmann::json settings = nlohmann::json::parse(readFile(dir + "/settings.json"));
    EXPECT_EQ(settings["ghost"], false);
    {
        // The next launch reads it: no ghost in its run.
        GhostedRun run(dir, 9);
        run.frame();
        EXPECT_FALSE(run.replays->ghostState()["on"].get<bool>());
        EXPECT_FALSE(run.replays->ghostState()["running"].get<bool>());
        EXPECT_EQ(run.t.scene().find("hayalet"), nullptr);
    }
    fs::remove_all(dir);
}

TEST(ReplayStore, WhatACrashedSaveOfAReplayLeftIsRemovedAndNothingElse) {
    const std::string dir = testsupport::freshDir("replay-leftovers");
    const std::vector<std::string> leftovers = {"replay-last.tkr.4242.1.tmp", "replay-best.tkr.17.3.tmp",
                                                "replay-daily.tkr.9.12.tmp", "settings.json.77.2.tmp",
                                                "prefs.json.5.6.tmp"};
    const std::vector<std::string> others = {"replay-best.tkr.tmp", "replay-best.tkr.x.1.tmp", "notes.txt.1.2.tmp",
                                             "replay-last.tkr"};
    for (const std::string& n : leftovers) std::ofstream(dir + "/" + n) << "half";
    for (const std::string& n : others) std::ofstream(dir + "/" + n) << "keep";
    {
        RecordedClimb climb(dir, 1, 3);
        for (const std::string& n : leftovers) EXPECT_FALSE(fs::exists(dir + "/" + n)) << n;
    }
    for (const std::string& n : others) {
        if (n == "replay-last.tkr") continue;  // the run just recorded replaced it
        EXPECT_EQ(readFile(dir + "/" + n), "keep") << n;
    }
    fs::remove_all(dir);
}

TEST(ReplayBackground, TheAppLeavingMidRunIsRecordedWhereItCameAndPlaysBackTheSame) {
    const std::string dir = testsupport::freshDir("replay-background");
    uint32_t at = 0;
    {
        GhostedRun run(dir, 6);
        run.replays->setGhostOn(false);
        for (int f = 0; f < 700; ++f) {
            // The window loses its focus (or the page is hidden) between two frames, as the app's
            // event loop sees it.
            if (f == 400) {
                at = run.replays->state()["frame"].get<uint32_t>();
                run.t.engine.enterBackground();
            }
            run.frame();
        }
        EXPECT_EQ(run.t.engine.input().backgrounds(), 1u);
    }
    replay::Replay r;
    std::string why;
    ASSERT_TRUE(replay::readReplayFile(dir + "/" + replay::kLastFile, r, &why)) << why;
    int backgrounds = 0;
    for (const replay::Event& e : r.events)
        if (e.kind == replay::Event::Kind::Background) {
            ++backgrounds;
            EXPECT_EQ(e.frame, at);
        }
    EXPECT_EQ(backgrounds, 1);
    replay::Playback p(r);
    const replay::Outcome o = p.playToEnd();
    EXPECT_EQ(o.hash, r.finalHash);
    EXPECT_EQ(p.engine().input().backgrounds(), 1u) << "the replay's run went to the background too";
    fs::remove_all(dir);
}

namespace {

/// The replays of an engine of the program's making, the frames run as the window runs them (the
/// replays' moment before each), the fingers on the buttons through the engine's input.
struct Session {
    Session(const std::string& dir, uint64_t seed, const char* first) : t(dir, seed) {
        stages::registerAll(t.engine);
        replays = std::make_unique<replay::Replays>(t.engine);
        replays->storeOpened();
        t.engine.openScene(first);
    }
    ~Session() { replays.reset(); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            replays->beforeFrame();
            t.engine.frame(1.0f / 60.0f);
        }
    }
    /// A finger taps the button: down, a frame, up, a frame.
    void tap(const std::string& name) {
        t.press(name);
        frames(1);
        t.release(name);
        frames(1);
    }
    void hold(const std::string& name, int n) {
        t.press(name);
        frames(n);
        t.release(name);
        frames(1);
    }
    testsupport::TestEngine t;
    std::unique_ptr<replay::Replays> replays;
};

}  // namespace

TEST(ReplayLeftRun, ARunLeftThroughThePausePanelPlaysBackEveryWayOnceItsEngineHasGone) {
    const std::string dir = testsupport::freshDir("replay-left");
    uint32_t recordedFrames = 0;
    {
        // No probe's verdict takes a screen away, and the shared advert instance starts afresh.
        testsupport::SilentProbe probe;
        Session s(dir, 21, "anamenü");
        s.frames(10);
        s.tap("Oynabutonu");
        ASSERT_EQ(s.t.engine.activeSceneName(), "oyunsahnesi");
        s.hold("Sağagit", 25);
        s.tap("Zıplaa");
        s.frames(50);
        s.hold("Solagit", 15);
        s.tap("Zıplaa");
        s.frames(30);
        s.tap("Oyunudurdurvedeametbutonu");
        EXPECT_EQ(s.t.engine.timeScale(), 0.0f);
        s.frames(20);
        recordedFrames = s.replays->state()["frame"].get<uint32_t>();
        s.tap("Anamenüyedönbutonu");
        EXPECT_EQ(s.t.engine.activeSceneName(), "anamenü");
        s.frames(5);
    }
    // The engine that recorded the run, its menu and the advert instance its menu registered are
    // gone now; nothing of them may be reached by what plays the run again.
    replay::Replay r;
    std::string why;
    ASSERT_TRUE(replay::readReplayFile(dir + "/" + replay::kLastFile, r, &why)) << why;
    EXPECT_EQ(r.ending, replay::Ending::Left);
    EXPECT_EQ(r.frames, recordedFrames + 2)
        << "the finger left MAIN MENU (a frame after it went down) before the run's last frame";

    {
        // In an engine of its own, as the headless check plays it.
        replay::Playback p(r);
        const replay::Outcome o = p.playToEnd();
        EXPECT_EQ(o.frames, r.frames);
        EXPECT_EQ(o.hash, r.finalHash) << "the same run, to the bit";
        EXPECT_EQ(o.coins, r.coins);
    }
    {
        // The same again, now that the first playback's engine (and the menu it went to) is gone.
        replay::Playback p(r);
        EXPECT_EQ(p.playToEnd().hash, r.finalHash);
    }
    {
        // The program's own check.
        const auto check = testsupport::runGame({"--headless", "--replay", dir + "/" + replay::kLastFile});
        EXPECT_EQ(check.status, 0) << check.out << check.err;
        EXPECT_NE(check.out.find("matches the file's"), std::string::npos) << check.out;
    }
    {
        // Watched in the program as WATCH BEST does it: the run leaves for the menu in its last
        // frame, as it did, and the watch says it came out the same.
        testsupport::SilentProbe probe;
        Session s(dir, 22, "anamenü");
        s.frames(3);
        ASSERT_TRUE(s.replays->best().has_value());

        // A playback beside a live program reaches only adverts of its own engine: the press on
        // MAIN MENU neither shows the program's full-screen advert nor writes to its log, and the
        // menu the playback goes to leaves the program's instance registered.
        const std::shared_ptr<reklam> programs = reklam::reklamsınıfı.lock();
        ASSERT_NE(programs, nullptr);
        const size_t logLines = s.t.engine.log().lines().size();
        {
            replay::Playback p(r);
            EXPECT_EQ(p.playToEnd().hash, r.finalHash);
            EXPECT_EQ(p.engine().activeSceneName(), "anamenü");
            // Its engine opened the run with no menu before it: no instance answered the press.
            const auto& lines = p.engine().log().lines();
            EXPECT_EQ(std::find(lines.begin(), lines.end(), "Tam ekran reklam yüklenemedi"), lines.end());
        }
        EXPECT_EQ(s.t.engine.log().lines().size(), logLines);
        EXPECT_EQ(reklam::reklamsınıfı.lock(), programs);
        s.tap("Eniyiizlebutonu");
        ASSERT_EQ(s.t.engine.activeSceneName(), "oyunsahnesi");
        EXPECT_TRUE(s.replays->watching());
        int guard = 0;
        while (s.t.engine.activeSceneName() == "oyunsahnesi" && ++guard < int(r.frames) + 100) s.frames(1);
        EXPECT_EQ(s.t.engine.activeSceneName(), "anamenü");
        EXPECT_FALSE(s.replays->watching());
        const nlohmann::json st = s.replays->state();
        ASSERT_TRUE(st.contains("lastWatched")) << st.dump();
        EXPECT_EQ(st["lastWatched"]["frames"].get<uint32_t>(), r.frames);
        EXPECT_TRUE(st["lastWatched"]["matches"].get<bool>()) << st.dump();

        // And as the ghost of the best run beside a new one: it stops short of the press that left.
        s.tap("Oynabutonu");
        ASSERT_EQ(s.t.engine.activeSceneName(), "oyunsahnesi");
        EXPECT_TRUE(s.replays->ghostState()["running"].get<bool>());
        s.frames(int(r.frames) + 10);
        EXPECT_FALSE(s.replays->ghostState()["running"].get<bool>());
        EXPECT_EQ(s.t.engine.activeSceneName(), "oyunsahnesi") << "the ghost's press takes the run nowhere";
    }
    fs::remove_all(dir);
}

TEST(ReplayLeftRun, ARunTheProgramTakesAwayBetweenFramesPlaysBackAsItWas) {
    // The scene's leaving is asked for between two frames by the program, not by a press: the
    // run's last frame runs its updates but no fixed step, and its replay must do the same.
    struct Case {
        const char* what;
        std::function<void(Session&, const std::string& watched)> leave;
    };
    const Case cases[] = {
        {"the program asks for the menu", [](Session& s, const std::string&) { s.t.engine.loadScene("anamenü"); }},
        {"a replay is to be watched as the program starts (--replay beside --scene oyunsahnesi)",
         [](Session& s, const std::string& watched) { s.replays->watchAtStart(watched); }},
    };
    const std::string dir = testsupport::freshDir("replay-taken");
    testsupport::SilentProbe probe;
    std::string watched;
    {
        // A short run to watch, left from the pause panel.
        Session s(dir, 30, "oyunsahnesi");
        s.hold("Sağagit", 20);
        s.tap("Oyunudurdurvedeametbutonu");
        s.tap("Anamenüyedönbutonu");
        watched = dir + "/watched.tkr";
        std::ofstream(watched, std::ios::binary) << replay::encode(*s.replays->last());
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        replay::Replay r;
        {
            Session s(dir, 31, "oyunsahnesi");
            s.hold("Sağagit", 30);
            s.tap("Zıplaa");
            s.frames(40);
            s.t.press("Solagit");  // held as the run is taken away
            s.frames(12);
            c.leave(s, watched);
            const uint32_t before = s.replays->state()["frame"].get<uint32_t>();
            s.frames(1);
            ASSERT_NE(s.t.engine.activeSceneName() == "oyunsahnesi" && !s.replays->watching(), true);
            ASSERT_TRUE(s.replays->last().has_value());
            r = *s.replays->last();
            EXPECT_EQ(r.ending, replay::Ending::Left);
            EXPECT_EQ(r.frames, before + 1) << "the frame that ran as the scene went is the run's";
        }
        replay::Playback p(r);
        const replay::Outcome o = p.playToEnd();
        EXPECT_EQ(o.frames, r.frames);
        EXPECT_EQ(o.hash, r.finalHash) << "the same run, to its last frame";

        const std::string file = dir + "/taken.tkr";
        std::ofstream(file, std::ios::binary | std::ios::trunc) << replay::encode(r);
        const auto check = testsupport::runGame({"--headless", "--replay", file});
        EXPECT_EQ(check.status, 0) << check.out << check.err;

        // Watched in the program, it ends as it did and says so.
        Session s(dir, 32, "anamenü");
        ASSERT_TRUE(s.replays->watch(r));
        int guard = 0;
        while (s.replays->watching() && ++guard < int(r.frames) + 100) s.frames(1);
        const nlohmann::json st = s.replays->state();
        ASSERT_TRUE(st.contains("lastWatched")) << st.dump();
        EXPECT_EQ(st["lastWatched"]["frames"].get<uint32_t>(), r.frames) << st.dump();
        EXPECT_TRUE(st["lastWatched"]["matches"].get<bool>()) << st.dump();
    }
    fs::remove_all(dir);
}

namespace {

bool overlap(const eng::RectF& a, const eng::RectF& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}
bool inside(const eng::RectF& in, const eng::RectF& out) {
    return in.x >= out.x && in.y >= out.y && in.x + in.w <= out.x + out.w && in.y + in.h <= out.y + out.h;
}
eng::RectF rectOf(eng::Scene& s, const std::string& name) {
    eng::Object* o = s.find(name);
    EXPECT_NE(o, nullptr) << name;
    return o ? o->screenRect() : eng::RectF{};
}

}  // namespace

TEST(ScreenLayout, TheReplaysButtonsStandInTheirCardsAndClearOfTheMenusBall) {
    const std::string dir = testsupport::freshDir("layout");
    testsupport::SilentProbe probe;
    {
        // A best run, so that the menu offers WATCH BEST beside DAILY CLIMB.
        Session s(dir, 40, "oyunsahnesi");
        s.frames(30);
    }
    for (const bool vibrates : {false, true}) {
        SCOPED_TRACE(vibrates ? "a phone that vibrates" : "no vibration");
        Session s(dir, 41, "anamenü");
        s.t.engine.device().setHooks({[vibrates] { return vibrates; }, [](int) {}, {}, {}, {}});
        s.t.engine.openScene("anamenü");
        s.frames(2);
        eng::Scene& menu = s.t.scene();
        // The display ball as drawn: its picture's circle in screen pixels (60 to a world unit).
        const eng::Object* ball = menu.find("top");
        ASSERT_NE(ball, nullptr);
        const eng::Vec2 size = ball->getComponent<eng::SpriteRenderer>()->size;
        const float cx = 270.0f + ball->position().x * 60.0f, cy = 480.0f - ball->position().y * 60.0f;
        const float radius = size.x * 60.0f / 2;
        for (const char* name : {"Günlüktırmanışbutonu", "Eniyiizlebutonu"}) {
            const eng::RectF r = rectOf(menu, name);
            const float dx = std::max({r.x - cx, 0.0f, cx - (r.x + r.w)});
            const float dy = std::max({r.y - cy, 0.0f, cy - (r.y + r.h)});
            EXPECT_GE(std::hypot(dx, dy), radius + 12.0f) << name << " stands clear of the ball";
            EXPECT_TRUE(inside(r, {0, 0, 540, 960})) << name;
        }
        for (const char* a : {"Günlüktırmanışbutonu", "Eniyiizlebutonu", "Oynabutonu", "Marketbutonu"})
            for (const char* b : {"günlükenyüksek", "eniyikoşu", "skorkartı", "başlık", "altbaşlık"})
                EXPECT_FALSE(overlap(rectOf(menu, a), rectOf(menu, b))) << a << " and " << b;

        // The run: the pause card holds its switches, the ghost's among them, and the result card
        // the replays' buttons, each clear of the others and of the steering buttons.
        s.tap("Oynabutonu");
        ASSERT_EQ(s.t.engine.activeSceneName(), "oyunsahnesi");
        eng::Scene& run = s.t.scene();
        const std::vector<std::string> steering = {"Solagit", "Sağagit", "Zıplaa", "Blokeklemeimajıtıkla"};
        std::vector<std::string> paused = {"Anamenüyedönbutonu", "Sesbutonu", "Hayaletbutonu"};
        if (vibrates) paused.push_back("Titreşimbutonu");
        const std::vector<std::string> result = {"Yenidenbaşlatbutonu", "reklamizleyazıbutonu", "reklamizlesimgebutonu",
                                                 "İzlebutonu",          "Paylaşbutonu",         "paylaşımnotu"};
        for (const auto& [card, names] :
             {std::pair{std::string("durdurmakartı"), paused}, std::pair{std::string("sonuçkartı"), result}}) {
            const eng::RectF c = rectOf(run, card);
            EXPECT_TRUE(inside(c, {0, 0, 540, 960})) << card;
            // (The result card stands over the dimmed block button, as it always has.)
            for (const std::string& st : steering) {
                if (card == "sonuçkartı" && st == "Blokeklemeimajıtıkla") continue;
                EXPECT_FALSE(overlap(c, rectOf(run, st))) << card << " and " << st;
            }
            for (size_t i = 0; i < names.size(); ++i) {
                EXPECT_TRUE(inside(rectOf(run, names[i]), c)) << names[i] << " in " << card;
                for (size_t j = i + 1; j < names.size(); ++j)
                    EXPECT_FALSE(overlap(rectOf(run, names[i]), rectOf(run, names[j])))
                        << names[i] << " and " << names[j];
            }
        }
    }
    fs::remove_all(dir);
}

TEST(DailyClimb, AskedForBeforeTheFirstSceneOpensItIsTodaysColumnAndTheMenuEndsIt) {
    // As --daily starts the program: the climb is asked for once the store is open, then the first
    // scene, the menu, opens; the climb follows it a frame later.
    const std::string dir = testsupport::freshDir("daily-start");
    testsupport::SilentProbe probe;
    {
        testsupport::TestEngine t(dir, 50);
        stages::registerAll(t.engine);
        replay::Replays replays(t.engine);
        replays.storeOpened();
        replays.startDaily();
        t.engine.openScene("anamenü");
        auto frame = [&] {
            replays.beforeFrame();
            t.engine.frame(1.0f / 60.0f);
        };
        frame();
        ASSERT_EQ(t.engine.activeSceneName(), "oyunsahnesi");
        EXPECT_TRUE(replays.dailyRun());
        for (int i = 0; i < 60; ++i) frame();
        t.click("Oyunudurdurvedeametbutonu");
        frame();
        t.click("Anamenüyedönbutonu");
        frame();
        ASSERT_EQ(t.engine.activeSceneName(), "anamenü");
        EXPECT_FALSE(replays.dailyRun()) << "the menu ends the daily climbs";
        ASSERT_TRUE(replays.last().has_value());
        const replay::Replay& r = *replays.last();
        EXPECT_TRUE(r.daily);
        EXPECT_EQ(r.dailyDate, replay::todayUtc());
        EXPECT_EQ(r.random.seed, replay::dailySeed(replay::todayUtc()));
        ASSERT_NE(replays.dailyBest(), nullptr);
        replay::Playback p(r);
        EXPECT_EQ(p.playToEnd().hash, r.finalHash);
    }
    fs::remove_all(dir);
}
