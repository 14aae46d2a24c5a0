// The figures the game is held to. Each is the ratio of two things measured in the same
// benchmark, in alternating short chunks (A then B, then B then A, ...), so that a busy machine
// slows both alike: the counters give each side's median time per call and their ratio, which
// bench/run.sh puts in its table.
//   LimitColumnFrame:  a frame without drawing after the whole column has been climbed ÷ at the
//                      start of a run, the ball resting in both;
//   LimitPhysicsShare: a frame with the ball rolling ÷ the Box2D step alone of the same world
//                      doing the same;
//   LimitColumnDrawn:  a frame drawn at 540 x 960 offscreen after the climb ÷ at the start;
//   LimitStartDrawnScene, LimitColumnDrawnScene: a frame drawn at 540 x 960 offscreen at the
//                      start of a run, and after the climb, ÷ the scene-like frame (30 boxes, 10
//                      discs, 4 texts: support/scene_like.h) on the same software renderer;
//   LimitWindowStartScene, LimitWindowColumnScene: the same in real 540 x 960 windows, the game's
//                      through the renderer it picks, the scene-like frame's through the one SDL
//                      picks for it, vsync off, in CPU time of the process per
//                      presented frame (a GL renderer's drawing threads count too); skipped
//                      without a display;
//   LimitTwentyColumns: a frame without drawing, a finger tapping the steering buttons, with a
//                      column twenty times the real one ÷ with the real one;
//   LimitPrefFlush:    a flush of the preference store after a write ÷ writing, fsyncing and
//                      renaming the same bytes by hand; LimitPrefFlushSameSteps also fsyncs the
//                      folder by hand, as the store must.

#include <benchmark/benchmark.h>

#include <SDL.h>
#include <SDL_ttf.h>
#include <fcntl.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/render/display.h"
#include "platform/storage/prefs.h"
#include "platform/world/engine.h"
#include "save/keys.h"
#include "support/game_fixture.h"
#include "support/scene_like.h"

namespace {

using benchsupport::kFrame;
using Clock = std::chrono::steady_clock;

double median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

/// CPU time of the whole process, every thread, in nanoseconds.
double processCpuNs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e9 + double(t.tv_nsec);
}

enum class Measure { Wall, ProcessCpu };

/// Runs a and b in turn, `chunk` calls at a time, and reports the median time per call of each
/// ("A ns", "B ns") and "ratio" = A ÷ B. The benchmark's own time is that of a pair of chunks.
/// Time is wall time, or the process's CPU time.
void runPaired(benchmark::State& state, int chunk, const std::function<void()>& a, const std::function<void()>& b,
               Measure measure = Measure::Wall) {
    std::vector<double> as, bs;
    bool aFirst = true;
    auto timed = [chunk, measure](const std::function<void()>& f) {
        const auto t0 = Clock::now();
        const double c0 = measure == Measure::ProcessCpu ? processCpuNs() : 0.0;
        for (int i = 0; i < chunk; ++i) f();
        if (measure == Measure::ProcessCpu) return processCpuNs() - c0;
        return std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
    };
    for (auto _ : state) {
        double ta, tb;
        if (aFirst) {
            ta = timed(a);
            tb = timed(b);
        } else {
            tb = timed(b);
            ta = timed(a);
        }
        aFirst = !aFirst;
        as.push_back(ta / chunk);
        bs.push_back(tb / chunk);
        state.SetIterationTime((ta + tb) * 1e-9);
    }
    const double ma = median(as), mb = median(bs);
    state.counters["A ns"] = ma;
    state.counters["B ns"] = mb;
    state.counters["ratio"] = mb > 0.0 ? ma / mb : 0.0;
}

bool inGame(benchmark::State& state, eng::Engine& e) {
    if (e.activeSceneName() == "oyunsahnesi") return true;
    state.SkipWithError("left the game scene");
    return false;
}

