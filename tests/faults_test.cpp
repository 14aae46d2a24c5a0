// The game against faults: the process killed while coins are being saved, a preference file or
// folder that is damaged, read-only or full, and the app sent to the background.

#include <SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ads/reklam.h"
#include "connectivity/probe.h"
#include "platform/app/app.h"
#include "platform/storage/prefs.h"
#include "platform/world/components.h"
#include "platform/world/engine.h"
#include "platform/world/widgets.h"
#include "run/topkontrolleri.h"
#include "save/keys.h"
#include "support/inspect.h"
#include "support/local_http_server.h"
#include "support/poll.h"
#include "support/run_binary.h"
#include "support/silent_probe.h"
#include "support/test_engine.h"
#include "support/virtual_display.h"

namespace fs = std::filesystem;
using testsupport::freshDir;
using testsupport::haveXvfb;
using testsupport::readJson;
using testsupport::runGame;
using testsupport::TestEngine;
using testsupport::VirtualDisplay;
using testsupport::writeFile;

namespace {

// Reads in binary so comparisons see the exact bytes on disk. A file that cannot be opened gives
// an empty string, not an error, so a caller that must tell the two apart checks for the file
// first.
std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Returns full paths in whatever order the directory gives them, ready to hand to readBytes. The
// directory has to exist: the iterator throws otherwise.
std::vector<std::string> filesStartingWith(const std::string& dir, const std::string& prefix) {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(dir)) {
        std::string name = entry.path().filename().string();
        // rfind with position 0 can match at the start alone, so with the prefix
        // "prefs.json.damaged-" the plain "prefs.json" is passed over.
        if (name.rfind(prefix, 0) == 0) found.push_back(entry.path().string());
    }
    return found;
}

/// What the next launch finds: the values, or "damaged" / "unreadable" with the log line.
struct NextLaunch {
    // False until the store has been opened without complaint, so the early return for unparsable
    // JSON already reads as a failure.
    bool clean = false;
    std::string problem;
    // -1 means the store was never asked. A store without a balance gives 0 instead.
    int coins = -1;
};

// Looks at the raw file before opening a store on it. The order matters: a store moves a damaged
// file aside when it opens, and the bytes would then no longer be under prefs.json to quote in the
// failure. A missing file is not a problem here; the balance check in the caller catches it.
NextLaunch nextLaunch(const std::string& dir) {
    NextLaunch r;
    const std::string file = dir + "/prefs.json";
    if (fs::exists(file)) {
        // With exceptions turned off by the last argument, bad input comes back as a discarded
        // value, so the round fails with the file's content in its message.
        nlohmann::json doc = nlohmann::json::parse(readBytes(file), nullptr, false);
        if (doc.is_discarded()) {
            r.problem = "prefs.json is not JSON: " + readBytes(file);
            return r;
        }
    }
    eng::Log log;
    log.setEcho(false);
    eng::PrefStore store(dir, log);
    // Whatever the store logs while opening counts as a problem, apart from lines about something
    // removed. All other lines are joined into one string, which leaves r.clean true only when
    // there were none.
    for (const auto& line : log.lines())
        if (line.find("removed") == std::string::npos) r.problem += line;  // a left temp file is no damage
    r.clean = r.problem.empty();
    // Falls back to 0, so a lost file shows up as a balance below the last one reported.
    r.coins = store.getInt(keys::altınıkaydet, 0);
    return r;
}

// ---------------------------------------------------------------------------------------------
// Killed while coins are being saved

/// A coin appears on the ball every frame: each one reaches the ball controller as a real trigger
/// entry, which adds it to the balance and saves the balance with a flush.
struct CoinRain : eng::ComponentOf<CoinRain> {
    eng::ObjectRef coin, ball;
    void frameUpdate() override {
        // The copy is placed at the ball's present position, so its trigger overlaps the ball's
        // circle wherever physics has taken it. Both references are tested first because they turn
        // false once their object is destroyed.
        if (coin && ball) scene().copy(*coin, ball->position());
    }
};

// The ground is 1 high and centred at y = -1, so its top is at -0.5, exactly where a ball of
// radius 0.5 at the origin touches it. The ball therefore rests in place while the coins are
// copied onto it.
void buildCoinRoom(eng::Scene& s) {
    eng::Object& ground = s.create("zemin");
    ground.tag = "zemin";
    ground.setLocalPosition({0.0f, -1.0f, 0.0f});
    ground.add<eng::BoxCollider>().size = {10.0f, 1.0f};

    eng::Object& ball = s.create("top");
    ball.add<eng::RigidBody>();
    ball.add<eng::CircleCollider>().radius = 0.5f;
    ball.add<Topkontrolleri>().top = &ball;

    // A template stays out of play, so this coin is never collected itself; its copies are. At 0.4
    // square it fits wholly inside the ball's circle.
    eng::Object& coin = s.createTemplate("altın");
    coin.tag = "altın5dolar";
    auto& trigger = coin.add<eng::BoxCollider>();
    trigger.size = {0.4f, 0.4f};
    trigger.isTrigger = true;

    auto& rain = s.create("yağmur").add<CoinRain>();
    rain.coin = &coin;
    rain.ball = &ball;
}

