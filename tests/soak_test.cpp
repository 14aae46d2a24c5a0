// Long runs in one process over the real scenes: a thousand scene loads and restarts with random
// input between them, watching the resident memory; a thousand trips through the run and back
// while the probe's server never answers, watching the descriptors; and random taps, holds and
// drags over every screen, watching that the player can always get out of where the game has
// put them.
//
// TOPKULE_SOAK_LOADS, TOPKULE_SOAK_TRIPS and TOPKULE_SOAK_FRAMES make the runs longer (tools/soak.sh),
// TOPKULE_SOAK_SEED picks another seed.

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ads/reklam.h"
#include "connectivity/probe.h"
#include "demo/player.h"
#include "platform/net/web.h"
#include "platform/sdk/ads.h"
#include "platform/storage/prefs.h"
#include "platform/world/engine.h"
#include "platform/world/widgets.h"
#include "save/keys.h"
#include "stages/stages.h"
#include "support/inspect.h"
#include "support/local_http_server.h"
#include "support/poll.h"
#include "support/test_engine.h"

#if defined(__SANITIZE_ADDRESS__)
#define TOPKULE_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TOPKULE_UNDER_ASAN 1
#endif
#endif

namespace {

using testsupport::TestEngine;

long envNumber(const char* name, long fallback) {
    const char* v = std::getenv(name);
    if (!v || !*v) return fallback;
    char* end = nullptr;
    long n = std::strtol(v, &end, 10);
    return end && *end == '\0' && n > 0 ? n : fallback;
}

/// Answers every probe at once, one connection after another on a single thread: "/online" with a
/// body, "/offline" with an empty one. A server thread per connection would keep every finished
/// thread's stack until the end and drown the game's own memory in the figures.
class InstantProbeServer {
public:
    InstantProbeServer() : listener_(testsupport::bindLoopback(port_)) {
        if (::listen(listener_, SOMAXCONN) != 0) throw std::runtime_error("listen failed");
        worker_ = std::thread([this] { serve(); });
    }
    ~InstantProbeServer() {
        stopping_ = true;
        worker_.join();
        ::close(listener_);
    }
    InstantProbeServer(const InstantProbeServer&) = delete;
    InstantProbeServer& operator=(const InstantProbeServer&) = delete;

    std::string url(bool online) const {
        return "http://127.0.0.1:" + std::to_string(port_) + (online ? "/online" : "/offline");
    }
    size_t answered() const { return answered_; }

private:
    void serve() {
        while (!stopping_) {
            pollfd waiting{listener_, POLLIN, 0};
            if (::poll(&waiting, 1, 20) <= 0) continue;
            int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0) answer(client);
        }
    }
    void answer(int client) {
        std::string head;
        char buffer[2048];
        for (int tries = 0; tries < 100 && head.find("\r\n\r\n") == std::string::npos && !stopping_; ++tries) {
            pollfd waiting{client, POLLIN, 0};
            if (::poll(&waiting, 1, 20) <= 0) continue;
            ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
            if (got <= 0) break;
            head.append(buffer, size_t(got));
        }
        std::string body = head.find("GET /online ") == 0 ? "ok" : "";
        std::string out = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                          "\r\nConnection: close\r\n\r\n" + body;
        (void)!::send(client, out.data(), out.size(), MSG_NOSIGNAL);
        ::shutdown(client, SHUT_WR);
        ::close(client);
        ++answered_;
    }

    int port_ = 0;
    int listener_;
    std::atomic<bool> stopping_{false};
    std::atomic<size_t> answered_{0};
    std::thread worker_;
};

// ---------------------------------------------------------------------------------------------
// What the player can reach

void collectButtons(eng::Object& o, std::vector<eng::Object*>& out) {
    if (!o.activeSelf()) return;
    if (o.isWidget() && o.getComponent<eng::Button>()) out.push_back(&o);
    for (const auto& c : o.children()) collectButtons(*c, out);
}