/// The game after a complete climb; null (and the benchmark skipped) when the climb failed.
std::unique_ptr<eng::Engine> climbedGame(benchmark::State& state) {
    auto e = benchsupport::gameEngine();
    const int blocks = benchsupport::climbWholeColumn(*e);
    if (blocks == 0) {
        state.SkipWithError("the climb did not reach the top");
        return nullptr;
    }
    state.counters["blocks"] = blocks;
    return e;
}

// ---------------------------------------------------------------------------------------------
// Frames without drawing: the full column against the start, the ball resting in both.

void LimitColumnFrame(benchmark::State& state) {
    auto column = climbedGame(state);
    if (!column) return;
    auto start = benchsupport::gameEngine();
    runPaired(
        state, 64, [&] { column->frame(kFrame); }, [&] { start->frame(kFrame); });
    inGame(state, *column) && inGame(state, *start);
}
BENCHMARK(LimitColumnFrame)->UseManualTime()->MinTime(1.0);

// ---------------------------------------------------------------------------------------------
// The ball rolling on the floor, steered left and right in turn: the whole frame against the
// Box2D step alone of the same world with the same steering force. Two copies of the scene run
// side by side, in step with each other.

constexpr int kSteerFrames = 45;  // frames each way before the steering turns round

/// The game at the start of a run with the ball already rolling to the right.
std::unique_ptr<eng::Engine> rollingGame(benchsupport::SteeringFinger& finger) {
    auto e = benchsupport::gameEngine();
    finger.hold(*e, 1);
    for (int i = 0; i < kSteerFrames / 2; ++i) e->frame(kFrame);
    return e;
}

void LimitPhysicsShare(benchmark::State& state) {
    benchsupport::SteeringFinger finger;
    auto framed = rollingGame(finger);
    benchsupport::SteeringFinger unused;
    auto stepped = rollingGame(unused);
    eng::PhysicsWorld& physics = stepped->scene().physics();
    const eng::PhysicsSettings settings = physics.settings();
    b2World& world = physics.world();
    b2Body* ball = stepped->scene().stateBall.get()->getComponent<eng::RigidBody>()->body();
    auto* framedBall = framed->scene().stateBall.get()->getComponent<eng::RigidBody>();
    // The force a held steering button adds each step (60 units a second over one fixed step).
    const float push = 60.0f * settings.fixedStep;
    int frameTurn = 0, stepTurn = 0;
    float dir = 1.0f;
    double speed = 0.0, stepSpeed = 0.0;
    int64_t samples = 0;
    auto frame = [&] {
        if (++frameTurn == kSteerFrames) {
            frameTurn = 0;
            finger.hold(*framed, -finger.dir());
            speed += std::fabs(framedBall->velocity().x);
            ++samples;
        }
        framed->frame(kFrame);
    };
    auto step = [&] {
        if (++stepTurn == kSteerFrames) {
            stepTurn = 0;
            dir = -dir;
            stepSpeed += std::fabs(ball->GetLinearVelocity().x);
            physics.takeContacts();  // nobody reads them here; keep the queue short
        }
        ball->ApplyForceToCenter({dir * push, 0.0f}, true);
        world.Step(settings.fixedStep, settings.velocityIterations, settings.positionIterations);
    };
    runPaired(state, 64, frame, step);
    // Both balls roll alike: the mean speed at each turn, in the frame and in the step alone.
    state.counters["|vx| frame"] = samples ? speed / double(samples) : 0.0;
    state.counters["|vx| step"] = samples ? stepSpeed / double(samples) : 0.0;
    inGame(state, *framed);
}
BENCHMARK(LimitPhysicsShare)->UseManualTime()->MinTime(1.0);

// ---------------------------------------------------------------------------------------------
// Drawn frames at 540 x 960 offscreen: the full column against the start.