/// The child: collects coins until it is killed, and after every frame whose pickups are flushed
/// sends the balance on disk down the pipe. It never returns.
[[noreturn]] void collectCoinsUntilKilled(const std::string& dir, int report) {
    {
        // The inner block destroys the engine before _exit when the frames run out. _exit then
        // skips the exit handlers and static destructors the child inherited from the test process
        // by fork.
        TestEngine t(dir);
        t.engine.registerScene({"kasa", 5, buildCoinRoom});
        t.engine.openScene("kasa");
        // Equal to the default that getInt returns below, so nothing is reported while no balance
        // exists. A child started on a folder with a saved balance can report that one first.
        int32_t sent = -1;
        // The bound keeps a child that nobody kills from running for good. It then exits with 3,
        // which the parent takes as a failed round.
        for (int frame = 0; frame < 20000; ++frame) {
            t.frames(1);
            int32_t balance = t.prefs().getInt(keys::altınıkaydet, -1);
            // A balance may be reported only when the store has nothing left to write: the parent
            // treats a reported number as one that must survive the kill. Unchanged balances are
            // not repeated, so the reports counted by the parent are distinct steps.
            if (!t.prefs().dirty() && balance != sent) {
                // Four bytes are far below the size up to which pipe writes are atomic, so a kill
                // cannot leave half a number for the parent to read.
                if (::write(report, &balance, sizeof balance) != sizeof balance) break;
                sent = balance;
            }
        }
    }
    ::_exit(3);  // not killed in time
}

// Each round forks a child on the same folder, reads its reports, kills it, then opens the folder
// as the next launch would. Three things must hold: the file loads without complaint, the balance
// is at least the last one reported, and it never falls below the previous round's. The
// comparisons are >= and not == because the child may flush once more after its last report.
TEST(KilledWhileSaving, TwoHundredKillsNeverLoseAFlushedBalanceOrTheFile) {
    // The controller's probe waits on a local server that never answers, so nothing changes the scene.
    const testsupport::SilentProbe silent;

    // One folder for all rounds, so a round starts from whatever the previous kill left behind.
    const std::string dir = freshDir("kill");
    // The fixed seed repeats the drawn counts and delays from run to run. Where in a save the kill
    // lands still depends on scheduling.
    std::mt19937 rng(7);
    const char* more = std::getenv("TOPKULE_SOAK_KILLS");  // tools/soak.sh asks for more
    // atoi gives 0 for text that is not a number, so an unset, zero, negative or unreadable
    // setting falls back to 200 rounds.
    const int rounds = more && std::atoi(more) > 0 ? std::atoi(more) : 200;
    int lastOnDisk = 0, kills = 0, killedMidFlush = 0;
    for (int round = 0; round < rounds; ++round) {
        // Reports go from child to parent. The parent must close its own write end after the fork:
        // the loop that drains the pipe after the kill ends on end of file, which comes only when
        // no writer is left.
        int pipeFds[2];
        ASSERT_EQ(::pipe2(pipeFds, O_CLOEXEC), 0);
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(pipeFds[0]);
            // Does not return, so the child cannot run on into the parent's half of the loop and
            // fork children of its own.
            collectCoinsUntilKilled(dir, pipeFds[1]);
        }
        ::close(pipeFds[1]);

        // Let a few flushes happen, then kill at a random moment, mid-flush as often as not.
        const int reportsBeforeKill = std::uniform_int_distribution<int>(1, 4)(rng);
        // Up to 3 ms on top of the last report, to spread the kills over the frames and saves that
        // follow it.
        const int delayMicros = std::uniform_int_distribution<int>(0, 3000)(rng);
        int32_t lastReported = -1;
        int reports = 0;
        while (reports < reportsBeforeKill) {
            pollfd p{pipeFds[0], POLLIN, 0};
            // Gives up after ten seconds of silence. A child that died wakes the poll too, and the
            // read then returns 0 and leaves the loop.
            if (::poll(&p, 1, 10000) <= 0) break;
            int32_t v;
            if (::read(pipeFds[0], &v, sizeof v) != sizeof v) break;
            lastReported = v;
            ++reports;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delayMicros));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        // What the child reported before it died is still in the pipe.
        for (int32_t v; ::read(pipeFds[0], &v, sizeof v) == sizeof v;) lastReported = v;
        ::close(pipeFds[0]);

        // Death by SIGKILL is the one accepted ending. Exit code 3, or a crash with another
        // signal, would mean the kill did not interrupt a working child.
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "round " << round << ": the child ended by itself, status " << status;
        ASSERT_GE(reports, 1) << "round " << round << ": no coin was saved";
        ++kills;
        // Adds 1 when a temporary file was left, that is, when the kill fell inside a save. It has
        // to be counted before nextLaunch, since opening the store clears such files away.
        killedMidFlush += !testsupport::tempFiles(dir).empty();

        // Plays the part of the next start on the folder just as the kill left it.
        NextLaunch next = nextLaunch(dir);
        ASSERT_TRUE(next.clean) << "round " << round << ": " << next.problem;
        ASSERT_GE(next.coins, lastReported) << "round " << round << ": a flushed balance was lost";
        ASSERT_GE(next.coins, lastOnDisk) << "round " << round << ": the balance went back";
        lastOnDisk = next.coins;
    }
    std::printf("[ kill ] %d kills, %d of them with a save under way; %d coins on disk at the end\n", kills,
                killedMidFlush, lastOnDisk);
    EXPECT_GE(lastOnDisk, 5 * rounds) << "each round starts from the balance the last one saved";
}