/// Buttons a finger can press now: active, interactable, on the screen, and what a touch at their
/// centre actually lands on (not under a panel or a shield).
std::vector<eng::Object*> reachableButtons(eng::Engine& e) {
    std::vector<eng::Object*> all, reachable;
    if (!e.hasScene()) return reachable;
    for (const auto& r : e.scene().roots())
        if (r->isWidget() && !r->isTemplateRoot()) collectButtons(*r, all);
    for (eng::Object* o : all) {
        auto* b = o->getComponent<eng::Button>();
        eng::RectF r = o->screenRect();
        eng::Vec2 c{r.centerX(), r.centerY()};
        bool onScreen = c.x >= 0 && c.x < eng::kLogicalWidth && c.y >= 0 && c.y < eng::kLogicalHeight;
        if (b->interactable && o->activeInHierarchy() && onScreen && e.input().buttonAt(c) == b) reachable.push_back(o);
    }
    return reachable;
}

bool advertCovers() {
    auto& net = eng::ads::AdNetwork::instance();
    return net.isShowingFullScreen() || net.isShowingVideo();
}

/// Empty when the player can get on from here; else what is wrong. An advert on screen holds
/// every touch but its close button (the random player checks that tapping it closes it); otherwise some button must
/// answer a finger, and a frozen run must show the way on (the continue toggle, or the restart, which runs the new run
/// at time scale 1) or out (back to the menu). A run can freeze under its result screen: the Escape key presses the
/// toggle wherever it is covered.
std::string stuckReason(eng::Engine& e) {
    if (advertCovers()) return "";
    std::vector<eng::Object*> buttons = reachableButtons(e);
    if (buttons.empty()) return "no button answers a finger";
    if (e.timeScale() == 0.0f && e.activeSceneName() == "oyunsahnesi") {
        bool wayOn = std::any_of(buttons.begin(), buttons.end(), [](eng::Object* o) {
            return o->name == "Oyunudurdurvedeametbutonu" || o->name == "Anamenüyedönbutonu" ||
                   o->name == "Yenidenbaşlatbutonu";
        });
        if (!wayOn)
            return "the run is frozen and neither the continue toggle, the restart nor the way to the menu answers";
    }
    return "";
}

std::string describe(eng::Engine& e) {
    std::ostringstream s;
    s << "frame " << e.frameCount() << ", scene " << e.activeSceneName() << ", time scale " << e.timeScale()
      << ", buttons reachable:";
    for (eng::Object* o : reachableButtons(e)) s << ' ' << o->name;
    s << ", adverts " << eng::ads::AdNetwork::instance().state().dump();
    return s.str();
}

// ---------------------------------------------------------------------------------------------
// The random player

/// Fingers that tap, hold and drag at random: anywhere on the screen, or on a button the player
/// can see. It also presses keys, closes adverts now and then, and sends the app to the background.
class Monkey {
public:
    Monkey(eng::Engine& e, uint64_t seed) : e_(e), rng_(seed) {
        for (int64_t id : {eng::Input::kMouse, int64_t(1), int64_t(2), int64_t(3)}) fingers_.push_back({id});
    }

    /// Before a frame, as the events of that frame.
    void tick() {
        if (advertCovers()) {
            // Every touch lands on the advert; its close button, top right, ends it. A video is
            // sometimes watched to the end for its reward.
            bool video = eng::ads::AdNetwork::instance().isShowingVideo();
            if (chance(video ? 0.004 : 0.03)) {
                eng::Vec2 c{eng::ads::kCloseButton.centerX(), eng::ads::kCloseButton.centerY()};
                e_.input().pointerDown(kCloser, c);
                e_.input().pointerUp(kCloser, c);
                closeIgnored_ = closeIgnored_ || advertCovers();
            }
        }
        for (Finger& f : fingers_) step(f);
        if (chance(0.01)) {
            static const char* const keys[] = {"left", "right", "up", "space", "escape"};
            std::string k = keys[pick(5)];
            bool down = !keysDown_[k];
            keysDown_[k] = down;
            e_.input().keyEvent(k, down);
        }
        if (chance(1.0 / 4000)) background();
    }

