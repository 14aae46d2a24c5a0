// End-to-end runs of the real program around the connection check: a probe address that refuses
// connections, a local server that answers with or without a body, and one that never answers.
//
// Headless frames run back to back and a frame takes microseconds, while a probe takes real time
// on the local network. The scripts therefore let a generous number of frames pass before they
// read the state; only states that nothing changes any more are checked (the message once shown
// stays, the menu once reached stays while the server answers).

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/local_http_server.h"
#include "support/run_binary.h"
#include "support/test_engine.h"

namespace fs = std::filesystem;
using testsupport::LocalHttpServer;
using testsupport::readJson;
using testsupport::Reply;
using testsupport::runGame;
using testsupport::writeFile;

namespace {

constexpr const char* kFailed = "Failed to connect to network";
constexpr const char* kCheckScene = "girişinternetkontrolü";
// Long enough for several probes on the loopback interface, even under the sanitizers.
const std::string kSettle = "wait 1000000\n";

struct Outcome {
    testsupport::RunResult result;
    nlohmann::json state;
};

/// Runs the headless program with the script; the script's "state" command writes STATE.
Outcome play(const std::string& label, const std::string& probeUrl, const std::string& script,
             std::vector<std::string> extra = {}) {
    const std::string dir = testsupport::freshDir("e2e-" + label);
    std::string text = script;
    for (size_t at; (at = text.find("STATE")) != std::string::npos;) text.replace(at, 5, dir + "/state.json");
    writeFile(dir + "/script.txt", text);
    std::vector<std::string> args = {"--headless", "--frames",          "3000000",     "--data-dir", dir,
                                     "--script",   dir + "/script.txt", "--probe-url", probeUrl};
    args.insert(args.end(), extra.begin(), extra.end());
    Outcome run;
    run.result = runGame(args);
    run.state = readJson(dir + "/state.json");
    return run;
}

int textsShowing(const nlohmann::json& state, const std::string& value) {
    int count = 0;
    for (const auto& [name, text] : state["texts"].items()) count += text == value ? 1 : 0;
    return count;
}

TEST(ConnectivityEndToEnd, RefusedProbeSendsTheMenuToTheCheckScreenWithTheMessage) {
    testsupport::RefusingPort refusing;
    const std::string url = "http://127.0.0.1:" + std::to_string(refusing.port()) + "/";
    Outcome run = play("refused", url, kSettle + "state STATE\nquit\n");

    ASSERT_EQ(run.result.status, 0) << run.result.err;
    ASSERT_TRUE(run.state.is_object());
    EXPECT_EQ(run.state["scene"], kCheckScene);
    EXPECT_EQ(run.state["buildIndex"], 3);
    EXPECT_EQ(run.state["texts"]["mesaj"], kFailed);
    EXPECT_TRUE(run.state["buttons"]["kontrolbutonu"]["active"].get<bool>());
    EXPECT_TRUE(run.state["buttons"]["iptalbutonu"]["active"].get<bool>());
}

TEST(ConnectivityEndToEnd, AnsweringServerTakesTheCheckScreenBackToTheMenu) {
    LocalHttpServer server;
    server.route("/", {200, "ok", {}, false, {}});
    Outcome run = play("online", server.url("/"), kSettle + "state STATE\nquit\n", {"--scene", kCheckScene});

    ASSERT_EQ(run.result.status, 0) << run.result.err;
    ASSERT_TRUE(run.state.is_object());
    EXPECT_EQ(run.state["scene"], "anamenü");
    EXPECT_EQ(textsShowing(run.state, kFailed), 0);
    // The check screen's probe, then the menu's two.
    EXPECT_EQ(server.requestsSeen(), 3u);
}

TEST(ConnectivityEndToEnd, RetryPressedOftenWhileOfflineLeavesOneMessage) {
    // The server answers with an empty body: offline, and every probe is counted.
    LocalHttpServer server;
    server.route("/", {204, "", {}, false, {}});
    Outcome run = play("retry", server.url("/"),
                       kSettle + "click kontrolbutonu\nwait 2\nclick kontrolbutonu\nwait 2\nclick kontrolbutonu\n" +
                           "wait 2\nclick kontrolbutonu\n" + kSettle + "state STATE\nquit\n",
                       {"--scene", kCheckScene});

    ASSERT_EQ(run.result.status, 0) << run.result.err;
    ASSERT_TRUE(run.state.is_object());
    EXPECT_EQ(run.state["scene"], kCheckScene);
    EXPECT_EQ(run.state["texts"]["mesaj"], kFailed);
    EXPECT_EQ(textsShowing(run.state, kFailed), 1);
    EXPECT_EQ(server.requestsSeen(), 5u);
}

TEST(ConnectivityEndToEnd, CancelQuitsAtOnceWithProbesPending) {
    LocalHttpServer server;
    server.route("/", {200, "ok", {}, true, {}});
    Outcome run = play("cancel", server.url("/"),
                       "wait 10\nclick kontrolbutonu\nwait 2\nclick iptalbutonu\nwait 5\nstate STATE\n",
                       {"--scene", kCheckScene});
    server.release();

    EXPECT_EQ(run.result.status, 0) << run.result.err;
    // The program ended with the click, before the state line a few frames later.
    EXPECT_TRUE(run.state.is_null());
}

}  // namespace