// ---------------------------------------------------------------------------------------------
// The real program on a damaged, read-only or full preference folder

/// A headless run of the game scene for a second; the probe is held by a local server so that
/// nothing but the folder differs between the cases. The script records the state on frame 50.
class BadFolderRun : public ::testing::Test {
protected:
    // The held reply keeps the probe without an answer during the run. The state is asked for
    // after 50 frames of the 60 that run() allows, so it is written well before the program ends.
    void SetUp() override {
        testsupport::Reply held;
        held.held = true;
        silent.route("/", held);
        writeFile(work + "/script.txt", "wait 50\nstate " + work + "/state.json\n");
    }
    // Lets the withheld answers go before the fixture's members, the server among them, are
    // destroyed.
    void TearDown() override { silent.release(); }

    testsupport::RunResult run(const std::string& dataDir) {
        // Several cases share the work folder. Without the removal, the state of an earlier case
        // could pass for that of a run that wrote none.
        fs::remove(work + "/state.json");
        return runGame({"--headless", "--frames", "60", "--scene", "oyunsahnesi", "--seed", "5", "--data-dir", dataDir,
                        "--script", work + "/script.txt", "--probe-url", silent.url("/")});
    }
    /// The game ran its frames in the game scene whatever the folder held.
    void expectPlayed(const testsupport::RunResult& r) {
        EXPECT_EQ(r.status, 0) << r.err;
        nlohmann::json state = readJson(work + "/state.json");
        // An ASSERT in a helper leaves the helper alone. The calling test goes on with its own
        // checks after a missing state.
        ASSERT_TRUE(state.is_object()) << r.err;
        EXPECT_EQ(state["frame"], 50);
        EXPECT_EQ(state["scene"], "oyunsahnesi");
        EXPECT_EQ(state["texts"]["haktexti"], "x3");
    }

    testsupport::LocalHttpServer silent;
    // Kept apart from the data folder under test, so the script and the state file do not count
    // among that folder's entries.
    std::string work = freshDir("badfolder");
};

TEST_F(BadFolderRun, ADamagedFileIsMovedAsideWithItsBytesAndTheGameStartsAfresh) {
    // The truncated case cuts the last 9 bytes, `": 120}}}`, so its text stops inside the key
    // "int", in the middle of a string.
    const std::string valid = R"({"format": 1, "values": {"altınıkaydet": {"int": 120}}})";
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"truncated", valid.substr(0, valid.size() - 9)},
        {"not JSON", "altınıkaydet=120\n"},
        {"JSON of the wrong type", "[120]"},
        {"a value of the wrong type", R"({"format": 1, "values": {"altınıkaydet": {"int": "120"}}})"},
        {"a key of 1 MB", R"({"format": 1, "values": {")" + std::string(1000000, 'k') + R"(": {"int": 1}}})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, which is what lets the test expect exactly one file moved
        // aside.
        const std::string dir = freshDir("damaged");
        writeFile(dir + "/prefs.json", c.bytes);
        auto r = run(dir);
        expectPlayed(r);
        EXPECT_NE(r.err.find(dir + "/prefs.json is damaged"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("moved it aside to " + dir + "/prefs.json.damaged-"), std::string::npos) << r.err;
        // The name has a suffix that the test does not know, so the file is looked up by its
        // prefix.
        auto aside = filesStartingWith(dir, "prefs.json.damaged-");
        ASSERT_EQ(aside.size(), 1u);
        // EXPECT_TRUE on the comparison, not EXPECT_EQ, keeps a megabyte of key out of the failure
        // output.
        EXPECT_TRUE(readBytes(aside[0]) == c.bytes) << "the damaged file must keep its bytes";
        // Started from absent values and saved afresh on the way out.
        nlohmann::json state = readJson(work + "/state.json");
        // The key has to be absent, not 0: a value salvaged from the damaged file would appear
        // here.
        EXPECT_FALSE(state["prefs"].contains(keys::altınıkaydet));
        // The 3 lives that the state showed as "x3" are in a newly written prefs.json, so moving
        // the old file aside did not stop later saves.
        EXPECT_EQ(readJson(dir + "/prefs.json")["values"][keys::başlangıçhakkı]["int"], 3);
    }
}

