// The real program without a display: no window means one line and status 1, never a window that
// shows nowhere; SDL's offscreen driver only when SDL_VIDEODRIVER asks for it.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <thread>

#include "support/run_binary.h"
#include "support/test_engine.h"

namespace fs = std::filesystem;

namespace {

struct Outcome {
    int status = -1;  ///< the exit status; -1 when it had to be killed
    std::string out, err;
};

/// Runs the program with these environment variables set (a value) or removed (none), the rest
/// as the test's; killed when it has not ended within 20 s.
Outcome runWithEnvironment(const std::vector<std::string>& args,
                           const std::map<std::string, std::optional<std::string>>& env, const std::string& dir) {
    const std::string outPath = dir + "/out.txt", errPath = dir + "/err.txt";
    pid_t pid = ::fork();
    if (pid == 0) {
        for (const auto& [name, value] : env) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
        std::vector<std::string> copy = args;
        std::string bin = TOPKULE_BINARY;
        std::vector<char*> argv = {bin.data()};
        for (auto& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (!std::freopen(outPath.c_str(), "w", stdout) || !std::freopen(errPath.c_str(), "w", stderr)) _exit(126);
        ::execv(bin.c_str(), argv.data());
        _exit(127);
    }
    Outcome o;
    int ws = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (::waitpid(pid, &ws, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &ws, 0);
            ws = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (ws != -1 && WIFEXITED(ws)) o.status = WEXITSTATUS(ws);
    o.out = testsupport::readText(outPath);
    o.err = testsupport::readText(errPath);
    return o;
}

const std::optional<std::string> kRemoved;

}  // namespace

TEST(NoDisplay, WithoutADisplayTheProgramSaysSoOnceAndExitsOneHavingWrittenNothing) {
    const std::string dir = testsupport::freshDir("no-display");
    const std::string data = dir + "/data";
    fs::create_directories(data);
    const std::map<std::string, std::optional<std::string>> none = {
        {"DISPLAY", kRemoved}, {"WAYLAND_DISPLAY", kRemoved}, {"SDL_VIDEODRIVER", kRemoved}};
    struct Case {
        std::vector<std::string> args;
        std::map<std::string, std::optional<std::string>> env;
        std::string says;
    } cases[] = {
        // SDL would fall back to its offscreen driver: with --frames 1 that ended with 0, without
        // it the program never ended.
        {{"--frames", "1"}, none, "neither DISPLAY nor WAYLAND_DISPLAY is set"},
        {{}, none, "neither DISPLAY nor WAYLAND_DISPLAY is set"},
        {{"--scene", "oyunsahnesi", "--autoplay"}, none, "neither DISPLAY nor WAYLAND_DISPLAY is set"},
        // SDL's video starts here: X and the video drivers keep allocations to the end (D-Bus's),
        // and the leak check is for our own code.
        {{"--frames", "1"},
         {{"DISPLAY", ":4242"},
          {"WAYLAND_DISPLAY", kRemoved},
          {"SDL_VIDEODRIVER", kRemoved},
          {"ASAN_OPTIONS", "detect_leaks=0"}},
         "x11 not available"},
        {{"--frames", "1"},
         {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"SDL_VIDEODRIVER", ""}},
         "neither DISPLAY nor WAYLAND_DISPLAY is set"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--data-dir", data};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Outcome o = runWithEnvironment(args, c.env, dir);
        SCOPED_TRACE(c.says);
        EXPECT_EQ(o.status, 1) << o.err;
        EXPECT_EQ(o.err, "topkule: no display found (" + c.says +
                             "); use --headless or a virtual display (xvfb-run -a topkule)\n");
        EXPECT_EQ(o.out, "");
        EXPECT_TRUE(fs::is_empty(data));
    }
}

TEST(NoDisplay, SdlsOffscreenDriverAndHeadlessRunsAreWhatWasAskedFor) {
    const std::string dir = testsupport::freshDir("no-display-asked");
    struct Case {
        std::vector<std::string> args;
        std::map<std::string, std::optional<std::string>> env;
    } cases[] = {
        {{"--frames", "3"},
         {{"DISPLAY", kRemoved},
          {"WAYLAND_DISPLAY", kRemoved},
          {"SDL_VIDEODRIVER", "offscreen"},
          {"SDL_AUDIODRIVER", "dummy"},
          {"ASAN_OPTIONS", "detect_leaks=0"}}},
        {{"--headless", "--frames", "3"},
         {{"DISPLAY", kRemoved}, {"WAYLAND_DISPLAY", kRemoved}, {"SDL_VIDEODRIVER", kRemoved}}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--data-dir", dir + "/data", "--probe-url", "http://127.0.0.1:9/"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Outcome o = runWithEnvironment(args, c.env, dir);
        EXPECT_EQ(o.status, 0) << c.args.front() << ": " << o.err;
        EXPECT_EQ(o.err.find("no display"), std::string::npos) << o.err;
    }
}
