// End-to-end runs of the real program: bad input is refused before anything is written, and a
// scripted headless run leaves a state file that an outside driver can read.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "support/local_http_server.h"
#include "support/run_binary.h"
#include "support/test_engine.h"

namespace fs = std::filesystem;
using testsupport::readJson;
using testsupport::runGame;
using testsupport::writeFile;

namespace {

/// Every name in the folder with its bytes.
std::map<std::string, std::string> folderContents(const std::string& dir) {
    std::map<std::string, std::string> contents;
    for (const auto& entry : fs::directory_iterator(dir))
        contents[entry.path().filename().string()] = testsupport::readText(entry.path().string());
    return contents;
}

TEST(AppEndToEnd, BadInputIsRefusedWithOneLineAndExitTwoTouchingNothing) {
    std::string dir = testsupport::freshDir("e2e-bad");
    std::string script = dir + "/bad.txt";
    writeFile(script, "wait 2\npress Sağagit\nfly away\n");
    // A store opened here would move the damaged file aside and remove the temp file.
    const std::string prefs = dir + "/prefs";
    fs::create_directories(prefs);
    writeFile(prefs + "/prefs.json", "{\"format\": 1, \"values\": {cut");
    writeFile(prefs + "/prefs.json.tmp", "left by a crash");
    const auto before = folderContents(prefs);
    struct Case {
        std::vector<std::string> args;
        std::string says;
    } cases[] = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"--frames", "ten"}, "--frames"},
        {{"--window", "12"}, "--window"},
        {{"--window", "8193x960"}, "--window"},
        {{"--ads", "maybe"}, "--ads"},
        {{"--probe-url"}, "--probe-url takes an address"},
        {{"--script", dir + "/missing.txt"}, "cannot read script"},
        {{"--script", dir}, "cannot read script"},
        {{"--script", script}, "script line 3: unknown command 'fly'"},
        {{"--scene", "nowhere"}, "no scene named nowhere"},
    };
    for (auto& c : cases) {
        std::vector<std::string> args = {"--headless", "--frames", "5", "--data-dir", prefs};
        args.insert(args.end(), c.args.begin(), c.args.end());
        auto r = runGame(args);
        EXPECT_EQ(r.status, 2) << c.says;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(folderContents(prefs), before) << c.says;
    }
}

TEST(AppEndToEnd, HelpListsTheGamesOwnOptionsAndWritesNothing) {
    std::string dir = testsupport::freshDir("e2e-help");
    auto r = runGame({"--data-dir", dir, "--help"});
    EXPECT_EQ(r.status, 0) << r.err;
    for (const char* line :
         {"\n  --probe-url URL   address of the connectivity probe\n",
          "\n  --ads MODE        simulated advert network: fill, nofill or slow (default fill)\n",
          "\n  --autoplay        a demo player plays the run\n", "\n  --help            this text\n"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << r.out;
    EXPECT_FALSE(fs::exists(dir + "/prefs.json"));
}

TEST(AppEndToEnd, ScriptedHeadlessRunWritesTheStateFile) {
    // The probe waits on a server that holds its answer: the run stays on the game scene.
    testsupport::LocalHttpServer silent;
    testsupport::Reply held;
    held.held = true;
    silent.route("/", held);
    std::string dir = testsupport::freshDir("e2e-state");
    std::string script = dir + "/run.txt";
    writeFile(script,
              "# roll right for half a second, then read the state\n"
              "wait 30\n"
              "press Sağagit\n"
              "wait 30\n"
              "release Sağagit\n"
              "state " +
                  dir +
                  "/state.json\n"
                  "shot " +
                  dir +
                  "/shot.png\n"
                  "quit\n");
    auto r = runGame({"--headless", "--scene", "oyunsahnesi", "--seed", "3", "--data-dir", dir, "--script", script,
                      "--probe-url", silent.url("/"), "--frames", "600"});
    silent.release();
    ASSERT_EQ(r.status, 0) << r.err;
    auto s = readJson(dir + "/state.json");
    ASSERT_TRUE(s.is_object());
    EXPECT_EQ(s["scene"], "oyunsahnesi");
    EXPECT_EQ(s["buildIndex"], 1);
    EXPECT_EQ(s["frame"], 60);
    EXPECT_EQ(s["timeScale"], 1.0);
    EXPECT_EQ(s["prefs"]["başlangıçhakkı"], 3);
    EXPECT_EQ(s["texts"]["haktexti"], "x3");
    EXPECT_EQ(s["texts"]["altınsayısıtexti"], "0$");
    EXPECT_EQ(s["texts"]["yükselti"].get<std::string>().back(), 'M');
    // The ball rolled right and is still simulated; the camera waits below its follow line.
    EXPECT_GT(s["ball"]["x"].get<double>(), 0.2);
    EXPECT_TRUE(s["ball"]["simulated"].get<bool>());
    EXPECT_TRUE(s["camera"].contains("y"));
    for (const char* b : {"Sağagit", "Solagit", "Zıplaa"}) {
        ASSERT_TRUE(s["buttons"].contains(b)) << b;
        EXPECT_TRUE(s["buttons"][b]["active"].get<bool>());
        EXPECT_GT(s["buttons"][b]["w"].get<double>(), 40.0);
    }
    EXPECT_FALSE(s["buttons"]["Yenidenbaşlatbutonu"]["active"].get<bool>());  // result screen hidden
    EXPECT_GE(s["tags"]["zemin"].get<int>(), 5);
    EXPECT_TRUE(s["objects"].is_array());
    EXPECT_TRUE(s.contains("log"));
    EXPECT_TRUE(fs::exists(dir + "/shot.png"));
    EXPECT_GT(fs::file_size(dir + "/shot.png"), 10000u);
    // The clean exit left the run's lives on disk.
    auto prefs = readJson(dir + "/prefs.json");
    EXPECT_EQ(prefs["values"]["başlangıçhakkı"]["int"], 3);
}

TEST(AppEndToEnd, SameSeedAndScriptGiveTheSameState) {
    // A probe that never answers keeps the network out of the run: everything else is the
    // seed, the script and the fixed frame time.
    testsupport::LocalHttpServer silent;
    testsupport::Reply held;
    held.held = true;
    silent.route("/", held);
    std::vector<std::string> finals;
    for (int run = 0; run < 2; ++run) {
        std::string d = testsupport::freshDir("e2e-det");
        std::string sc = d + "/s.txt";
        writeFile(sc,
                  "wait 20\npress Sağagit\nwait 25\nrelease Sağagit\nclick Zıplaa\nwait 40\n"
                  "press Solagit\nwait 50\nrelease Solagit\nstate " +
                      d + "/state.json\nquit\n");
        auto r = runGame({"--headless", "--scene", "oyunsahnesi", "--seed", "11", "--data-dir", d, "--script", sc,
                          "--probe-url", silent.url("/")});
        ASSERT_EQ(r.status, 0) << r.err;
        auto s = readJson(d + "/state.json");
        ASSERT_TRUE(s.is_object());
        finals.push_back(s.dump());
    }
    silent.release();
    EXPECT_TRUE(finals[0] == finals[1]) << "two runs of the same seed and script differ";
}

}  // namespace