// Unlike the damaged files above, these parse and have the right shape, but one value has the
// wrong type or is out of range. That value alone is dropped, while the other one in the file must
// still reach the running game.
TEST_F(BadFolderRun, ABadValueReadsAsAbsentTheOthersLoadAndTheFileIsKeptBeside) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* key;
    } cases[] = {
        {"coins of the other type",
         R"({"format": 1, "values": {"altınıkaydet": {"float": 120.5}, "eskiskor": {"float": 37.5}}})",
         keys::altınıkaydet},
        {"coins below 0", R"({"format": 1, "values": {"altınıkaydet": {"int": -500}, "eskiskor": {"float": 37.5}}})",
         keys::altınıkaydet},
        {"a best height past the top",
         R"({"format": 1, "values": {"altınıkaydet": {"int": 120}, "eskiskor": {"float": 3e38}}})", keys::eskiskor},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = freshDir("badvalue");
        writeFile(dir + "/prefs.json", c.bytes);
        auto r = run(dir);
        expectPlayed(r);
        // The message has to name the refused key in quotes, so a general complaint about the file
        // is not enough.
        EXPECT_NE(r.err.find(dir + "/prefs.json: \"" + c.key + "\""), std::string::npos) << r.err;
        auto aside = filesStartingWith(dir, "prefs.json.damaged-");
        // Although most of the file was usable, the original is still kept whole, because the next
        // save writes a file without the refused value.
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_TRUE(readBytes(aside[0]) == c.bytes);
        nlohmann::json state = readJson(work + "/state.json");
        EXPECT_FALSE(state["prefs"].contains(c.key));
        // The good value of the file is the one the run shows.
        if (std::string(c.key) == keys::altınıkaydet)
            EXPECT_EQ(state["prefs"][keys::eskiskor], 37.5);
        else
            EXPECT_EQ(state["texts"]["altınsayısıtexti"], "120$");
        // Checked on disk as well as in the state: the refused value must not be carried into the
        // new file.
        EXPECT_FALSE(readJson(dir + "/prefs.json")["values"].contains(c.key)) << "saved without the bad value";
    }
}