bool drawEveryFrame(benchmark::State& state, eng::Engine& e) {
    std::string error;
    auto display = eng::Display::createOffscreen(&error);
    if (!display) {
        state.SkipWithError(("no offscreen display: " + error).c_str());
        return false;
    }
    e.setDisplay(std::move(display));
    e.setHeadless(false);
    for (int i = 0; i < 5; ++i) e.frame(kFrame);  // pictures and texts made once, as in play
    return true;
}

void LimitColumnDrawn(benchmark::State& state) {
    auto column = climbedGame(state);
    if (!column) return;
    auto start = benchsupport::gameEngine();
    if (!drawEveryFrame(state, *column) || !drawEveryFrame(state, *start)) return;
    runPaired(
        state, 2, [&] { column->frame(kFrame); }, [&] { start->frame(kFrame); });
    inGame(state, *column) && inGame(state, *start);
}
BENCHMARK(LimitColumnDrawn)->UseManualTime()->MinTime(2.0)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------------------------
// The drawn game against the scene-like frame, offscreen on SDL's software renderer.

/// The scene-like frame on a target of its own: a 540 x 960 surface drawn by SDL's software
/// renderer, as the game's offscreen display is, or a window made the way the game makes its own.
class SceneLike {
public:
    enum class Target { Offscreen, Window };
    explicit SceneLike(Target target) {
        TTF_Init();
        if (target == Target::Offscreen) {
            surface_ = SDL_CreateRGBSurfaceWithFormat(0, eng::kLogicalWidth, eng::kLogicalHeight, 32,
                                                      SDL_PIXELFORMAT_ARGB8888);
            renderer_ = surface_ ? SDL_CreateSoftwareRenderer(surface_) : nullptr;
        } else {
            SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);  // as the game's window: no depth buffer
            window_ = SDL_CreateWindow("scene-like", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, eng::kLogicalWidth,
                                       eng::kLogicalHeight, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
            renderer_ = window_ ? SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED) : nullptr;
            if (window_ && !renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
            if (renderer_) SDL_RenderSetLogicalSize(renderer_, eng::kLogicalWidth, eng::kLogicalHeight);
        }
        if (renderer_) {
            SDL_RendererInfo info{};
            if (SDL_GetRendererInfo(renderer_, &info) == 0) name_ = info.name;
            frame_ = std::make_unique<benchsupport::SceneLikeFrame>(renderer_, TOPKULE_ASSET_DIR);
        }
    }
    ~SceneLike() {
        frame_.reset();
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (surface_) SDL_FreeSurface(surface_);
        if (window_) SDL_DestroyWindow(window_);
        TTF_Quit();
    }
    SceneLike(const SceneLike&) = delete;
    SceneLike& operator=(const SceneLike&) = delete;
    bool ready() const { return frame_ && frame_->ready(); }
    void draw() { frame_->draw(); }
    const std::string& rendererName() const { return name_; }

private:
    SDL_Surface* surface_ = nullptr;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::unique_ptr<benchsupport::SceneLikeFrame> frame_;
    std::string name_;
};

void drawnAgainstSceneLike(benchmark::State& state, bool climbed) {
    auto game = climbed ? climbedGame(state) : benchsupport::gameEngine();
    if (!game) return;
    SceneLike scene(SceneLike::Target::Offscreen);
    if (!scene.ready()) {
        state.SkipWithError("the scene-like frame could not be made");
        return;
    }
    if (!drawEveryFrame(state, *game)) return;
    runPaired(
        state, 4, [&] { game->frame(kFrame); }, [&] { scene.draw(); });
    inGame(state, *game);
}

void LimitStartDrawnScene(benchmark::State& state) { drawnAgainstSceneLike(state, false); }
BENCHMARK(LimitStartDrawnScene)->UseManualTime()->MinTime(1.0)->Unit(benchmark::kMillisecond);

void LimitColumnDrawnScene(benchmark::State& state) { drawnAgainstSceneLike(state, true); }
BENCHMARK(LimitColumnDrawnScene)->UseManualTime()->MinTime(1.0)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------------------------
// The same in real windows, through the renderer SDL picks for a window, vsync off.

