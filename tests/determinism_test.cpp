// The same seed and the same input give the same game, frame for frame: the real program run twice
// (the demo player, and a long script of taps, holds, drags and keys), and the game in this process
// played twice by the demo player. The sanitizer build runs the same tests on its own binary.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "ads/reklam.h"
#include "connectivity/probe.h"
#include "demo/player.h"
#include "platform/sdk/ads.h"
#include "platform/world/engine.h"
#include "run/state_hash.h"
#include "stages/stages.h"
#include "support/local_http_server.h"
#include "support/run_binary.h"
#include "support/silent_probe.h"
#include "support/test_engine.h"

namespace fs = std::filesystem;
using testsupport::readJson;
using testsupport::runGame;
using testsupport::writeFile;

namespace {

uint64_t fnv1a(const std::string& bytes) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
    return h;
}

std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

/// Where two dumps part, with some context, for the failure message.
std::string firstDifference(const std::string& a, const std::string& b) {
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    size_t from = i > 120 ? i - 120 : 0;
    return "at byte " + std::to_string(i) + ":\n  " + a.substr(from, 240) + "\n  " + b.substr(from, 240);
}

/// A long, seeded script from the menu into a run: holds of either arrow, jumps, pauses and
/// resumes, drags on the screen, keys, and a try at the restart button.
std::string longScript(uint64_t seed, int frames, const std::string& stateFile) {
    std::mt19937_64 rng(seed);
    auto between = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    std::ostringstream s;
    s << "wait 5\nclick Oynabutonu\nwait 10\n";
    int at = 15;  // frames the waits take so far
    while (at < frames - 100) {
        int w = between(1, 40);
        switch (between(0, 7)) {
            case 0:
            case 1: s << "press Sağagit\nwait " << w << "\nrelease Sağagit\n"; break;
            case 2:
            case 3: s << "press Solagit\nwait " << w << "\nrelease Solagit\n"; break;
            case 4: s << "click Zıplaa\nwait " << w << "\n"; break;
            case 5: s << "click Oyunudurdurvedeametbutonu\nwait " << w << "\nclick Oyunudurdurvedeametbutonu\n"; break;
            case 6:
                s << "down " << between(0, 539) << " " << between(0, 959) << "\nwait 1\nmove " << between(0, 539) << " "
                  << between(0, 959) << "\nwait " << w << "\nup\n";
                w += 1;
                break;
            case 7:
                s << "key " << (between(0, 1) ? "left" : "right") << " down\nwait " << w
                  << "\nkey space down\nkey space up\n"
                  << "key left up\nkey right up\nclick Yenidenbaşlatbutonu\n";
                break;
        }
        at += w;
    }
    // The state is written at the start of the last frame, after frames - 1 have run.
    s << "wait " << (frames - 1 - at) << "\nstate " << stateFile << "\nquit\n";
    return s.str();
}

/// Runs the program twice with the same arguments in the same (emptied) folder; the state files.
class SameRunTwice : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::Reply held;
        held.held = true;
        silent.route("/", held);
    }
    void TearDown() override { silent.release(); }

    std::string runTwice(const std::vector<std::string>& extra, const std::string& script, std::string dumps[2]) {
        for (int run = 0; run < 2; ++run) {
            fs::remove_all(dir);
            fs::create_directories(dir);
            writeFile(dir + "/script.txt", script);
            std::vector<std::string> args = {"--headless",        "--seed",      "41",
                                             "--data-dir",        dir + "/data", "--script",
                                             dir + "/script.txt", "--probe-url", silent.url("/")};
            args.insert(args.end(), extra.begin(), extra.end());
            auto r = runGame(args);
            if (r.status != 0) return "exit " + std::to_string(r.status) + ": " + r.err;
            dumps[run] = readBytes(dir + "/state.json");
            if (dumps[run].empty()) return "no state file";
        }
        return "";
    }

    testsupport::LocalHttpServer silent;
    std::string dir = testsupport::freshDir("determinism");
};

TEST_F(SameRunTwice, ALongScriptGivesTheSameStateFile) {
    std::string dumps[2];
    std::string failed = runTwice({}, longScript(17, 4000, dir + "/state.json"), dumps);
    ASSERT_EQ(failed, "");
    EXPECT_EQ(fnv1a(dumps[0]), fnv1a(dumps[1])) << firstDifference(dumps[0], dumps[1]);
    nlohmann::json state = nlohmann::json::parse(dumps[0]);
    EXPECT_EQ(state["scene"], "oyunsahnesi");
    EXPECT_EQ(state["frame"], 4000 - 1);
    std::printf("[ determinism ] script, 4000 frames: state %016llx\n", (unsigned long long)fnv1a(dumps[0]));
}

TEST_F(SameRunTwice, TheDemoPlayerGivesTheSameStateFile) {
    constexpr int kFrames = 3000;
    std::string dumps[2];
    std::string script = "wait " + std::to_string(kFrames - 1) + "\nstate " + dir + "/state.json\nquit\n";
    std::string failed = runTwice({"--autoplay"}, script, dumps);
    ASSERT_EQ(failed, "");
    nlohmann::json state = nlohmann::json::parse(dumps[0]);
    EXPECT_EQ(state["scene"], "oyunsahnesi") << "the demo player starts a run from the menu";
    EXPECT_EQ(fnv1a(dumps[0]), fnv1a(dumps[1])) << firstDifference(dumps[0], dumps[1]);
    std::printf("[ determinism ] demo player, %d frames: scene %s, state %016llx\n", kFrames,
                state["scene"].get<std::string>().c_str(), (unsigned long long)fnv1a(dumps[0]));
}