TEST_F(BadFolderRun, AFolderWhereTheFileShouldBeIsLeftAloneAndTheGamePlaysInMemory) {
    const std::string dir = freshDir("folderfile");
    // A directory under the file's own name can neither be read as preferences nor replaced by a
    // rename. The file put inside shows whether anything was cleared out to make room.
    fs::create_directory(dir + "/prefs.json");
    writeFile(dir + "/prefs.json/keep", "mine");
    auto r = run(dir);
    expectPlayed(r);
    EXPECT_NE(r.err.find(dir + "/prefs.json is a folder"), std::string::npos) << r.err;
    // Counts the line ends of the whole error output, so a second report, at the save on exit for
    // instance, fails the test, and so does any other message.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << "reported once: " << r.err;
    EXPECT_EQ(readBytes(dir + "/prefs.json/keep"), "mine");
    // One entry means the folder itself and nothing beside it: no temporary file and no copy moved
    // aside.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

/// A small tmpfs of our own on a fresh folder, unmounted at the end. Only root may mount.
class Tmpfs {
public:
    // A failed mount does not throw. Callers ask mounted() before they write, and errno still
    // holds the reason for their skip message. The options are kept as a member because the
    // remount passes the same size again.
    Tmpfs(const std::string& dir, const std::string& size) : dir_(dir), options_("size=" + size) {
        mounted_ = ::mount("tmpfs", dir_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options_.c_str()) == 0;
    }
    ~Tmpfs() {
        // MNT_DETACH takes the mount out of the tree at once even if something still has a file
        // open on it, so a busy folder does not stay mounted after the test.
        if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
    }
    // The destructor unmounts, so a copy would unmount the same folder a second time.
    Tmpfs(const Tmpfs&) = delete;
    Tmpfs& operator=(const Tmpfs&) = delete;
    bool mounted() const { return mounted_; }
    bool remountReadOnly() {
        // MS_REMOUNT changes the flags of the existing mount and keeps its files. Without it a
        // second, empty tmpfs would be laid over the first.
        return ::mount("tmpfs", dir_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV,
                       options_.c_str()) == 0;
    }

private:
    std::string dir_, options_;
    bool mounted_ = false;
};

// A good file with 120 coins, which the game shows as "120$". The tests that use it compare the
// file byte for byte afterwards.
const std::string kSaved = R"({"format": 1, "values": {"altınıkaydet": {"int": 120}, "eskiskor": {"float": 37.5}}})";

TEST_F(BadFolderRun, AReadOnlyFolderIsReportedAndTheSavedFileIsUntouched) {
    const std::string dir = freshDir("readonly");
    // Stays null for an ordinary user, which later tells the test whether there are permissions to
    // give back. It lives to the end of the test because the saved file is gone once the tmpfs is
    // unmounted.
    std::unique_ptr<Tmpfs> fsys;
    if (::geteuid() == 0) {
        // Root writes through any permission bits: the folder is made read-only for real.
        fsys = std::make_unique<Tmpfs>(dir, "1m");
        if (!fsys->mounted()) GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
        // Written while the mount still takes writes; after the remount it could not be put there.
        writeFile(dir + "/prefs.json", kSaved);
        ASSERT_TRUE(fsys->remountReadOnly()) << std::strerror(errno);
    } else {
        writeFile(dir + "/prefs.json", kSaved);
        // Read and execute let the program list the folder and open the file, but without write
        // permission it can create or rename nothing there.
        fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
    }
    auto r = run(dir);
    // Given back right after the run and before the checks, so a failed one cannot leave a folder
    // that the user is unable to clear.
    if (!fsys) fs::permissions(dir, fs::perms::owner_all);
    expectPlayed(r);
    EXPECT_NE(r.err.find("cannot save " + dir + "/prefs.json"), std::string::npos) << r.err;
    EXPECT_EQ(readBytes(dir + "/prefs.json"), kSaved);
    EXPECT_EQ(readJson(work + "/state.json")["texts"]["altınsayısıtexti"], "120$") << "the saved coins were read";
}

TEST_F(BadFolderRun, AFullDiskIsReportedAndTheSavedFileIsUntouched) {
    const std::string dir = freshDir("full");
    Tmpfs fsys(dir, "64k");
    if (!fsys.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here (needs root): " << std::strerror(errno);
    // Has to come before the filler, while there is still room for it.
    writeFile(dir + "/prefs.json", kSaved);
    {
        // Fill every block that is left.
        std::ofstream filler(dir + "/filler", std::ios::binary);
        std::string block(4096, 'x');
        // Flushing after each block makes the stream notice the full disk at that block, which
        // ends the loop. The filler file stays, so the space is still taken when the game tries to
        // save.
        while (filler.write(block.data(), std::streamsize(block.size())) && filler.flush()) {
        }
    }
    auto r = run(dir);
    expectPlayed(r);
    EXPECT_NE(r.err.find("cannot save " + dir + "/prefs.json"), std::string::npos) << r.err;
    // The system's own text for "no space" must be in the report, so that the user learns the
    // cause and not just that the save failed.
    EXPECT_NE(r.err.find(std::strerror(ENOSPC)), std::string::npos) << r.err;
    EXPECT_EQ(readBytes(dir + "/prefs.json"), kSaved);
    EXPECT_TRUE(testsupport::tempFiles(dir).empty()) << "a failed save leaves no half-written file";
}

// ---------------------------------------------------------------------------------------------
// Sent to the background

/// A held button that counts its presses and releases.
struct Held {
    int presses = 0, releases = 0;
};

// The callbacks hold a reference to held, so the counts can be read at any time during the test.
// The button covers x 100 to 300 and y 700 to 900, with its centre at (200, 800).
void buildHeldButton(eng::Scene& s, Held& held) {
    auto& b = s.createWidget("Sağagit", {100, 700, 200, 200}).add<eng::Button>();
    b.onPress = [&held] { ++held.presses; };
    b.onRelease = [&held] { ++held.releases; };
}

// Opens a second store on the folder, so it sees what has been written and not what the running
// engine holds in memory. -1 stands for no saved balance.
int coinsOnDisk(const std::string& dir) {
    eng::Log log;
    log.setEcho(false);
    return eng::PrefStore(dir, log).getInt(keys::altınıkaydet, -1);
}

TEST(Background, GoingToTheBackgroundMakesTheStoreDurableAndLetsGoOfHeldButtons) {
    const std::string dir = freshDir("background");
    TestEngine t(dir);
    Held held;
    t.open("sahne", 0, [&](eng::Scene& s) { buildHeldButton(s, held); });
    t.press("Sağagit");
    t.prefs().setInt(keys::altınıkaydet, 65);
    t.frames(1);
    // Shows that setInt and a frame leave the value in memory, so the 65 found later can only come
    // from going to the background.
    ASSERT_EQ(coinsOnDisk(dir), -1) << "nothing is written before it is asked for";

    t.engine.enterBackground();
    EXPECT_EQ(coinsOnDisk(dir), 65);
    EXPECT_FALSE(t.prefs().dirty());
    EXPECT_EQ(held.presses, 1);
    EXPECT_EQ(held.releases, 1) << "a finger lifted while the app was away must not hold the button";
}

/// The engine's side of SDL's event queue, with events pushed into it as the system would.
class EventPump : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp keeps the test body from running, so push() is not called without SDL's
        // event queue.
        if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0) GTEST_SKIP() << SDL_GetError();
        t.open("sahne", 0, [&](eng::Scene& s) { buildHeldButton(s, held); });
    }
    void TearDown() override { SDL_QuitSubSystem(SDL_INIT_EVENTS); }

    // SDL copies the event into its queue, so the address of the parameter is enough. 1 means it
    // was queued; 0 would mean it was filtered out and the test would wait for nothing.
    void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
    static SDL_Event windowEvent(SDL_WindowEventID id) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = uint8_t(id);
        return e;
    }
    // SDL gives finger positions as fractions of the window, 0 to 1, and not in pixels.
    static SDL_Event finger(uint32_t type, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = 4;
        e.tfinger.x = x;
        e.tfinger.y = y;
        return e;
    }

    // Must be declared before the engine: members are initialised in order, and t is built from
    // dir.
    std::string dir = freshDir("pump");
    TestEngine t{dir};
    Held held;
};