/// SDL's video, with vsync off for every renderer made meanwhile; false without a display.
class WindowVideo {
public:
    WindowVideo() {
        SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
        ok_ = SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0;
    }
    ~WindowVideo() {
        if (ok_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        SDL_ResetHint(SDL_HINT_RENDER_VSYNC);
    }
    WindowVideo(const WindowVideo&) = delete;
    WindowVideo& operator=(const WindowVideo&) = delete;
    bool ok() const { return ok_; }

private:
    bool ok_ = false;
};

void windowAgainstSceneLike(benchmark::State& state, bool climbed) {
    WindowVideo video;
    if (!video.ok()) {
        state.SkipWithError("no display for a window");
        return;
    }
    {
        auto game = climbed ? climbedGame(state) : benchsupport::gameEngine();
        if (!game) return;
        std::string error;
        auto display = eng::Display::createWindow(eng::kLogicalWidth, eng::kLogicalHeight, "Topkule", &error);
        SceneLike scene(SceneLike::Target::Window);
        if (!display || !scene.ready()) {
            state.SkipWithError(("no window: " + error).c_str());
            return;
        }
        // The game's window picks its renderer (platform/renderer_pick.h: SDL's software one where
        // GL is a software rasteriser); the scene-like frame is drawn as SDL picks for it.
        SDL_RendererInfo info{};
        SDL_GetRendererInfo(display->renderer(), &info);
        const std::string gameRenderer = info.name ? info.name : "";
        game->setDisplay(std::move(display));
        game->setHeadless(false);
        for (int i = 0; i < 5; ++i) game->frame(kFrame);  // pictures and texts made once, as in play
        for (int i = 0; i < 5; ++i) scene.draw();
        runPaired(
            state, 4,
            [&] {
                SDL_PumpEvents();
                game->frame(kFrame);
            },
            [&] {
                SDL_PumpEvents();
                scene.draw();
            },
            Measure::ProcessCpu);
        state.SetLabel("game " + gameRenderer + " / scene-like " + scene.rendererName());
        inGame(state, *game);
    }
}

void LimitWindowStartScene(benchmark::State& state) { windowAgainstSceneLike(state, false); }
BENCHMARK(LimitWindowStartScene)->UseManualTime()->MinTime(1.0)->Unit(benchmark::kMillisecond);

void LimitWindowColumnScene(benchmark::State& state) { windowAgainstSceneLike(state, true); }
BENCHMARK(LimitWindowColumnScene)->UseManualTime()->MinTime(1.0)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------------------------
// A frame without drawing with a column twenty times the real one against the real one, a finger
// tapping the steering buttons: down on the left one, up, down on the right one, up.

/// Copies every block of the climbed column nineteen times more, each copy 520 higher than the
/// last, so the scene holds twenty columns' worth of blocks; returns the blocks it now holds.
int twentyColumns(eng::Engine& e) {
    eng::Scene& s = e.scene();
    std::vector<const eng::Object*> blocks;
    for (const auto& r : s.roots())
        if (!r->isTemplateRoot() && r->tag == "zemin" && std::fabs(r->position().z - level::kBlockDepth) < 1e-3f)
            blocks.push_back(r.get());
    for (int k = 1; k < 20; ++k)
        for (const eng::Object* b : blocks) {
            const eng::Vec3 p = b->position();
            s.copy(*b, {p.x, p.y + 520.0f * float(k), p.z});
        }
    for (int i = 0; i < 5; ++i) e.frame(kFrame);
    return benchsupport::columnBlocks(s);
}

/// A finger tapping: each call is a frame with one pointer event before it.
class TappingFinger {
public:
    void frame(eng::Engine& e) {
        if (!found_) {
            found_ = true;
            left_ = benchsupport::buttonCentre(e, "Solagit");
            right_ = benchsupport::buttonCentre(e, "Sağagit");
        }
        switch (turn_++ % 4) {
            case 0: e.input().pointerDown(kFinger, left_); break;
            case 1: e.input().pointerUp(kFinger, left_); break;
            case 2: e.input().pointerDown(kFinger, right_); break;
            default: e.input().pointerUp(kFinger, right_); break;
        }
        e.frame(kFrame);
    }

private:
    static constexpr int64_t kFinger = 7002;
    bool found_ = false;
    int turn_ = 0;
    eng::Vec2 left_{}, right_{};
};

void LimitTwentyColumns(benchmark::State& state) {
    auto twenty = climbedGame(state);
    if (!twenty) return;
    auto real = climbedGame(state);
    if (!real) return;
    const int blocks = twentyColumns(*twenty);
    TappingFinger a, b;
    runPaired(
        state, 64, [&] { a.frame(*twenty); }, [&] { b.frame(*real); });
    state.counters["blocks"] = blocks;
    inGame(state, *twenty) && inGame(state, *real);
}
BENCHMARK(LimitTwentyColumns)->UseManualTime()->MinTime(1.0);

// ---------------------------------------------------------------------------------------------
// Making the saved progress durable: the store's flush after a write, against the same bytes
// written, fsynced and renamed over the old file by hand. Both on the real disk under /tmp.

class TempDir {
public:
    TempDir() {
        char tmpl[] = "/tmp/topkule-bench-XXXXXX";
        if (::mkdtemp(tmpl)) path_ = tmpl;
    }
    ~TempDir() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

/// A store holding every key of the game's saved progress, flushed once.
std::unique_ptr<eng::PrefStore> savedProgress(const std::string& dir, eng::Log& log) {
    auto store = std::make_unique<eng::PrefStore>(dir, log);
    int i = 0;
    for (const char* k : keys::all) store->setInt(k, ++i);
    store->setFloat(keys::enyüksekskor, 312.75f);
    store->setFloat(keys::eskiskor, 466.125f);
    store->setInt(keys::altınıkaydet, 12345);
    store->flush();
    return store;
}

std::string fileBytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

/// The store's flush paired with the same bytes written by hand into another file of the same
/// folder; withFolderFsync also fsyncs the folder after the rename.
void prefFlushPair(benchmark::State& state, bool withFolderFsync) {
    TempDir dir;
    eng::Log log;
    log.setEcho(false);
    auto store = savedProgress(dir.path(), log);
    const std::string bytes = fileBytes(store->path());
    if (bytes.empty()) {
        state.SkipWithError("no preference file to copy");
        return;
    }
    const std::string target = dir.path() + "/direct.json", temp = target + ".tmp";
    int coins = 12345;
    bool ok = true;
    auto flush = [&] {
        store->setInt(keys::altınıkaydet, ++coins);
        ok = store->flush() && ok;
    };
    auto direct = [&] {
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ok = fd >= 0 && ::write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size()) && ok;
        ok = fd >= 0 && ::fsync(fd) == 0 && ok;
        if (fd >= 0) ::close(fd);
        ok = ::rename(temp.c_str(), target.c_str()) == 0 && ok;
        if (withFolderFsync) {
            const int d = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ok = d >= 0 && ::fsync(d) == 0 && ok;
            if (d >= 0) ::close(d);
        }
    };
    runPaired(state, 1, flush, direct);
    state.counters["bytes"] = double(bytes.size());
    if (!ok) state.SkipWithError("a write failed");
}

void LimitPrefFlush(benchmark::State& state) { prefFlushPair(state, false); }
BENCHMARK(LimitPrefFlush)->UseManualTime()->MinTime(1.0)->Unit(benchmark::kMicrosecond);

void LimitPrefFlushSameSteps(benchmark::State& state) { prefFlushPair(state, true); }
BENCHMARK(LimitPrefFlushSameSteps)->UseManualTime()->MinTime(1.0)->Unit(benchmark::kMicrosecond);

}  // namespace
