// Replays: the file's bytes and what a reader makes of bad ones, a run recorded through the
// engine's input and played back to the same final hash in an engine of its own, the content
// version, the kept files, the pinned sine and cosine, and the seed of a launch.

#include <gtest/gtest.h>
#include <box2d/box2d.h>
#include <dlfcn.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "demo/player.h"
#include "platform/world/engine.h"
#include "platform/core/pinned_math.h"
#include "platform/storage/prefs.h"
#include "replay/content.h"
#include "replay/format.h"
#include "replay/playback.h"
#include "replay/replays.h"
#include "replay/state_hash.h"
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
    r.events = {{0, K::Down, 1, 800, 7000, 0, false},   {3, K::Move, 1, 812, 6990, 0, false},
                {3, K::Up, 1, 812, 6990, 0, false},     {10, K::Down, 9, 0, 0, 0, false},
                {10, K::Key, 0, 0, 0, 3, true},         {11, K::Key, 0, 0, 0, 3, false},
                {200, K::ReleaseAll, 0, 0, 0, 0, false}, {200, K::Up, 9, 0, 0, 0, false},
                {599, K::Revive, 0, 0, 0, 0, false},    {599, K::Down, 0, -80000, 80000, 0, false}};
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
}

TEST(ReplayFormat, BadBytesGiveOneLineEach) {
    const std::string good = replay::encode(sample());
    std::string forged = good;
    forged[12] ^= 0x40;  // a byte inside, its check not mended
    std::string future = good;
    future[4] = 9;
    std::string lying = good;  // a count of events beyond the bytes, its check mended
    struct Case {
        const char* what;
        std::string bytes;
        const char* says;
    } cases[] = {
        {"empty", "", "not a replay"},
        {"another file", "PNG\x89 whatever", "not a replay"},
        {"a later format", future, "format 9"},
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

TEST(ReplayFormat, Base64UrlRoundTripsAndRefusesOtherText) {
    for (const std::string& bytes : {std::string(), std::string("a"), std::string("ab"), std::string("abc"),
                                    std::string("\xff\x00\x10\xfe", 4)}) {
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
    {
        RecordedClimb climb(dir, 5000, 11);
    }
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
    {
        RecordedClimb first(dir, 1500, 3);
    }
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
    {
        std::ofstream(dir + "/old.tkr", std::ios::binary) << replay::encode(r);
    }
    replay::Replay out;
    std::string why;
    EXPECT_FALSE(replay::readReplayFile(dir + "/old.tkr", out, &why));
    EXPECT_NE(why.find("content version " + std::to_string(replay::kContentVersion + 1)), std::string::npos) << why;
    fs::remove_all(dir);
}

TEST(ReplayProgram, HeadlessCheckPrintsOneLineAndSaysWhetherTheHashMatches) {
    const std::string dir = testsupport::freshDir("replay-program");
    {
        RecordedClimb climb(dir, 900, 5);
    }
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
        ASSERT_NEAR(double(eng::pinnedSin(a)), std::sin(double(a)), 1.2e-7 * std::max(1.0, std::fabs(std::sin(double(a)))));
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