    /// Every finger and key up.
    void liftAll() {
        for (Finger& f : fingers_)
            if (f.kind != Gesture::None) e_.input().pointerUp(f.id, f.at);
        for (auto& [k, down] : keysDown_)
            if (down) e_.input().keyEvent(k, false);
        for (Finger& f : fingers_) f.kind = Gesture::None;
        keysDown_.clear();
    }

    /// The app goes to the background: the engine lets go of every finger and key.
    void background() {
        e_.enterBackground();
        for (Finger& f : fingers_) f.kind = Gesture::None;
        keysDown_.clear();
    }

    /// A tap on an advert's close button left the advert on the screen.
    bool closeIgnored() const { return closeIgnored_; }

    bool chance(double p) { return std::uniform_real_distribution<double>(0.0, 1.0)(rng_) < p; }
    size_t pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng_); }
    int between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    std::mt19937_64& rng() { return rng_; }

private:
    enum class Gesture { None, Tap, Hold, Drag };
    struct Finger {
        int64_t id;
        Gesture kind = Gesture::None;
        int left = 0;
        eng::Vec2 at{};
        eng::Vec2 speed{};
    };
    static constexpr int64_t kCloser = 99;

    float coord(float max) { return std::uniform_real_distribution<float>(0.0f, max)(rng_); }

    eng::Vec2 target() {
        std::vector<eng::Object*> buttons = reachableButtons(e_);
        if (!buttons.empty() && chance(0.6)) {
            eng::RectF r = buttons[pick(buttons.size())]->screenRect();
            return {r.centerX() + coord(16.0f) - 8.0f, r.centerY() + coord(16.0f) - 8.0f};
        }
        return {coord(float(eng::kLogicalWidth)), coord(float(eng::kLogicalHeight))};
    }

    void step(Finger& f) {
        if (f.kind == Gesture::None) {
            if (!chance(0.08)) return;
            size_t k = pick(4);
            f.kind = k < 2 ? Gesture::Tap : k == 2 ? Gesture::Hold : Gesture::Drag;
            f.left = f.kind == Gesture::Tap ? between(1, 4) : f.kind == Gesture::Hold ? between(5, 90) : between(5, 60);
            f.at = target();
            f.speed = {coord(30.0f) - 15.0f, coord(30.0f) - 15.0f};
            e_.input().pointerDown(f.id, f.at);
            return;
        }
        if (f.kind == Gesture::Drag) {
            f.at = {std::clamp(f.at.x + f.speed.x, -20.0f, 560.0f), std::clamp(f.at.y + f.speed.y, -20.0f, 980.0f)};
            e_.input().pointerMove(f.id, f.at);
        }
        if (--f.left <= 0) {
            e_.input().pointerUp(f.id, f.at);
            f.kind = Gesture::None;
        }
    }

    eng::Engine& e_;
    std::mt19937_64 rng_;
    std::vector<Finger> fingers_;
    std::map<std::string, bool> keysDown_;
    bool closeIgnored_ = false;
};

/// The game as the program runs it, opened on its first scene: every scene registered, the advert
/// network attached with that fill, the probe pointed at probeUrl, and coins saved. Returns the
/// probe address to put back.
std::string openTheGame(TestEngine& t, const std::string& probeUrl, eng::ads::Fill fill, int coins) {
    std::string previous = connectivity::probeAddress();
    connectivity::setProbeAddress(probeUrl);
    reklam::reklamsınıfı.reset();
    auto& ads = eng::ads::AdNetwork::instance();
    ads.reset();
    ads.setFill(fill);
    ads.attach(t.engine);
    stages::registerAll(t.engine);
    t.prefs().setInt(keys::altınıkaydet, coins);
    t.engine.openScene(0);
    return previous;
}