TEST_F(EventPump, EverySignOfLeavingFlushesTheStoreAndLiftsTheFingers) {
    struct Case {
        const char* name;
        SDL_Event event;
    };
    SDL_Event background{};
    background.type = SDL_APP_WILLENTERBACKGROUND;
    const Case cases[] = {
        {"will enter background", background},
        {"focus lost", windowEvent(SDL_WINDOWEVENT_FOCUS_LOST)},
        {"minimised", windowEvent(SDL_WINDOWEVENT_MINIMIZED)},
    };
    int coins = 100;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A touch on the held button, through the same queue: 0..1 of the window's size.
        push(finger(SDL_FINGERDOWN, 200.0f / 540.0f, 800.0f / 960.0f));
        // The press has to be delivered before the leaving event is pushed, so that a finger is
        // down when it arrives. The fractions 200/540 and 800/960 land on (200, 800), the button's
        // centre.
        eng::pollEvents(t.engine);
        // A new amount for each case, 101, 102 and 103, so a flush made in an earlier case cannot
        // satisfy the check of a later one.
        t.prefs().setInt(keys::altınıkaydet, ++coins);
        const int releases = held.releases;
        // One more press than releases means the button is held right now, whatever the earlier
        // cases added to both counts.
        ASSERT_EQ(held.presses - releases, 1);

        push(c.event);
        eng::pollEvents(t.engine);
        EXPECT_EQ(coinsOnDisk(dir), coins);
        EXPECT_EQ(held.releases, releases + 1);
    }
}

// The counterpart of the test above: gaining focus, resizing and exposing pass through the same
// queue, but the changed value must stay unsaved and the engine must not take them for a quit.
TEST_F(EventPump, OtherWindowEventsWriteNothing) {
    t.prefs().setInt(keys::altınıkaydet, 7);
    for (SDL_WindowEventID id : {SDL_WINDOWEVENT_FOCUS_GAINED, SDL_WINDOWEVENT_RESIZED, SDL_WINDOWEVENT_EXPOSED})
        push(windowEvent(id));
    eng::pollEvents(t.engine);
    EXPECT_TRUE(t.prefs().dirty());
    EXPECT_EQ(coinsOnDisk(dir), -1);
    EXPECT_FALSE(t.engine.quitRequested());
}

// ---------------------------------------------------------------------------------------------
// The real program in a window on a virtual display

/// Starts the program (in a window on that display, when it opens one); stderr goes to errFile, and
/// stdin comes from input when one is given.
pid_t startWindowed(const std::string& display, const std::vector<std::string>& args, const std::string& errFile,
                    int input = -1) {
    pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("DISPLAY", display.c_str(), 1);
        // X and the video drivers keep allocations to the end; the leak check is for our own code.
        ::setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
        // execv wants writable char pointers, so the arguments are copied. argv points into these
        // strings, which are not touched again before the exec, and ends with the null pointer
        // that execv requires.
        std::vector<std::string> copy = args;
        std::string bin = TOPKULE_BINARY;
        std::vector<char*> argv{bin.data()};
        for (auto& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        int null = ::open("/dev/null", O_WRONLY);
        int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(null, 1);
        ::dup2(err, 2);
        // The descriptor made by dup2 does not inherit close-on-exec. The pipe's read end
        // therefore survives as stdin, while the originals, opened with O_CLOEXEC, vanish at the
        // exec. Without an input the child keeps the test's own stdin.
        if (input >= 0) ::dup2(input, 0);
        ::execv(bin.c_str(), argv.data());
        ::_exit(127);
    }
    // Reached by the parent alone, since the child ends in execv or _exit(127). A failed fork
    // comes back as -1.
    return pid;
}

