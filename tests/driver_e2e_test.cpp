// An outside player driving the real program frame by frame through pipes: the script arrives on
// standard input as it is sent ("--script -"), and "state -" answers with one line of JSON on
// standard output, which carries nothing else.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "support/local_http_server.h"
#include "support/run_binary.h"
#include "support/test_engine.h"

namespace {

/// The program with pipes on its standard input and output; its standard error goes to a file.
class Driven {
public:
    explicit Driven(const std::vector<std::string>& args) : errPath_(testsupport::freshDir("driven") + "/err") {
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            int err = ::open(errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(err, 2);
            std::vector<std::string> copy = args;
            std::string bin = TOPKULE_BINARY;
            std::vector<char*> argv{bin.data()};
            for (auto& a : copy) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(bin.c_str(), argv.data());
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        toGame_ = in[1];
        fromGame_ = out[0];
    }
    ~Driven() {
        if (toGame_ >= 0) ::close(toGame_);
        if (fromGame_ >= 0) ::close(fromGame_);
        if (pid_ > 0 && status_ < 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    Driven(const Driven&) = delete;
    Driven& operator=(const Driven&) = delete;

    void send(const std::string& lines) {
        ASSERT_EQ(::write(toGame_, lines.data(), lines.size()), ssize_t(lines.size()));
    }

    /// The next line the program writes, or nothing once it has closed its output or after 30 s.
    std::optional<std::string> line() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (;;) {
            if (size_t end = buffer_.find('\n'); end != std::string::npos) {
                std::string l = buffer_.substr(0, end);
                buffer_.erase(0, end + 1);
                return l;
            }
            pollfd p{fromGame_, POLLIN, 0};
            if (std::chrono::steady_clock::now() > deadline || ::poll(&p, 1, 1000) < 0) return std::nullopt;
            if (p.revents == 0) continue;
            char chunk[65536];
            const ssize_t n = ::read(fromGame_, chunk, sizeof chunk);
            if (n <= 0) return std::nullopt;
            buffer_.append(chunk, size_t(n));
        }
    }

    nlohmann::json state() {
        std::optional<std::string> l = line();
        return l ? nlohmann::json::parse(*l, nullptr, false) : nlohmann::json();
    }

    /// Closes the input; whatever else the program writes; its exit status.
    int finish(std::vector<std::string>& rest) {
        ::close(toGame_);
        toGame_ = -1;
        while (std::optional<std::string> l = line()) rest.push_back(*l);
        int ws = 0;
        ::waitpid(pid_, &ws, 0);
        status_ = WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
        return status_;
    }

    std::string err() const { return testsupport::readText(errPath_); }

private:
    std::string errPath_;
    pid_t pid_ = -1;
    int toGame_ = -1, fromGame_ = -1;
    int status_ = -1;
    std::string buffer_;
};

class OutsidePlayer : public ::testing::Test {
protected:
    std::vector<std::string> args() {
        return {"--headless", "--scene",     "oyunsahnesi", "--seed",   "3", "--data-dir",
                dir,          "--probe-url", silent.url(),  "--script", "-"};
    }
    testsupport::SilentServer silent;  // the probe never answers: the run stays on the game scene
    std::string dir = testsupport::freshDir("driver");
};

TEST_F(OutsidePlayer, FramesAdvanceExactlyAsAskedAndPressesAct) {
    Driven game(args());
    game.send("state -\n");
    nlohmann::json s = game.state();
    ASSERT_TRUE(s.is_object()) << game.err();
    EXPECT_EQ(s["frame"], 0);
    EXPECT_EQ(s["scene"], "oyunsahnesi");

    struct Step {
        const char* lines;
        int frame;
    };
    const Step steps[] = {{"wait 1\nstate -\n", 1}, {"wait 1\nstate -\n", 2}, {"wait 10\nstate -\n", 12}};
    for (const Step& step : steps) {
        game.send(step.lines);
        s = game.state();
        ASSERT_TRUE(s.is_object()) << game.err();
        EXPECT_EQ(s["frame"], step.frame) << step.lines;
    }
    const double x0 = s["ball"]["x"];
    // A finger on the right button for half a second: the ball rolls right.
    game.send("press Sağagit\nwait 30\nrelease Sağagit\nstate -\n");
    s = game.state();
    ASSERT_TRUE(s.is_object()) << game.err();
    EXPECT_EQ(s["frame"], 42);
    EXPECT_GT(s["ball"]["x"].get<double>(), x0 + 0.2);
    // The lean form: the same ball and frame, a fraction of the objects (the stars of the whole
    // column are left out).
    game.send("state -\nstate - view\n");
    std::optional<std::string> fullLine = game.line(), leanLine = game.line();
    ASSERT_TRUE(fullLine && leanLine) << game.err();
    const nlohmann::json full = nlohmann::json::parse(*fullLine), lean = nlohmann::json::parse(*leanLine);
    EXPECT_EQ(lean["ball"], full["ball"]);
    EXPECT_EQ(lean["frame"], 42);
    EXPECT_LT(leanLine->size() * 10, fullLine->size()) << leanLine->size() << " of " << fullLine->size();
    EXPECT_LT(lean["objects"].size() * 10, full["objects"].size());
    game.send("click Oyunudurdurvedeametbutonu\nwait 2\nstate -\n");
    s = game.state();
    EXPECT_EQ(s["timeScale"], 0.0) << "the pause button answered";

    game.send("wait 5\n");
    std::vector<std::string> rest;
    EXPECT_EQ(game.finish(rest), 0) << game.err();
    EXPECT_TRUE(rest.empty()) << "nothing but the states goes to standard output: " << rest.front();
    // The end of the input quit the game as a closed window does: the store was saved.
    EXPECT_EQ(testsupport::readJson(dir + "/prefs.json")["values"]["başlangıçhakkı"]["int"], 3);
}

TEST_F(OutsidePlayer, AMalformedLineStopsTheRunThereWithItsNumber) {
    Driven game(args());
    game.send("state -\nwait 2\n# fine so far\nfly away\nstate -\n");
    nlohmann::json s = game.state();
    ASSERT_TRUE(s.is_object()) << game.err();
    std::vector<std::string> rest;
    EXPECT_EQ(game.finish(rest), 2);
    EXPECT_TRUE(rest.empty()) << "nothing after the bad line ran";
    const std::string err = game.err();
    EXPECT_NE(err.find("topkule: -: script line 4: unknown command 'fly'"), std::string::npos) << err;
}

TEST_F(OutsidePlayer, ASecondCopyOnTheSameFolderSaysSoAndPlaysWithoutSaving) {
    Driven first(args());
    first.send("state -\n");
    ASSERT_TRUE(first.state().is_object()) << first.err();  // started, holding the folder

    auto second = testsupport::runGame(
        {"--headless", "--frames", "30", "--scene", "oyunsahnesi", "--data-dir", dir, "--probe-url", silent.url()});
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_NE(second.err.find("another copy of the game is using " + dir), std::string::npos) << second.err;
    EXPECT_EQ(std::count(second.err.begin(), second.err.end(), '\n'), 1) << second.err;
    EXPECT_FALSE(std::filesystem::exists(dir + "/prefs.json")) << "the second copy saved";

    std::vector<std::string> rest;
    EXPECT_EQ(first.finish(rest), 0) << first.err();
    EXPECT_TRUE(std::filesystem::exists(dir + "/prefs.json")) << "the first copy saves as ever";
}

}  // namespace