void closeTheGame(const std::string& previousProbe) {
    eng::ads::AdNetwork::instance().detach();
    eng::ads::AdNetwork::instance().reset();
    reklam::reklamsınıfı.reset();
    connectivity::setProbeAddress(previousProbe);
}

const char* const kSceneNames[] = {"anamenü", "oyunsahnesi", "market", "girişinternetkontrolü"};

/// The game with the probe answered at once by a local server, and enough coins saved to buy skins
/// in the store.
class SoakTest : public ::testing::Test {
protected:
    void SetUp() override { previousProbe_ = openTheGame(t, probes.url(true), eng::ads::Fill::Fill, 20000); }
    void TearDown() override { closeTheGame(previousProbe_); }

    /// Mostly online; now and then offline, which sends the play screens to the check screen.
    void chooseProbe(Monkey& m) { connectivity::setProbeAddress(probes.url(!m.chance(0.15))); }

    InstantProbeServer probes;
    uint64_t seed = uint64_t(envNumber("TOPKULE_SOAK_SEED", 20240611));
    TestEngine t{testsupport::freshDir("soak"), seed};

private:
    std::string previousProbe_;
};

TEST_F(SoakTest, AThousandSceneLoadsAndRestartsWithRandomInputKeepTheMemoryFlat) {
    const long loads = envNumber("TOPKULE_SOAK_LOADS", 1000);
    const long warmUp = std::min(100L, loads / 4);
    Monkey monkey(t.engine, seed);
    eng::Engine& e = t.engine;
    // Loads come here far faster than on a phone, so probes pile up in flight; the memory is read
    // once the game has idled until every request has come back, as it would between screens.
    auto settledResidentBytes = [&] {
        monkey.liftAll();
        bool idle = testsupport::pollUntil([&] {
            t.frames(1);
            return e.web().pending() == 0;
        });
        EXPECT_TRUE(idle) << e.web().pending() << " probes never came back";
        return testsupport::residentBytes();
    };
    const size_t first = e.scenesLoaded();
    size_t before = 0;
    std::map<std::string, long> loaded;
    size_t seen = first;
    auto frame = [&] {
        t.frames(1);
        if (e.scenesLoaded() != seen) ++loaded[e.activeSceneName()];
        seen = e.scenesLoaded();
    };
    while (long(e.scenesLoaded() - first) < loads) {
        for (int n = monkey.between(1, 12); n > 0; --n) {
            monkey.tick();
            frame();
        }
        // No faster than the probes come back: a player cannot change screens a thousand times a second.
        for (int n = 0; e.web().pending() > 16 && n < 600; ++n) frame();
        // A load from outside (a scene by name or index), or a restart of the one on screen.
        chooseProbe(monkey);
        size_t k = monkey.pick(6);
        if (k < 4)
            e.loadScene(kSceneNames[k]);
        else if (k == 4)
            e.loadScene(monkey.between(0, 1));
        else
            e.loadScene(e.activeBuildIndex());
        monkey.tick();
        frame();
        if (before == 0 && long(e.scenesLoaded() - first) >= warmUp) before = settledResidentBytes();
    }
    const size_t after = settledResidentBytes();
    const double growthMiB = (double(after) - double(before)) / (1024.0 * 1024.0);
    std::printf(
        "[ soak ] %ld scene loads in %llu frames, %zu probes answered; resident %.1f MiB after warm-up, "
        "%.1f MiB at the end (%+.2f MiB)\n",
        long(e.scenesLoaded() - first), (unsigned long long)e.frameCount(), probes.answered(),
        double(before) / 1048576.0, double(after) / 1048576.0, growthMiB);
    for (const auto& [name, n] : loaded) std::printf("[ soak ]   %s loaded %ld times\n", name.c_str(), n);
    for (const char* name : kSceneNames) EXPECT_GT(loaded[name], 0) << name;
#ifdef TOPKULE_UNDER_ASAN
    std::printf("[ soak ] memory check skipped: AddressSanitizer keeps freed memory in quarantine\n");
#else
    EXPECT_LE(growthMiB, 2.0) << "resident memory grew across " << loads << " scene loads";
#endif
    EXPECT_GT(probes.answered(), 0u);
}