TEST(WindowedGame, AnotherWindowTakingTheFocusMakesTheRunningGameSave) {
    if (!haveXvfb()) GTEST_SKIP() << "Xvfb is not installed";
    VirtualDisplay display;
    if (display.name().empty()) GTEST_SKIP() << "Xvfb did not start";
    testsupport::LocalHttpServer silent;
    testsupport::Reply held;
    held.held = true;
    silent.route("/", held);

    // Separate folders, so the save that the second program makes when it ends cannot be taken for
    // the first one's.
    const std::string dir = freshDir("window"), other = freshDir("window-other");
    // The script has no quit, so the game runs on after writing the state. The file's appearance
    // tells the test that the first frames are done.
    writeFile(dir + "/script.txt", "wait 10\nstate " + dir + "/started.json\n");
    pid_t game = startWindowed(display.name(),
                               {"--scene", "oyunsahnesi", "--data-dir", dir + "/data", "--probe-url", silent.url("/"),
                                "--script", dir + "/script.txt"},
                               dir + "/err.txt");
    ASSERT_GT(game, 0);
    ASSERT_TRUE(testsupport::pollUntil([&] { return fs::exists(dir + "/started.json"); }, std::chrono::seconds(30)))
        << readBytes(dir + "/err.txt");
    EXPECT_FALSE(fs::exists(dir + "/data/prefs.json")) << "the run's lives are not saved before they must be";

    // A second window opens on the same display and takes the focus from the game's.
    pid_t thief = startWindowed(
        display.name(), {"--scene", "anamenü", "--frames", "30", "--data-dir", other, "--probe-url", silent.url("/")},
        other + "/err.txt");
    // The second program ends by itself after its 30 frames, by which time its window has been
    // opened and closed again.
    int thiefStatus = 0;
    ::waitpid(thief, &thiefStatus, 0);
    EXPECT_TRUE(testsupport::pollUntil([&] { return fs::exists(dir + "/data/prefs.json"); }, std::chrono::seconds(20)))
        << "the game did not save when its window lost the focus";
    // With WNOHANG, 0 means the child has not ended. It rules out that the file found above was
    // written by the save on exit.
    EXPECT_EQ(::waitpid(game, nullptr, WNOHANG), 0) << "the game is still running";
    EXPECT_EQ(readJson(dir + "/data/prefs.json")["values"][keys::başlangıçhakkı]["int"], 3);

    // A polite kill is a quit: the game ends cleanly.
    ::kill(game, SIGTERM);
    int status = 0;
    ::waitpid(game, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << " " << readBytes(dir + "/err.txt");
    silent.release();
}

// ---------------------------------------------------------------------------------------------
// Told to quit by a signal

/// Waits for the child for up to limit; its exit status, or -1 (then it is killed).
int exitStatusWithin(pid_t pid, std::chrono::seconds limit) {
    int status = 0;
    // Polls without blocking. The call that returns the pid has also reaped the child and filled
    // status, so it must not be waited for again.
    const bool ended = testsupport::pollUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, limit);
    if (!ended) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        // The child has been killed and reaped by now, so a hung program does not outlive its
        // case. -1 cannot be confused with an exit code, which is 0 or more.
        return -1;
    }
    // Death by a signal gives 128 plus its number, as in a shell: a program that did not handle
    // SIGTERM (15) would give 143 and fail the check for 0.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(Signals, TermIntAndHangUpEndTheRunAsAClosedWindowDoesWithTheStoreSaved) {
    testsupport::SilentServer silent;
    std::unique_ptr<VirtualDisplay> display;
    if (haveXvfb()) display = std::make_unique<VirtualDisplay>();
    struct Mode {
        const char* name;
        bool window;
        const char* then;  // what the script does once it has started; no script file: it comes on stdin
    };
    // The three modes are three places where a run can be stuck when the signal comes: inside a
    // script's sleep, in a read on its input, and in the window's frame loop.
    const Mode modes[] = {
        {"headless, in a long sleep of its script", false, "sleep 600000\n"},
        {"headless, waiting for the next line on its input", false, nullptr},
        {"in a window", true, ""},
    };
    for (const Mode& mode : modes) {
        if (mode.window && (!display || display->name().empty())) {
            std::printf("[ signals ] %s: skipped, no Xvfb\n", mode.name);
            continue;
        }
        for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
            SCOPED_TRACE(std::string(mode.name) + ", " + strsignal(signal));
            const std::string dir = freshDir("signal");
            const std::string started = "wait 10\nstate " + dir + "/started.json\n";
            std::vector<std::string> args = {"--scene",     "oyunsahnesi", "--data-dir",
                                             dir + "/data", "--probe-url", silent.url()};
            if (!mode.window) args.push_back("--headless");
            // -1 in both places marks that no pipe was made, which the later checks and
            // startWindowed's input argument rely on.
            int input[2] = {-1, -1};
            if (mode.then) {
                writeFile(dir + "/script.txt", started + mode.then);
                args.insert(args.end(), {"--script", dir + "/script.txt"});
            } else {
                ASSERT_EQ(::pipe2(input, O_CLOEXEC), 0);
                args.insert(args.end(), {"--script", "-"});
            }
            pid_t game = startWindowed(display ? display->name() : "", args, dir + "/err.txt", input[0]);
            ASSERT_GT(game, 0);
            // The parent drops its copy of the read end but keeps the write end open until the
            // program has ended. If it closed that too, the program would see the end of its input
            // and not be waiting for a line.
            if (input[0] >= 0) {
                ::close(input[0]);
                ASSERT_EQ(::write(input[1], started.data(), started.size()), ssize_t(started.size()));
            }
            ASSERT_TRUE(
                testsupport::pollUntil([&] { return fs::exists(dir + "/started.json"); }, std::chrono::seconds(30)))
                << readBytes(dir + "/err.txt");
            // No file yet, so the one read after the signal must come from the way out.
            ASSERT_FALSE(fs::exists(dir + "/data/prefs.json")) << "the run's lives are not saved before the end";

            ::kill(game, signal);
            // Ten seconds is the limit for leaving whatever the program was waiting in; after that
            // it is killed and -1 fails the check.
            EXPECT_EQ(exitStatusWithin(game, std::chrono::seconds(10)), 0) << readBytes(dir + "/err.txt");
            if (input[1] >= 0) ::close(input[1]);
            EXPECT_EQ(readJson(dir + "/data/prefs.json")["values"][keys::başlangıçhakkı]["int"], 3)
                << "the end flushed the store";
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Screenshots and states that cannot be written

TEST(FailedOutput, AShotOrStateThatCannotBeWrittenIsSaidOnceAndEndsTheRunWithStatusOne) {
    const std::string dir = freshDir("output");
    const std::string fullDir = dir + "/full";
    fs::create_directory(fullDir);
    std::unique_ptr<Tmpfs> full;
    if (::geteuid() == 0) full = std::make_unique<Tmpfs>(fullDir, "64k");
    // Past this branch a non-null full means a disk that is mounted and filled. A mount that
    // failed is dropped, so the later test of the pointer is enough to decide on the full-disk
    // cases.
    if (full && full->mounted()) {
        std::ofstream filler(fullDir + "/filler", std::ios::binary);
        std::string block(4096, 'x');
        // Writes and flushes block by block until the tmpfs refuses one. The filler remains and
        // holds the space during the runs below.
        while (filler.write(block.data(), std::streamsize(block.size())) && filler.flush()) {
        }
    } else {
        full.reset();
    }
    struct Case {
        const char* name;
        std::string command;
        std::string file;
        const char* says;
    };
    std::vector<Case> cases = {
        {"state into a folder that is not there", "state", dir + "/missing/state.json", "cannot write the state to"},
        {"shot into a folder that is not there", "shot", dir + "/missing/shot.png", "Screenshot failed"},
    };
    if (full) {
        cases.push_back({"state on a full disk", "state", fullDir + "/state.json", "cannot write the state to"});
        cases.push_back({"shot on a full disk", "shot", fullDir + "/shot.png", "Screenshot failed"});
    } else {
        std::printf("[ output ] full-disk cases skipped: no tmpfs can be mounted here (needs root)\n");
    }
    auto play = [&](const std::string& commands) {
        // The script waits on after the commands and ends with a normal quit, so a failure has
        // frames left in which it could be repeated, and status 1 can only come from the failed
        // output being remembered.
        writeFile(dir + "/script.txt", "wait 3\n" + commands + "wait 2\nquit\n");
        return runGame({"--headless", "--scene", "anamenü", "--data-dir", dir + "/data", "--probe-url",
                        "http://127.0.0.1:9/", "--script", dir + "/script.txt"});
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = play(c.command + " " + c.file + "\n");
        EXPECT_EQ(r.status, 1) << r.err;
        int lines = 0;
        // Starts again one character past the last hit, to count how often the message appears. A
        // single find would not notice a failure reported on several frames.
        for (size_t at = r.err.find(c.says); at != std::string::npos; at = r.err.find(c.says, at + 1)) ++lines;
        EXPECT_EQ(lines, 1) << r.err;
        EXPECT_NE(r.err.find(c.file), std::string::npos) << r.err;
        // On the full disk the file might have been created before the write failed, so its
        // absence shows that the remains were removed.
        EXPECT_FALSE(fs::exists(c.file)) << "nothing cut short is left";
    }
    // The same commands with somewhere to write end well.
    auto r = play("state " + dir + "/state.json\nshot " + dir + "/shot.png\n");
    // The control for the cases above: with a writable folder the same script gives 0, so the 1 is
    // not caused by the commands themselves.
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(readJson(dir + "/state.json").is_object());
    // A size over 1000 bytes rules out an empty file or a bare header.
    EXPECT_GT(fs::file_size(dir + "/shot.png"), 1000u);
}

}  // namespace