/// Runs a program (no shell) with stdout and stderr thrown away; its exit status, or -1.
int runProgram(const std::string& binary, const std::vector<std::string>& args) {
    std::fflush(nullptr);  // or the child's freopen writes what this process has buffered once more
    pid_t pid = ::fork();
    if (pid == 0) {
        std::vector<std::string> copy = args;
        std::string bin = binary;
        std::vector<char*> argv{bin.data()};
        for (auto& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (!std::freopen("/dev/null", "w", stdout) || !std::freopen("/dev/null", "w", stderr)) ::_exit(126);
        ::execv(bin.c_str(), argv.data());
        ::_exit(127);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

TEST_F(SameRunTwice, TheSanitizerBuildPlaysTheSameAsThisOne) {
    // tools/soak.sh names the other build's program; the sanitizers must not change the game.
    const char* other = std::getenv("TOPKULE_COMPARE_BINARY");
    if (!other || !*other) GTEST_SKIP() << "TOPKULE_COMPARE_BINARY names no other build";
    const std::string binaries[2] = {TOPKULE_BINARY, other};
    for (bool demo : {false, true}) {
        SCOPED_TRACE(demo ? "demo player" : "script");
        std::string dumps[2];
        for (int run = 0; run < 2; ++run) {
            fs::remove_all(dir);
            fs::create_directories(dir);
            writeFile(dir + "/script.txt", demo ? "wait 2999\nstate " + dir + "/state.json\nquit\n"
                                                : longScript(29, 4000, dir + "/state.json"));
            std::vector<std::string> args = {"--headless",        "--seed",      "43",
                                             "--data-dir",        dir + "/data", "--script",
                                             dir + "/script.txt", "--probe-url", silent.url("/")};
            if (demo) args.push_back("--autoplay");
            ASSERT_EQ(runProgram(binaries[run], args), 0) << binaries[run];
            dumps[run] = readBytes(dir + "/state.json");
        }
        EXPECT_EQ(fnv1a(dumps[0]), fnv1a(dumps[1])) << firstDifference(dumps[0], dumps[1]);
        std::printf("[ determinism ] %s, %s and %s: state %016llx\n", demo ? "demo player" : "script",
                    binaries[0].c_str(), binaries[1].c_str(), (unsigned long long)fnv1a(dumps[0]));
    }
}

/// The game in this process from the menu on, played by the demo player; the final state dump, and
/// the final state's hash into *hash when given.
std::string playInProcess(const std::string& dir, uint64_t seed, int frames, uint64_t* hash = nullptr) {
    fs::remove_all(dir);
    fs::create_directories(dir);
    reklam::reklamsınıfı.reset();
    auto& net = eng::ads::AdNetwork::instance();
    net.reset();
    std::string dump;
    {
        testsupport::TestEngine t(dir, seed);
        net.attach(t.engine);
        t.engine.addStateSection("ads", [&net] { return net.state(); });
        stages::registerAll(t.engine);
        t.engine.openScene(0);
        demo::Player player;
        for (int f = 0; f < frames; ++f) {
            player.tick(t.engine);
            t.frames(1);
        }
        dump = t.engine.state().dump();
        if (hash) *hash = run::stateHash(t.engine);
        net.detach();
    }
    net.reset();
    reklam::reklamsınıfı.reset();
    return dump;
}

TEST(DeterminismInProcess, TheDemoPlayerPlaysTheSameGameTwice) {
    const testsupport::SilentProbe silent;
    const std::string dir = testsupport::freshDir("determinism-inprocess");
    constexpr int kFrames = 4000;
    std::string a = playInProcess(dir, 23, kFrames);
    std::string b = playInProcess(dir, 23, kFrames);
    std::string c = playInProcess(dir, 24, kFrames);

    EXPECT_EQ(fnv1a(a), fnv1a(b)) << firstDifference(a, b);
    nlohmann::json state = nlohmann::json::parse(a);
    EXPECT_EQ(state["scene"], "oyunsahnesi") << "the demo player starts a run from the menu";
    EXPECT_NE(fnv1a(a), fnv1a(c)) << "another seed plays another game";
    std::printf("[ determinism ] in process, %d frames: state %016llx\n", kFrames, (unsigned long long)fnv1a(a));
}

TEST(DeterminismInProcess, ADemoClimbEndsInThePinnedStateHash) {
    // The same climb on every build and every machine, to the bit: the physics, the generator and
    // the game's arithmetic (every build compiles with -ffp-contract=off and without -ffast-math).
    // A change that moves the game on purpose changes this value: say so in its commit.
    constexpr uint64_t kPinned = 0x640c4446b5d1fe3eull;  // the tower of content version 2
    const testsupport::SilentProbe silent;
    const std::string dir = testsupport::freshDir("determinism-pinned");
    uint64_t hash = 0;
    const nlohmann::json state = nlohmann::json::parse(playInProcess(dir, 23, 4000, &hash));
    ASSERT_EQ(state["scene"], "oyunsahnesi") << "the demo player climbs";
    EXPECT_GT(state["ball"]["y"].get<double>(), 0.0) << "the ball has climbed";
    EXPECT_EQ(hash, kPinned) << std::hex << "the climb now ends in 0x" << hash;
    fs::remove_all(dir);
}

}  // namespace
