// The real program against a hostile tester's second round, one row per way in: the files it
// reads (nested, repeated keys, unusable numbers), the places it writes to (FIFOs, devices,
// links, a pipe nobody reads, closed standard descriptors), signals while it waits, two copies on
// one folder, a flood of clicks, hostile probe servers on 127.0.0.1, and the command line. Every
// row runs the program built beside these tests, so the table holds against the release build
// and the sanitizer builds alike. docs/robustness.md says what each of them gets.

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/hostile_http_server.h"
#include "support/local_http_server.h"
#include "support/poll.h"

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using std::chrono::milliseconds;
using std::chrono::seconds;
using Clock = std::chrono::steady_clock;

/// A folder of its own under the temporary folder, removed with everything in it.
class Folder {
public:
    Folder() {
        std::string pattern = (fs::temp_directory_path() / "topkule-hostile-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~Folder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

json readJson(const std::string& path) { return json::parse(readBytes(path), nullptr, false); }

/// How many times text stands in haystack.
int count(const std::string& haystack, const std::string& text) {
    int n = 0;
    for (size_t at = haystack.find(text); at != std::string::npos; at = haystack.find(text, at + 1)) ++n;
    return n;
}

std::vector<std::string> namesStartingWith(const std::string& dir, const std::string& prefix) {
    std::vector<std::string> found;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().rfind(prefix, 0) == 0) found.push_back(e.path().string());
    return found;
}

// ---------------------------------------------------------------------------------------------
// The program as a child process

constexpr int kNull = -1;    ///< the standard descriptor opened on /dev/null
constexpr int kClosed = -2;  ///< the standard descriptor closed

struct Launch {
    std::vector<std::string> args;
    int in = kNull;
    int out = kNull;
    std::string err;                                       ///< the file stderr goes to
    std::vector<std::pair<std::string, std::string>> env;  ///< set in the child
};

pid_t spawn(const Launch& l) {
    std::vector<std::string> copy = l.args;
    std::string bin = TOPKULE_BINARY;
    std::vector<char*> argv{bin.data()};
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    // The child: its descriptors first, the closed ones last so that nothing takes their numbers.
    const int err = ::open(l.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (err < 0 || null < 0) ::_exit(126);
    ::dup2(l.in >= 0 ? l.in : null, 0);
    ::dup2(l.out >= 0 ? l.out : null, 1);
    ::dup2(err, 2);
    if (l.in == kClosed) ::close(0);
    if (l.out == kClosed) ::close(1);
    for (const auto& [name, value] : l.env) ::setenv(name.c_str(), value.c_str(), 1);
    ::execv(bin.c_str(), argv.data());
    ::_exit(127);
}

/// Kills and reaps the child when a row ends before it has (a failed assertion returns early), so
/// that no copy of the program is left running.
struct Reaper {
    pid_t pid;
    ~Reaper() {
        if (pid > 0 && ::waitpid(pid, nullptr, WNOHANG) == 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
};

/// The child's exit status, 128 + the signal that ended it, or -1 when it had not ended within
/// the limit (it is then killed).
int statusWithin(pid_t pid, seconds limit) {
    int status = 0;
    if (!testsupport::pollUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, limit)) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

struct Ran {
    int status = -1;
    std::string err;
};

/// Runs the program to its end (at most limit) with these descriptors.
Ran run(const Folder& dir, Launch l, seconds limit = seconds(120)) {
    if (l.err.empty()) l.err = dir / "stderr.txt";
    Ran r;
    const pid_t pid = spawn(l);
    r.status = statusWithin(pid, limit);
    r.err = readBytes(l.err);
    return r;
}

/// A headless run with a script file; the probe on a server that accepts and never answers, so
/// that nothing but the row changes the scene.
Ran play(const Folder& dir, const std::string& script, std::vector<std::string> extra = {},
         const std::string& data = "data") {
    static testsupport::SilentServer silent;
    writeBytes(dir / "script.txt", script);
    Launch l;
    l.args = {"--headless", "--data-dir", dir / data, "--script", dir / "script.txt", "--probe-url", silent.url()};
    l.args.insert(l.args.end(), extra.begin(), extra.end());
    return run(dir, l);
}

/// A pipe; the test holds both ends until it closes one.
struct Pipe {
    int fds[2] = {-1, -1};
    Pipe() {
        if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    }
    ~Pipe() {
        closeReader();
        closeWriter();
    }
    void closeReader() {
        if (fds[0] >= 0) ::close(fds[0]);
        fds[0] = -1;
    }
    void closeWriter() {
        if (fds[1] >= 0) ::close(fds[1]);
        fds[1] = -1;
    }
    size_t waiting() const {
        int n = 0;
        ::ioctl(fds[0], FIONREAD, &n);
        return size_t(n);
    }
    bool send(const std::string& text) const {
        return ::write(fds[1], text.data(), text.size()) == ssize_t(text.size());
    }
};

/// A save of the game's keys, in the file's own form.
std::string saved(const std::string& values) { return R"({"format": 1, "values": {)" + values + "}}"; }

// ---------------------------------------------------------------------------------------------
// The rows

struct Row {
    const char* name;
    std::function<void()> body;
};

// 1. A small settings file of nested brackets: the sound button neither eats the machine nor
//    writes gigabytes; the file it writes reads back.
void nestedSettingsFile() {
    Folder dir;
    fs::create_directory(dir / "data");
    const std::string nested = "{\"a\":" + std::string(32748, '[') + std::string(32748, ']') + "}";
    ASSERT_LT(nested.size(), 65536u);
    writeBytes(dir / "data/settings.json", nested);
    const Ran r = play(dir, "wait 3\nclick Sesbutonu\nwait 2\nstate " + dir / "s.json" + "\nquit\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(count(r.err, "settings.json is damaged; sound is on (nested deeper than"), 1) << r.err;
    EXPECT_LE(fs::file_size(dir / "data/settings.json"), 64u * 1024u);
    EXPECT_EQ(readJson(dir / "data/settings.json"), (json{{"sound", false}}));
}

// 1. The same brackets in the preference file: set aside whole at the start, no stack overflow.
void nestedPreferenceFile() {
    Folder dir;
    fs::create_directory(dir / "data");
    const std::string nested = saved("\"a\": " + std::string(500000, '[') + std::string(500000, ']'));
    writeBytes(dir / "data/prefs.json", nested);
    const Ran r = play(dir, "wait 3\nstate " + dir / "s.json" + "\nquit\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(count(r.err, "prefs.json is damaged (nested deeper than"), 1) << r.err;
    const auto aside = namesStartingWith(dir / "data", "prefs.json.damaged-");
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_TRUE(readBytes(aside[0]) == nested);
    EXPECT_TRUE(readJson(dir / "s.json").is_object());
}

// 2, 3. A state or shot whose place holds a FIFO nobody reads, a private /dev/full, a folder or a
//    link: refused at once with one line and status 1, and the thing is there as it was.
void outputsOntoThingsThatAreNotFiles() {
    Folder dir, outside;
    struct Thing {
        const char* name;
        std::function<bool(const std::string&)> make;
        const char* kind;
    };
    const Thing things[] = {
        {"fifo", [](const std::string& p) { return ::mkfifo(p.c_str(), 0644) == 0; }, "a FIFO"},
        {"full", [](const std::string& p) { return ::mknod(p.c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0; },
         "a device"},
        {"folder", [](const std::string& p) { return ::mkdir(p.c_str(), 0755) == 0; }, "a folder"},
        {"link",
         [&outside](const std::string& p) {
             writeBytes(outside / "theirs", "not yours");
             return ::symlink((outside / "theirs").c_str(), p.c_str()) == 0;
         },
         "a link"},
    };
    for (const Thing& t : things) {
        for (const std::string command : {"state", "shot"}) {
            SCOPED_TRACE(command + " onto " + t.name);
            const std::string target = dir / (command + "-" + t.name);
            if (!t.make(target)) {
                std::printf("[ hostile ] %s: cannot be made here (%s), skipped\n", t.name, std::strerror(errno));
                continue;
            }
            struct stat before {};
            ASSERT_EQ(::lstat(target.c_str(), &before), 0);
            const Ran r = play(dir, "wait 2\n" + command + " " + target + "\nwait 2\nquit\n");
            EXPECT_EQ(r.status, 1) << r.err;
            EXPECT_EQ(count(r.err, target + ": it is " + t.kind + ", not a regular file"), 1) << r.err;
            struct stat after {};
            ASSERT_EQ(::lstat(target.c_str(), &after), 0) << "it is still there";
            EXPECT_EQ(after.st_ino, before.st_ino);
            EXPECT_EQ(after.st_mode, before.st_mode);
            EXPECT_EQ(after.st_rdev, before.st_rdev);
        }
    }
    EXPECT_EQ(readBytes(outside / "theirs"), "not yours");
    for (const auto& e : fs::directory_iterator(dir.path()))
        EXPECT_EQ(e.path().string().find(".tmp"), std::string::npos) << "left beside: " << e.path();
}

// 2. `state -` into a pipe nobody reads: the write waits 10 s at most, then the run goes on and
//    ends with status 1; later states to standard output fail at once.
void stateIntoAPipeNobodyReads() {
    Folder dir;
    Pipe out;
    std::string script = "wait 2\n";
    for (int i = 0; i < 12; ++i) script += "state -\n";
    writeBytes(dir / "script.txt", script + "wait 2\nquit\n");
    testsupport::SilentServer silent;
    Launch l;
    l.args = {"--headless", "--data-dir", dir / "data", "--script", dir / "script.txt", "--probe-url", silent.url()};
    l.out = out.fds[1];
    const auto started = Clock::now();
    const Ran r = run(dir, l, seconds(60));
    const double took = std::chrono::duration<double>(Clock::now() - started).count();
    EXPECT_EQ(r.status, 1) << r.err;
    // The first lines fit in the pipe; the one that does not waits its 10 s, those after it fail at once.
    EXPECT_EQ(count(r.err, "cannot write the state to standard output: nobody took it within 10 s"), 1) << r.err;
    const int failed = count(r.err, "cannot write the state to standard output");
    EXPECT_GE(failed, 2) << r.err;
    EXPECT_EQ(count(r.err, "cannot write the state to standard output: an earlier state"), failed - 1) << r.err;
    EXPECT_GE(took, 9.5);
    EXPECT_LT(took, 40.0);
}

// 2. A skin chosen in the store, then a state to a pipe nobody reads: each of SIGTERM, SIGINT and
//    SIGHUP ends the run within a second, with the choice saved.
void signalsWhileWritingToAPipeNobodyReads() {
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        Folder dir;
        fs::create_directory(dir / "data");
        writeBytes(dir / "data/prefs.json", saved(R"("altınıkaydet": {"int": 100})"));
        std::string script = "wait 3\nclick satınalbuton1\nwait 2\nclick Top1değişim\nwait 2\n";
        for (int i = 0; i < 12; ++i) script += "state -\n";
        writeBytes(dir / "script.txt", script + "sleep 600000\n");
        testsupport::SilentServer silent;
        Pipe out;
        Launch l;
        l.args = {"--headless", "--scene",          "market",      "--data-dir", dir / "data",
                  "--script",   dir / "script.txt", "--probe-url", silent.url()};
        l.out = out.fds[1];
        l.err = dir / "stderr.txt";
        const pid_t pid = spawn(l);
        const Reaper reaper{pid};
        // The pipe has taken all it takes: the program waits on it now.
        size_t last = 0;
        auto steadySince = Clock::now();
        ASSERT_TRUE(testsupport::pollUntil(
            [&] {
                const size_t now = out.waiting();
                if (now != last) steadySince = Clock::now();
                last = now;
                return now > 16384 && Clock::now() - steadySince > milliseconds(500);
            },
            seconds(60)))
            << readBytes(l.err);
        const auto sent = Clock::now();
        ::kill(pid, signal);
        const int status = statusWithin(pid, seconds(30));
        const double took = std::chrono::duration<double>(Clock::now() - sent).count();
        EXPECT_EQ(status, 1) << "a state was cut short: " << readBytes(l.err);
        EXPECT_LT(took, 1.5) << readBytes(l.err);
        const json file = readJson(dir / "data/prefs.json");
        EXPECT_EQ(file["values"]["topdeğişti"]["int"], 1) << "the chosen skin was saved: " << file.dump();
        EXPECT_EQ(file["values"]["top1alındı"]["int"], 1) << file.dump();
    }
}

// 2. Whatever else the program waits on, a signal ends it within a second: here the display, an
//    X server on 127.0.0.1 that takes the connection and never answers its handshake.
void aSignalWhileTheDisplayNeverAnswers() {
    int port = 0, listener = -1;
    for (int display = 40; display < 100 && listener < 0; ++display) {
        listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(uint16_t(6000 + display));
        if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::listen(listener, 4) == 0) {
            port = display;
        } else {
            ::close(listener);
            listener = -1;
        }
    }
    ASSERT_GE(listener, 0) << "no X display number free on 127.0.0.1";
    Folder dir;
    Launch l;
    l.args = {"--data-dir", dir / "data", "--probe-url", "http://127.0.0.1:9/"};
    l.err = dir / "stderr.txt";
    l.env = {{"DISPLAY", "127.0.0.1:" + std::to_string(port)}};
    const pid_t pid = spawn(l);
    const Reaper reaper{pid};
    pollfd waiting{listener, POLLIN, 0};
    ASSERT_EQ(::poll(&waiting, 1, 30000), 1) << "the program never came to the display";
    const int connection = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    std::this_thread::sleep_for(milliseconds(500));
    ASSERT_EQ(::waitpid(pid, nullptr, WNOHANG), 0) << "it waits on the display";
    const auto sent = Clock::now();
    ::kill(pid, SIGTERM);
    const int status = statusWithin(pid, seconds(30));
    const double took = std::chrono::duration<double>(Clock::now() - sent).count();
    ::close(connection);
    ::close(listener);
    EXPECT_EQ(status, 1) << "nothing was flushed, for nothing was open yet: " << readBytes(l.err);
    EXPECT_GT(took, 0.8) << "given its second to end by itself";
    EXPECT_LT(took, 1.5);
}

// 4. 200 000 clicks of the play button in one frame, the probe on a closed port: one request out
//    at a time, a handful of descriptors, and the run ends by itself.
void aFloodOfClicks() {
    Folder dir;
    testsupport::RefusingPort refusing;
    std::string script = "wait 2\n";
    for (int i = 0; i < 200000; ++i) script += "click Oynabutonu\n";
    script += "wait 30\nquit\n";
    writeBytes(dir / "script.txt", script);
    Launch l;
    l.args = {"--headless",
              "--data-dir",
              dir / "data",
              "--script",
              dir / "script.txt",
              "--probe-url",
              "http://127.0.0.1:" + std::to_string(refusing.port()) + "/"};
    l.err = dir / "stderr.txt";
    const pid_t pid = spawn(l);
    const Reaper reaper{pid};
    size_t most = 0;
    int status = 0;
    const bool ended = testsupport::pollUntil(
        [&] {
            size_t open = 0;
            std::error_code e;
            for (auto it = fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", e);
                 !e && it != fs::directory_iterator(); it.increment(e))
                ++open;
            most = std::max(most, open);
            return ::waitpid(pid, &status, WNOHANG) == pid;
        },
        seconds(240));
    if (!ended) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    ASSERT_TRUE(ended) << "the run did not end by itself";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << readBytes(l.err);
    EXPECT_LE(most, 64u) << "descriptors open at most";
    EXPECT_LE(count(readBytes(l.err), "no object named Oynabutonu"), 1);
}

/// The check screen against a hostile server; the state after about `secs` of real time, frames
/// going on meanwhile.
json checkScreenAgainst(const Folder& dir, const std::string& url, int secs) {
    std::string script;
    for (int i = 0; i < secs * 10; ++i) script += "wait 1\nsleep 100\n";
    script += "state " + dir / "s.json" + "\nquit\n";
    writeBytes(dir / "script.txt", script);
    Launch l;
    l.args = {"--headless", "--scene",          "girişinternetkontrolü", "--data-dir", dir / "data",
              "--script",   dir / "script.txt", "--probe-url",           url};
    const Ran r = run(dir, l, seconds(secs + 60));
    EXPECT_EQ(r.status, 0) << r.err;
    return readJson(dir / "s.json");
}

// 5. A server that sends a line of its head every 10 s: the probe's 20 s deadline ends it as
//    offline, and the connection is closed.
void aHeadLineEveryTenSeconds() {
    Folder dir;
    testsupport::HostileHttpServer server(testsupport::HostileHttpServer::Way::HeaderDrip, seconds(10), 5);
    const json state = checkScreenAgainst(dir, server.url(), 24);
    EXPECT_EQ(state["scene"], "girişinternetkontrolü");
    EXPECT_EQ(state["texts"]["mesaj"], "Failed to connect to network");
    EXPECT_EQ(server.open(), 0u) << "the probe let go of its connection";
}

// 5. A body byte every 10 s, or a body that never ends: the first byte is the verdict.
void aBodyThatTricklesOrNeverEnds() {
    using Way = testsupport::HostileHttpServer::Way;
    for (Way way : {Way::BodyDrip, Way::Endless}) {
        SCOPED_TRACE(way == Way::BodyDrip ? "a byte every 10 s" : "a body without end");
        Folder dir;
        testsupport::HostileHttpServer server(way, seconds(10), 5, seconds(60));
        const json state = checkScreenAgainst(dir, server.url(), 13);
        EXPECT_EQ(state["scene"], "anamenü") << "the first byte said online";
        EXPECT_LT(server.bodyBytesSent(), size_t(256) << 20) << "nothing more was read";
    }
}

// 6, 7. Two copies on a folder that is not there yet: the second knows of the first before it
//    reads or writes anything, saves nothing (the sound switch neither), and says so.
void twoCopiesOnAFolderNotThereYet() {
    Folder dir;
    const std::string data = dir / "not/yet";
    Pipe input;
    testsupport::SilentServer silent;
    Launch first;
    first.args = {"--headless", "--scene", "oyunsahnesi", "--data-dir", data,
                  "--script",   "-",       "--probe-url", silent.url()};
    first.in = input.fds[0];
    first.err = dir / "first.txt";
    const pid_t pid = spawn(first);
    const Reaper reaper{pid};
    input.closeReader();
    ASSERT_TRUE(input.send("wait 2\nstate " + dir / "started.json" + "\n"));
    ASSERT_TRUE(testsupport::pollUntil([&] { return fs::exists(dir / "started.json"); }, seconds(60)))
        << readBytes(first.err);

    // The second copy goes to the store from the menu and turns the sound off: both would save.
    const Ran second = play(dir, "wait 3\nclick Sesbutonu\nwait 2\nclick Marketbutonu\nwait 3\nquit\n", {}, "not/yet");
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(count(second.err, "another copy of the game is using " + data), 1) << second.err;
    EXPECT_FALSE(fs::exists(data + "/prefs.json")) << "the second copy saved " << readBytes(data + "/prefs.json");
    EXPECT_FALSE(fs::exists(data + "/settings.json")) << "the second copy wrote the sound switch";

    input.closeWriter();  // the end of its input ends the first copy, which saves
    EXPECT_EQ(statusWithin(pid, seconds(60)), 0) << readBytes(first.err);
    const json file = readJson(data + "/prefs.json");
    EXPECT_EQ(file["values"]["başlangıçhakkı"]["int"], 3) << file.dump();
    EXPECT_FALSE(file["values"].contains("marketegirildi")) << file.dump();
}

// 8. One unusable number costs its key only: the others load, the file is kept beside byte for
//    byte; a file that is not JSON or of another shape is still set aside whole.
void oneUnusableNumber() {
    const std::string good =
        R"("topalındı": {"int": 3}, "top1alındı": {"int": 1}, "top2alındı": {"int": 2}, "top3alındı": {"int": 3}, )"
        R"("topdeğişti": {"int": 2})";
    struct Case {
        const char* name;
        std::string file;
        const char* key;  ///< the key that takes its default; nullptr: the whole file is set aside
    };
    const Case cases[] = {
        {"coins of 2147483648", saved(good + R"(, "altınıkaydet": {"int": 2147483648}, "eskiskor": {"float": 37.5})"),
         "altınıkaydet"},
        {"coins of 1.5", saved(good + R"(, "altınıkaydet": {"int": 1.5}, "eskiskor": {"float": 37.5})"),
         "altınıkaydet"},
        {"coins of \"100000\"", saved(good + R"(, "altınıkaydet": {"int": "100000"}, "eskiskor": {"float": 37.5})"),
         "altınıkaydet"},
        {"a best height of 1e39", saved(good + R"(, "altınıkaydet": {"int": 120}, "eskiskor": {"float": 1e39})"),
         "eskiskor"},
        {"coins given twice",
         saved(good + R"(, "altınıkaydet": {"int": 120}, "altınıkaydet": {"int": 99999}, "eskiskor": {"float": 37.5})"),
         "altınıkaydet"},
        {"not JSON", "altınıkaydet = 120\n", nullptr},
        {"of another shape", R"([{"format": 1}])", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Folder dir;
        fs::create_directory(dir / "data");
        writeBytes(dir / "data/prefs.json", c.file);
        const Ran r = play(dir, "wait 3\nstate " + dir / "s.json" + "\nquit\n");
        EXPECT_EQ(r.status, 0) << r.err;
        const json prefs = readJson(dir / "s.json")["prefs"];
        const auto aside = namesStartingWith(dir / "data", "prefs.json.damaged-");
        ASSERT_EQ(aside.size(), 1u) << r.err;
        EXPECT_TRUE(readBytes(aside[0]) == c.file) << "kept byte for byte";
        if (!c.key) {
            EXPECT_EQ(count(r.err, "prefs.json is damaged"), 1) << r.err;
            EXPECT_TRUE(prefs.empty()) << prefs.dump();
            continue;
        }
        EXPECT_EQ(count(r.err, "prefs.json: \"" + std::string(c.key) + "\""), 1) << r.err;
        EXPECT_EQ(count(r.err, "prefs:"), 1) << "one line: " << r.err;
        EXPECT_FALSE(prefs.contains(c.key)) << prefs.dump();
        EXPECT_EQ(prefs["topalındı"], 3);
        EXPECT_EQ(prefs["top3alındı"], 3);
        EXPECT_EQ(prefs["topdeğişti"], 2);
        EXPECT_EQ(prefs.size(), 6u) << "every other key loaded: " << prefs.dump();
    }
}

// 9. Standard input closed under `--script -`: the lock file must not become the script.
void aScriptFromAClosedStandardInput() {
    Folder dir;
    fs::create_directory(dir / "data");
    writeBytes(dir / "data/prefs.json", saved(R"("altınıkaydet": {"int": 100})"));
    const std::string planted = "wait 3\nclick Marketbutonu\nwait 5\nclick satınalbuton1\nwait 3\nquit\n";
    writeBytes(dir / "data/prefs.json.lock", planted);
    testsupport::SilentServer silent;
    Launch l;
    l.args = {"--headless",  "--data-dir", dir / "data", "--script", "-",
              "--probe-url", silent.url(), "--frames",   "600"};
    l.in = kClosed;
    const Ran r = run(dir, l);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readBytes(dir / "data/prefs.json.lock"), planted);
    EXPECT_FALSE(readJson(dir / "data/prefs.json")["values"].contains("topalındı")) << "a skin was bought";
}

// 9. Standard output closed: `state -` fails with status 1, and nothing lands in the lock file.
void aStateIntoAClosedStandardOutput() {
    Folder dir;
    fs::create_directory(dir / "data");
    writeBytes(dir / "data/prefs.json.lock", "");
    writeBytes(dir / "script.txt", "wait 2\nstate -\nwait 2\nquit\n");
    testsupport::SilentServer silent;
    Launch l;
    l.args = {"--headless", "--data-dir", dir / "data", "--script", dir / "script.txt", "--probe-url", silent.url()};
    l.out = kClosed;
    const Ran r = run(dir, l);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(count(r.err, "cannot write the state to standard output: it was closed when the game started"), 1)
        << r.err;
    EXPECT_EQ(fs::file_size(dir / "data/prefs.json.lock"), 0u);
}

// The smaller ones.

// A NUL byte in a state path: the line is refused (status 2), nothing is written under the part
// before it.
void aNulByteInAStatePath() {
    Folder dir;
    const Ran r = play(dir, "wait 2\nstate " + dir / "a" + std::string(1, '\0') + "b\nquit\n");
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(count(r.err, "script line 2: state takes a file name without a NUL byte"), 1) << r.err;
    EXPECT_FALSE(fs::exists(dir / "a"));
    EXPECT_FALSE(fs::exists(dir / "data")) << "refused before the folder was opened";
}

// An option given twice is refused; the seed is digits alone over its whole 64-bit range.
void theCommandLine() {
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* says;
    };
    const Case cases[] = {
        {{"--seed", "1", "--seed", "2"}, 2, "--seed is given more than once"},
        {{"--frames", "1", "--frames", "5"}, 2, "--frames is given more than once"},
        {{"--seed", "+5"}, 2, "--seed takes a whole number"},
        {{"--seed", " 5"}, 2, "--seed takes a whole number"},
        {{"--seed", "18446744073709551616"}, 2, "--seed takes a whole number"},
        {{"--seed", "9223372036854775808"}, 0, nullptr},
        {{"--seed", "18446744073709551615"}, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[1] + " " + c.args.back());
        Folder dir;
        Launch l;
        l.args = {"--headless", "--frames", "1", "--data-dir", dir / "data", "--probe-url", "http://127.0.0.1:9/"};
        if (c.args[0] == "--frames") l.args.erase(l.args.begin() + 1, l.args.begin() + 3);
        l.args.insert(l.args.end(), c.args.begin(), c.args.end());
        const Ran r = run(dir, l);
        EXPECT_EQ(r.status, c.status) << r.err;
        if (c.says) {
            EXPECT_EQ(count(r.err, c.says), 1) << r.err;
            EXPECT_FALSE(fs::exists(dir / "data")) << "nothing is opened after a bad command line";
        }
    }
}

// A key given twice in the sound switch's file: sound on, said once.
void aKeyGivenTwiceInTheSoundSwitchsFile() {
    Folder dir;
    fs::create_directory(dir / "data");
    writeBytes(dir / "data/settings.json", R"({"sound": false, "sound": false})");
    const Ran r = play(dir, "wait 3\nstate " + dir / "s.json" + "\nquit\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(count(r.err, "settings.json is damaged; sound is on (\"sound\" stands twice)"), 1) << r.err;
    bool onSprite = false;
    const json state = readJson(dir / "s.json");
    for (const auto& o : state["objects"])
        onSprite = onSprite || (o["name"] == "Sesbutonu" && o.value("sprite", "") == "sound-on");
    EXPECT_TRUE(onSprite);
}

const Row kRows[] = {
    {"NestedSettingsFile", nestedSettingsFile},
    {"NestedPreferenceFile", nestedPreferenceFile},
    {"OutputsOntoThingsThatAreNotFiles", outputsOntoThingsThatAreNotFiles},
    {"StateIntoAPipeNobodyReads", stateIntoAPipeNobodyReads},
    {"SignalsWhileWritingToAPipeNobodyReads", signalsWhileWritingToAPipeNobodyReads},
    {"ASignalWhileTheDisplayNeverAnswers", aSignalWhileTheDisplayNeverAnswers},
    {"AFloodOfClicks", aFloodOfClicks},
    {"AHeadLineEveryTenSeconds", aHeadLineEveryTenSeconds},
    {"ABodyThatTricklesOrNeverEnds", aBodyThatTricklesOrNeverEnds},
    {"TwoCopiesOnAFolderNotThereYet", twoCopiesOnAFolderNotThereYet},
    {"OneUnusableNumber", oneUnusableNumber},
    {"AScriptFromAClosedStandardInput", aScriptFromAClosedStandardInput},
    {"AStateIntoAClosedStandardOutput", aStateIntoAClosedStandardOutput},
    {"ANulByteInAStatePath", aNulByteInAStatePath},
    {"TheCommandLine", theCommandLine},
    {"AKeyGivenTwiceInTheSoundSwitchsFile", aKeyGivenTwiceInTheSoundSwitchsFile},
};

// The row's name is what the test's name shows.
void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

class HostileInput : public ::testing::TestWithParam<Row> {};

TEST_P(HostileInput, GetsWhatTheRobustnessPageSays) { GetParam().body(); }

INSTANTIATE_TEST_SUITE_P(SecondRound, HostileInput, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

}  // namespace