/// The game on a probe server that accepts every connection and never answers, without adverts
/// (they would cover the buttons): every screen change leaves its probes behind unanswered.
class StalledProbeSoak : public ::testing::Test {
protected:
    void SetUp() override { previousProbe_ = openTheGame(t, silent.url(), eng::ads::Fill::NoFill, 500); }
    void TearDown() override { closeTheGame(previousProbe_); }

    /// A tap on the named button, then frames until the scene asked for has run its first frame.
    void tapInto(const std::string& button, const std::string& scene) {
        const size_t loads = t.engine.scenesLoaded();
        t.click(button);
        for (int n = 0; n < 10 && t.engine.scenesLoaded() == loads; ++n) t.frames(1);
        t.frames(1);
        ASSERT_EQ(t.engine.activeSceneName(), scene) << "after " << button;
    }

    testsupport::SilentServer silent;
    std::string dir = testsupport::freshDir("stalled");
    TestEngine t{dir};

private:
    std::string previousProbe_;
};

TEST_F(StalledProbeSoak, AThousandTripsThroughTheRunKeepDescriptorsAndMemoryFlatAndAPurchaseIsSaved) {
    const long trips = envNumber("TOPKULE_SOAK_TRIPS", 1000);
    // Each screen stays until its probes have connected, as it would for a player: the run's one,
    // then the menu's two.
    auto enter = [&](const std::string& button, const std::string& scene, size_t probes) {
        const size_t before = silent.accepted();
        tapInto(button, scene);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (silent.accepted() < before + probes && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        ASSERT_GE(silent.accepted(), before + probes) << "the probes of " << scene << " never connected";
    };
    auto trip = [&] {
        enter("Oynabutonu", "oyunsahnesi", 1);
        t.click("Oyunudurdurvedeametbutonu");
        t.frames(1);
        enter("Anamenüyedönbutonu", "anamenü", 2);
    };
    for (int i = 0; i < 50; ++i) trip();
    const size_t descriptorsBefore = testsupport::openDescriptors(), residentBefore = testsupport::residentBytes();
    for (long i = 50; i < trips && !HasFatalFailure(); ++i) trip();
    t.frames(2);
    const size_t descriptorsAfter = testsupport::openDescriptors(), residentAfter = testsupport::residentBytes();
    const double growthMiB = (double(residentAfter) - double(residentBefore)) / (1024.0 * 1024.0);
    std::printf(
        "[ soak ] %ld trips menu -> run -> pause -> menu, %zu probe connections made, %zu open at the end; "
        "descriptors %zu -> %zu; resident %.1f -> %.1f MiB (%+.2f MiB)\n",
        trips, silent.accepted(), silent.open(), descriptorsBefore, descriptorsAfter,
        double(residentBefore) / 1048576.0, double(residentAfter) / 1048576.0, growthMiB);

    EXPECT_GE(silent.accepted(), size_t(trips) * 3) << "the probes did reach the server";
    // The menu on screen holds its own two probes; everything earlier was let go.
    EXPECT_LE(silent.open(), 2u);
    EXPECT_LE(t.engine.web().pending(), 2u);
    EXPECT_LE(descriptorsAfter, descriptorsBefore + 2);
#ifdef TOPKULE_UNDER_ASAN
    std::printf("[ soak ] memory check skipped: AddressSanitizer keeps freed memory in quarantine\n");
#else
    EXPECT_LE(growthMiB, 2.0);
#endif

    // A purchase afterwards reaches the disk.
    tapInto("Marketbutonu", "market");
    t.click("satınalbuton1");
    t.frames(1);
    tapInto("Markettençık", "anamenü");
    ASSERT_TRUE(t.prefs().flush());
    eng::Log log;
    log.setEcho(false);
    const eng::PrefStore saved(dir, log);
    EXPECT_EQ(saved.getInt(keys::topalındı), 1);
    EXPECT_EQ(saved.getInt(keys::top1alındı), 1);
    EXPECT_EQ(saved.getInt(keys::altınıkaydet), 500 - 100);
}

TEST_F(SoakTest, RandomInputOverEveryScreenNeverLeavesThePlayerStuck) {
    const long frames = envNumber("TOPKULE_SOAK_FRAMES", 100000);
    constexpr int kCheckEvery = 30;
    Monkey monkey(t.engine, seed + 1);
    demo::Player autoplay;
    eng::Engine& e = t.engine;
    std::map<std::string, long> framesIn;
    std::string lastScene;
    size_t lastLoads = e.scenesLoaded();
    long framesInScene = 0;
    bool autoplayed = false;
    long adverts = 0, paused = 0, results = 0;
    bool wasCovered = false, wasResult = false;

    for (long f = 0; f < frames; ++f) {
        if (e.scenesLoaded() != lastLoads) {
            // A new scene: in the run, the demo player sometimes plays it for a while, so that runs
            // end on the result screen and rewarded videos are watched; elsewhere the fingers go on.
            lastLoads = e.scenesLoaded();
            framesInScene = 0;
            autoplayed = e.activeSceneName() == "oyunsahnesi" && monkey.chance(0.25);
            autoplay = demo::Player();
            chooseProbe(monkey);
            eng::ads::AdNetwork::instance().setFill(monkey.chance(0.7)   ? eng::ads::Fill::Fill
                                                    : monkey.chance(0.5) ? eng::ads::Fill::NoFill
                                                                         : eng::ads::Fill::Slow);
        }
        // A screen the fingers have not left for long, or now and then any screen: the app is
        // started afresh on a scene of its own choosing, so every screen gets its share.
        if (framesInScene > 4000 || monkey.chance(1.0 / 2500)) {
            chooseProbe(monkey);
            e.loadScene(kSceneNames[monkey.pick(4)]);
        }
        if (autoplayed && framesInScene > 2000) autoplayed = false;
        if (autoplayed && !monkey.chance(0.02))
            autoplay.tick(e);
        else
            monkey.tick();
        t.frames(1);
        ++framesIn[e.activeSceneName()];
        ++framesInScene;

        bool covered = advertCovers();
        adverts += covered && !wasCovered;
        wasCovered = covered;
        paused += e.timeScale() == 0.0f;
        eng::Object* result = e.scene().find("ölümsonrasıekran");
        bool resultShown = result && result->activeInHierarchy();
        results += resultShown && !wasResult;
        wasResult = resultShown;
        if (monkey.closeIgnored()) {
            ADD_FAILURE() << "seed " << seed << ": an advert stayed after a tap on its close button (" << describe(e)
                          << ")";
            break;
        }
        if (f % kCheckEvery == 0) {
            std::string why = stuckReason(e);
            if (!why.empty()) {
                ADD_FAILURE() << "seed " << seed << ": " << why << " (" << describe(e) << ")";
                break;
            }
        }
    }
    std::printf(
        "[ soak ] %ld frames, %zu scene loads, %ld adverts shown, %ld result screens, %ld frames paused; "
        "frames per scene:",
        frames, e.scenesLoaded(), adverts, results, paused);
    for (const auto& [name, n] : framesIn) std::printf(" %s %ld", name.c_str(), n);
    std::printf("\n");
    if (frames >= 20000) {  // a short run may well miss a screen
        for (const char* name : kSceneNames) EXPECT_GT(framesIn[name], 0) << name << " was never played";
    }
}

}  // namespace
