// The quick ways of drawing (pictures made at the size they are drawn and copied pixel for pixel,
// opaque ones without blending, no clear under an opaque sky, a column to spare in opaque
// textures, every picture of a scene's first frame made at once) against the plain way (each
// picture made at twice its size, drawn filtered and blended over a clear): every screen of the
// game must look the same both ways, within what filtering and whole pixels account for.

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "connectivity/probe.h"
#include "demo/player.h"
#include "platform/render/display.h"
#include "platform/render/frame_ahead.h"
#include "platform/render/renderer_pick.h"
#include "platform/render/sdl_canvas.h"
#include "platform/world/components.h"
#include "platform/world/engine.h"
#include "stages/stages.h"
#include "support/local_http_server.h"
#include "support/scoped_env.h"
#include "support/test_engine.h"
#include "support/virtual_display.h"

namespace {

namespace fs = std::filesystem;
using testsupport::TestEngine;

struct Picture {
    int w = 0, h = 0;
    std::vector<uint8_t> rgb;
};

Picture read(const std::string& path) {
    Picture p;
    SDL_Surface* loaded = IMG_Load(path.c_str());
    if (loaded == nullptr) return p;
    SDL_Surface* rgb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGB24, 0);
    SDL_FreeSurface(loaded);
    if (rgb == nullptr) return p;
    p.w = rgb->w;
    p.h = rgb->h;
    for (int y = 0; y < p.h; ++y) {
        const auto* row = static_cast<const uint8_t*>(rgb->pixels) + y * rgb->pitch;
        p.rgb.insert(p.rgb.end(), row, row + p.w * 3);
    }
    SDL_FreeSurface(rgb);
    return p;
}

/// How far apart two pictures are, block by block of kBlock x kBlock pixels: the largest difference
/// of a channel's mean over a block (0..255), and the mean of those differences. Comparing means,
/// an edge half a pixel further along counts for little and a picture drawn wrong for much.
struct Difference {
    double worstBlock = 0.0;
    double overall = 0.0;
    int worstX = 0, worstY = 0;
};
constexpr int kBlock = 8;

Difference compare(const Picture& a, const Picture& b) {
    Difference d;
    double total = 0.0;
    for (int by = 0; by + kBlock <= a.h; by += kBlock)
        for (int bx = 0; bx + kBlock <= a.w; bx += kBlock) {
            double block = 0.0;
            for (int c = 0; c < 3; ++c) {
                int sum = 0;
                for (int y = by; y < by + kBlock; ++y)
                    for (int x = bx; x < bx + kBlock; ++x) {
                        const size_t i = (size_t(y) * size_t(a.w) + size_t(x)) * 3 + size_t(c);
                        sum += int(a.rgb[i]) - int(b.rgb[i]);
                    }
                block = std::max(block, std::abs(double(sum)) / (kBlock * kBlock));
            }
            total += block;
            if (block > d.worstBlock) {
                d.worstBlock = block;
                d.worstX = bx;
                d.worstY = by;
            }
        }
    d.overall = total / (double(a.w / kBlock) * double(a.h / kBlock));
    return d;
}

struct Screen {
    const char* name;
    const char* scene;
    std::function<void(TestEngine&)> play;
};

/// Screens of the game, each as a scene and what is played in it before it is looked at.
std::vector<Screen> gameScreens() {
    return {
        {"menu", "anamenü", [](TestEngine& t) { t.frames(60); }},
        {"run start", "oyunsahnesi", [](TestEngine& t) { t.frames(30); }},
        {"up the column", "oyunsahnesi",
         [](TestEngine& t) {
             // The ball carried up, its body off, so the spawner fills the column as it climbs.
             eng::Object* ball = t.scene().stateBall.get();
             ball->getComponent<eng::RigidBody>()->setSimulated(false);
             for (float y = ball->position().y; y < 120.0f; y += 0.05f) {
                 ball->setPosition({0.4f, y, 0.0f});
                 t.frames(1);
             }
         }},
        {"paused", "oyunsahnesi",
         [](TestEngine& t) {
             t.frames(30);
             t.click("Oyunudurdurvedeametbutonu");
             t.frames(5);
         }},
        {"store", "market", [](TestEngine& t) { t.frames(90); }},
        {"connection check", "girişinternetkontrolü", [](TestEngine& t) { t.frames(30); }},
    };
}

class DrawingPaths : public ::testing::Test {
protected:
    DrawingPaths() : previousProbe_(connectivity::probeAddress()) {
        // The probes wait for the whole test: every screen stays where it is taken.
        testsupport::Reply held;
        held.body = "ok";
        held.held = true;
        server_.route("/", held);
        connectivity::setProbeAddress(server_.url("/"));
        dir_ = testsupport::freshDir("drawing-paths");
    }
    ~DrawingPaths() override {
        server_.release();
        connectivity::setProbeAddress(previousProbe_);
        fs::remove_all(dir_);
    }

    /// The frame as it stands drawn the quick way and the plain way, read back.
    std::pair<Picture, Picture> bothWays(eng::Engine& e, const std::string& name) {
        const std::string quick = dir_ + "/" + name + "-quick.png", plain = dir_ + "/" + name + "-plain.png";
        std::string error;
        e.setDisplay(eng::Display::createOffscreen(&error));
        EXPECT_NE(e.display(), nullptr) << error;
        e.requestScreenshot(quick);
        e.render();
        e.setDisplay(eng::Display::createOffscreen(&error));
        e.display()->sdlCanvas().drawPlainly(true);
        e.requestScreenshot(plain);
        e.render();
        return {read(quick), read(plain)};
    }

    testsupport::LocalHttpServer server_;
    std::string previousProbe_;
    std::string dir_;
};

TEST_F(DrawingPaths, EveryScreenLooksTheSameDrawnTheQuickWayAndThePlainWay) {
    for (const Screen& screen : gameScreens()) {
        SCOPED_TRACE(screen.name);
        TestEngine t(testsupport::freshDir("drawing-paths-prefs"), 5);
        stages::registerAll(t.engine);
        t.engine.openScene(screen.scene);
        screen.play(t);
        ASSERT_EQ(t.engine.activeSceneName(), screen.scene);
        const auto [quick, plain] = bothWays(t.engine, screen.name);
        ASSERT_EQ(quick.w, eng::kLogicalWidth);
        ASSERT_EQ(plain.w, quick.w);
        ASSERT_EQ(plain.h, quick.h);
        const Difference d = compare(quick, plain);
        // The two ways filter differently, which moves a block's mean by a level or three at most
        // (measured: under 2.7); a picture drawn wrong moves it by tens.
        EXPECT_LT(d.worstBlock, 8.0) << "at block " << d.worstX << "," << d.worstY;
        EXPECT_LT(d.overall, 0.6);
    }
}

/// How far a picture drawn as vertices may be from the renderer's own copy of it, in levels of a
/// channel: Mesa's llvmpipe fills upright rectangles of plain colours on a path of its own, in
/// fixed point, and a smooth sky of vertex colours comes out there one level from the same vertex
/// colours drawn over a white texture (as the first frame draws them).
constexpr int kRendererRounding = 1;

/// The largest difference of a channel between two pictures of one size, at any pixel.
int largestDifference(const Picture& a, const Picture& b) {
    int largest = 0;
    for (size_t i = 0; i < a.rgb.size() && i < b.rgb.size(); ++i)
        largest = std::max(largest, std::abs(int(a.rgb[i]) - int(b.rgb[i])));
    return largest;
}

/// SDL's video on an X server of our own, for real windows through the renderer SDL picks for
/// them (a GPU renderer: Mesa's llvmpipe here); the leak checker looks away while the system's
/// libraries start and end.
class WindowVideo {
public:
    WindowVideo() {
        if (!testsupport::haveXvfb()) return;
        server_ = std::make_unique<testsupport::VirtualDisplay>();
        if (server_->name().empty()) return;
        if (const char* d = std::getenv("DISPLAY")) previous_ = d;
        setenv("DISPLAY", server_->name().c_str(), 1);
        const LeaksIgnored ignored;
        ok_ = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    }
    ~WindowVideo() {
        if (ok_) {
            const LeaksIgnored ignored;
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
        }
        if (server_ && !server_->name().empty()) {
            if (previous_)
                setenv("DISPLAY", previous_->c_str(), 1);
            else
                unsetenv("DISPLAY");
        }
    }
    bool ok() const { return ok_; }
    /// A 540 x 960 window, or null (and a failure) when none opens; it takes what ahead made.
    std::unique_ptr<eng::Display> window(eng::FrameAhead* ahead = nullptr) {
        const LeaksIgnored ignored;
        std::string error;
        auto display =
            eng::Display::createWindow(eng::kLogicalWidth, eng::kLogicalHeight, "drawing paths", &error, {}, ahead);
        EXPECT_NE(display, nullptr) << error;
        return display;
    }

    struct LeaksIgnored {
        LeaksIgnored() {
#if defined(__SANITIZE_ADDRESS__)
            __lsan_disable();
#endif
        }
        ~LeaksIgnored() {
#if defined(__SANITIZE_ADDRESS__)
            __lsan_enable();
#endif
        }
    };

private:
    std::unique_ptr<testsupport::VirtualDisplay> server_;
    std::optional<std::string> previous_;
    bool ok_ = false;
};

// In a real window, the copies made as vertices (small pictures out of one shared texture, a run
// of them as one draw; in the first frame plain colours too) come out as the renderer's own
// copies do, pixel for pixel (to the renderer's rounding), in the first frame and after.
/// The window tests, on each renderer a window can get (platform/renderer_pick.h): SDL's software
/// renderer, which a machine whose GL is a software rasteriser gets, and the GPU one SDL picks.
class DrawingPathsInAWindow : public DrawingPaths, public ::testing::WithParamInterface<const char*> {
protected:
    testsupport::ScopedEnv renderer_{"TOPKULE_RENDERER", GetParam()};
};
INSTANTIATE_TEST_SUITE_P(Renderers, DrawingPathsInAWindow, ::testing::Values("software", "gpu"),
                         [](const auto& info) { return std::string(info.param); });

TEST_P(DrawingPathsInAWindow, InAWindowEveryScreenIsTheSameCopiedAsVerticesAndByTheRenderer) {
    WindowVideo video;
    if (!video.ok()) GTEST_SKIP() << "no X server for a window (Xvfb)";
    for (const Screen& screen : gameScreens()) {
        SCOPED_TRACE(screen.name);
        TestEngine t(testsupport::freshDir("drawing-paths-prefs"), 5);
        stages::registerAll(t.engine);
        t.engine.openScene(screen.scene);
        screen.play(t);
        const std::string vertices = dir_ + "/" + screen.name + "-vertices.png",
                          later = dir_ + "/" + screen.name + "-vertices-later.png",
                          own = dir_ + "/" + screen.name + "-own.png";
        const WindowVideo::LeaksIgnored ignored;  // the first frames of a GL context
        t.engine.setDisplay(video.window());
        t.engine.requestScreenshot(vertices);
        t.engine.render();
        // The first frame draws plain colours as copies, later ones as colours of their own.
        t.engine.requestScreenshot(later);
        t.engine.render();
        t.engine.setDisplay(video.window());
        t.engine.display()->sdlCanvas().copyAsRendererCopies(true);
        t.engine.requestScreenshot(own);
        t.engine.render();
        t.engine.setDisplay(nullptr);
        const Picture a = read(vertices), a2 = read(later), b = read(own);
        ASSERT_EQ(a.w, eng::kLogicalWidth);
        ASSERT_EQ(b.w, a.w);
        ASSERT_EQ(b.h, a.h);
        ASSERT_EQ(a2.w, a.w);
        EXPECT_LE(largestDifference(a, b), kRendererRounding);
        EXPECT_LE(largestDifference(a2, b), kRendererRounding);
    }
}

/// A screen's first frame on a display of its own, its pictures and texts made ahead for the
/// given scale (or not at all), from a run played as the screen says.
struct FirstFrame {
    Picture picture;
    uint64_t ahead = 0, inFrame = 0, texts = 0;  // pictures made ahead, in the frame; texts in it
};
using DisplayOpener = std::function<std::unique_ptr<eng::Display>(eng::FrameAhead*)>;
FirstFrame firstFrame(const Screen& screen, std::optional<float> aheadScale, const DisplayOpener& open,
                      const std::string& path) {
    TestEngine t(testsupport::freshDir("made-ahead-prefs"), 5);
    stages::registerAll(t.engine);
    t.engine.openScene(screen.scene);
    screen.play(t);
    std::optional<eng::FrameAhead> ahead;
    if (aheadScale) {
        ahead.emplace(*aheadScale);
        t.engine.drawAhead(*ahead);
        ahead->start();
    }
    t.engine.setDisplay(open(ahead ? &*ahead : nullptr));
    FirstFrame f;
    if (t.engine.display() == nullptr) return f;
    const eng::SdlCanvas& canvas = t.engine.display()->sdlCanvas();
    f.ahead = canvas.rasteriseCount();
    t.engine.requestScreenshot(path);
    t.engine.render();
    f.inFrame = canvas.rasteriseCount() - f.ahead;
    f.texts = canvas.textRenderCount();
    t.engine.setDisplay(nullptr);
    f.picture = read(path);
    return f;
}

/// The first frame made ahead comes out the same, renders no text itself and makes only what was
/// not made ahead (nothing twice); made for another scale than the display's, none of it is used
/// and the frame makes it all, as without.
void expectMadeAheadAlike(const Screen& screen, const DisplayOpener& open, const std::string& dir) {
    SCOPED_TRACE(screen.name);
    const FirstFrame plain = firstFrame(screen, std::nullopt, open, dir + "/first-frame.png");
    const FirstFrame ahead = firstFrame(screen, eng::Display::expectedScale(eng::kLogicalWidth, eng::kLogicalHeight),
                                        open, dir + "/first-frame.png");
    const FirstFrame elsewhere = firstFrame(screen, 2.0f, open, dir + "/first-frame.png");
    ASSERT_EQ(plain.picture.w, eng::kLogicalWidth);
    ASSERT_EQ(ahead.picture.w, plain.picture.w);
    ASSERT_EQ(elsewhere.picture.w, plain.picture.w);
    EXPECT_EQ(largestDifference(ahead.picture, plain.picture), 0);
    EXPECT_EQ(largestDifference(elsewhere.picture, plain.picture), 0);
    EXPECT_GT(plain.texts, 0u);
    EXPECT_GT(ahead.ahead, 0u);
    EXPECT_EQ(ahead.ahead + ahead.inFrame, plain.inFrame);
    EXPECT_EQ(ahead.texts, 0u);
    EXPECT_EQ(elsewhere.ahead, 0u);
    EXPECT_EQ(elsewhere.inFrame, plain.inFrame);
    EXPECT_EQ(elsewhere.texts, plain.texts);
}

// The game draws nothing that needs depth; a window with a depth buffer costs memory, and Mesa's
// llvmpipe then shades every picture an opaque one covers and leaves its rectangle paths unused.
TEST_F(DrawingPaths, InAWindowTheGLContextHasNoDepthBuffer) {
    const testsupport::ScopedEnv gpu("TOPKULE_RENDERER", "gpu");
    WindowVideo video;
    if (!video.ok()) GTEST_SKIP() << "no X server for a window (Xvfb)";
    const WindowVideo::LeaksIgnored ignored;
    auto display = video.window();
    ASSERT_NE(display, nullptr);
    SDL_RendererInfo info{};
    ASSERT_EQ(SDL_GetRendererInfo(display->renderer(), &info), 0);
    if (std::string_view(info.name).find("opengl") == std::string_view::npos)
        GTEST_SKIP() << "renderer " << info.name << " has no GL context";
    // Asked of GL itself (SDL's own query takes a missing depth buffer for an error).
    using GetIntegerv = void (*)(unsigned, int*);
    auto getIntegerv = reinterpret_cast<GetIntegerv>(SDL_GL_GetProcAddress("glGetIntegerv"));
    ASSERT_NE(getIntegerv, nullptr);
    constexpr unsigned kDepthBits = 0x0D56;  // GL_DEPTH_BITS
    int depthBits = -1;
    getIntegerv(kDepthBits, &depthBits);
    EXPECT_EQ(depthBits, 0);
}

TEST_P(DrawingPathsInAWindow, InAWindowTheFirstFrameMadeAheadIsTheSameAndNothingIsMadeTwice) {
    WindowVideo video;
    if (!video.ok()) GTEST_SKIP() << "no X server for a window (Xvfb)";
    const WindowVideo::LeaksIgnored ignored;
    for (const Screen& screen : gameScreens())
        expectMadeAheadAlike(
            screen, [&video](eng::FrameAhead* ahead) { return video.window(ahead); }, dir_);
}

// The same offscreen (SDL's software renderer, no display needed), the making on its thread
// watched by the thread checker.
TEST_F(DrawingPaths, OffscreenTheFirstFrameMadeAheadIsTheSameAndNothingIsMadeTwice) {
    auto offscreen = [](eng::FrameAhead* ahead) {
        if (ahead) ahead->wait();  // as a window does before it starts the font library again
        std::string error;
        auto display = eng::Display::createOffscreen(&error);
        EXPECT_NE(display, nullptr) << error;
        if (display && ahead) display->sdlCanvas().adopt(*ahead);
        return display;
    };
    const std::vector<Screen> screens = gameScreens();
    for (size_t i = 0; i < 2; ++i) expectMadeAheadAlike(screens[i], offscreen, dir_);  // the menu, a run's start
}

// A run played in a window frame after frame while the ball is carried up the column: pictures
// come into view, change size and leave as in play, and every frame still comes out as the
// renderer's own copies draw it.
TEST_P(DrawingPathsInAWindow, InAWindowAClimbDrawnFrameAfterFrameIsTheSameAsTheRenderersOwnCopies) {
    WindowVideo video;
    if (!video.ok()) GTEST_SKIP() << "no X server for a window (Xvfb)";
    const WindowVideo::LeaksIgnored ignored;
    TestEngine quick(testsupport::freshDir("climb-quick-prefs"), 5), own(testsupport::freshDir("climb-own-prefs"), 5);
    for (TestEngine* t : {&quick, &own}) {
        stages::registerAll(t->engine);
        t->engine.openScene("oyunsahnesi");
        t->engine.setDisplay(video.window());
        t->engine.setHeadless(false);  // every frame drawn, as in play
        t->frames(10);
        t->scene().stateBall->getComponent<eng::RigidBody>()->setSimulated(false);
    }
    own.engine.display()->sdlCanvas().copyAsRendererCopies(true);
    for (int f = 0; f < 240; ++f) {
        const bool look = f % 20 == 19;
        for (TestEngine* t : {&quick, &own}) {
            eng::Object* ball = t->scene().stateBall.get();
            ball->setPosition({0.4f, ball->position().y + 0.05f, 0.0f});
            if (look) t->engine.requestScreenshot(dir_ + (t == &quick ? "/climb-quick.png" : "/climb-own.png"));
            t->frames(1);
        }
        if (!look) continue;
        SCOPED_TRACE(f);
        const Picture a = read(dir_ + "/climb-quick.png"), b = read(dir_ + "/climb-own.png");
        ASSERT_EQ(a.w, eng::kLogicalWidth);
        ASSERT_EQ(b.w, a.w);
        EXPECT_LE(largestDifference(a, b), kRendererRounding);
    }
    for (TestEngine* t : {&quick, &own}) t->engine.setDisplay(nullptr);
}

// The demo player plays from the menu on, in a window frame after frame (the menu's pictures go,
// the run's come, coins fly to the counter, the view climbs): every frame looked at comes out as
// the renderer's own copies draw it.
TEST_P(DrawingPathsInAWindow, InAWindowTheDemoPlayersPlayDrawnFrameAfterFrameIsTheSameAsTheRenderersOwnCopies) {
    WindowVideo video;
    if (!video.ok()) GTEST_SKIP() << "no X server for a window (Xvfb)";
    testsupport::Reply online;  // the connection check on the way to the run passes at once
    online.body = "ok";
    server_.route("/", online);
    const WindowVideo::LeaksIgnored ignored;
    TestEngine quick(testsupport::freshDir("play-quick-prefs"), 11), own(testsupport::freshDir("play-own-prefs"), 11);
    demo::Player quickPlayer, ownPlayer;
    for (TestEngine* t : {&quick, &own}) {
        stages::registerAll(t->engine);
        t->engine.openScene(0);  // the menu, whose play button the player presses
        t->engine.setDisplay(video.window());
        t->engine.setHeadless(false);
    }
    own.engine.display()->sdlCanvas().copyAsRendererCopies(true);
    for (int f = 0; f < 900; ++f) {
        const bool look = f % 60 == 59;
        for (TestEngine* t : {&quick, &own}) {
            (t == &quick ? quickPlayer : ownPlayer).tick(t->engine);
            if (look) t->engine.requestScreenshot(dir_ + (t == &quick ? "/play-quick.png" : "/play-own.png"));
            t->frames(1);
        }
        if (!look) continue;
        SCOPED_TRACE(f);
        ASSERT_EQ(quick.engine.activeSceneName(), own.engine.activeSceneName());
        const Picture a = read(dir_ + "/play-quick.png"), b = read(dir_ + "/play-own.png");
        ASSERT_EQ(a.w, eng::kLogicalWidth);
        ASSERT_EQ(b.w, a.w);
        EXPECT_LE(largestDifference(a, b), kRendererRounding);
    }
    EXPECT_EQ(quick.engine.activeSceneName(), "oyunsahnesi");
    EXPECT_GT(quick.scene().mainCamera()->object().position().y, 5.0f) << "the view climbed";
    for (TestEngine* t : {&quick, &own}) t->engine.setDisplay(nullptr);
}

// More small pictures than the shared texture holds, over frames that each want others: it
// starts over (once a frame at most) and the rest get textures of their own, and every frame
// still comes out as the renderer's own copies draw it.
TEST_P(DrawingPathsInAWindow, InAWindowSmallPicturesBeyondWhatTheSharedTextureHoldsAreDrawnAllTheSame) {
    WindowVideo video;
    if (!video.ok()) GTEST_SKIP() << "no X server for a window (Xvfb)";
    std::vector<eng::SpriteRef> sprites;
    for (int i = 0; i < 400; ++i) {
        eng::SpriteLayer l;
        l.shape = i % 3 == 0 ? eng::Shape::Box : (i % 3 == 1 ? eng::Shape::Circle : eng::Shape::Star);
        l.fill =
            eng::Color{uint8_t(40 + i % 200), uint8_t(255 - i % 150), uint8_t(i * 7 % 256), uint8_t(i % 4 ? 255 : 160)};
        sprites.push_back(eng::makeSprite(l));
    }
    const eng::SpriteRef big = eng::makeSprite(eng::SpriteLayer{});
    auto frame = [&](eng::Display& display, int first) {
        display.beginFrame();
        eng::Canvas& canvas = display.canvas();
        canvas.clear(eng::Color{16, 24, 64, 255});
        for (int k = 0; k < 200; ++k) {
            const int i = (first + k) % int(sprites.size());
            const float side = float(24 + i % 40);
            canvas.drawSprite(*sprites[size_t(i)], {float(k * 37 % 500), float(k * 53 % 920), side, side}, 0.0f,
                              k % 5 ? eng::Color{255, 255, 255, 255} : eng::Color{255, 200, 120, 200});
            if (k % 40 == 39) {  // a run broken by a large picture and a text
                canvas.drawSprite(*big, {100.0f, float(k * 3), 150.0f, 90.0f}, 0.0f, eng::Color{90, 140, 255, 120});
                canvas.drawText("+13", {0.0f, float(k * 4), 540.0f, 40.0f}, 30, eng::Color{255, 255, 255, 255},
                                eng::TextAlign::Center, true);
            }
        }
    };
    const WindowVideo::LeaksIgnored ignored;
    auto vertices = video.window(), own = video.window();
    ASSERT_TRUE(vertices && own);
    own->sdlCanvas().copyAsRendererCopies(true);
    std::string error;
    for (int f = 0; f < 3; ++f) {
        SCOPED_TRACE(f);
        const std::string a = dir_ + "/many-vertices.png", b = dir_ + "/many-own.png";
        frame(*vertices, f * 200);
        frame(*own, f * 200);
        ASSERT_TRUE(vertices->screenshot(a, &error)) << error;
        ASSERT_TRUE(own->screenshot(b, &error)) << error;
        vertices->present();
        own->present();
        EXPECT_LE(largestDifference(read(a), read(b)), kRendererRounding);
    }
}

/// The rows [first, last] holding pixels of the colour (within a few levels), or (-1, -1).
std::pair<int, int> rowsOf(const Picture& p, int r, int g, int b) {
    int first = -1, last = -1;
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x) {
            const uint8_t* c = &p.rgb[(size_t(y) * size_t(p.w) + size_t(x)) * 3];
            if (std::abs(c[0] - r) < 40 && std::abs(c[1] - g) < 40 && std::abs(c[2] - b) < 40) {
                if (first < 0) first = y;
                last = y;
            }
        }
    return {first, last};
}

/// Keeps its camera at the ball's height, as the game's does.
struct Follower : eng::ComponentOf<Follower> {
    eng::ObjectRef ball;
    void frameUpdate() override {
        const eng::Vec3 p = object().position();
        object().setPosition({p.x, ball->position().y, p.z});
    }
};

// Frames of uneven length, the camera following a climbing ball: on screen the ball stands still
// and the world (a marker fixed in it) moves on every frame by what the frame's time is worth.
TEST(SmoothMotion, AFollowedBallStandsStillOnScreenWhileTheWorldMovesEveryFrame) {
    TestEngine t;
    constexpr float kSpeed = 3.0f;
    t.open("s", 0, [](eng::Scene& s) {
        s.physics().setGravity({0, 0});
        eng::Object& ball = s.create("ball");
        ball.add<eng::RigidBody>();
        ball.add<eng::CircleCollider>().radius = 0.5f;
        auto& look = ball.add<eng::SpriteRenderer>();
        look.sprite = eng::makeSprite(eng::SpriteLayer{.shape = eng::Shape::Circle, .fill = eng::rgb(0xffffff)});
        eng::Object& marker = s.create("marker");
        marker.setLocalPosition({2.0f, 3.0f, 0.0f});
        auto& red = marker.add<eng::SpriteRenderer>();
        red.sprite = eng::makeSprite(eng::SpriteLayer{.fill = eng::rgb(0xff0000)});
        red.size = {0.5f, 0.2f};
        eng::Object& camera = s.create("camera");
        auto& cam = camera.add<eng::Camera>();
        cam.background = eng::rgb(0x000000);
        cam.drawnWith = &ball;
        camera.add<Follower>().ball = &ball;
    });
    t.engine.setHeadless(false);
    t.frames(1);
    t.scene().find("ball")->getComponent<eng::RigidBody>()->setVelocity({0.0f, kSpeed});
    t.frames(2);
    const std::string dir = testsupport::freshDir("smooth-motion");
    const float frameTimes[] = {1 / 144.0f, 1 / 90.0f, 1 / 120.0f, 1 / 60.0f, 1 / 144.0f, 1 / 75.0f, 1 / 240.0f};
    int ballRow = -1, markerRow = -1;
    for (int i = 0; i < 14; ++i) {
        const float dt = frameTimes[size_t(i) % std::size(frameTimes)];
        const std::string path = dir + "/" + std::to_string(i) + ".png";
        t.engine.requestScreenshot(path);
        t.engine.frame(dt);
        const Picture p = read(path);
        ASSERT_EQ(p.w, eng::kLogicalWidth);
        const auto [ballTop, ballBottom] = rowsOf(p, 255, 255, 255);
        const auto [markerTop, markerBottom] = rowsOf(p, 255, 0, 0);
        ASSERT_GE(ballTop, 0);
        ASSERT_GE(markerTop, 0);
        if (i > 0) {
            EXPECT_NEAR(ballTop, ballRow, 1) << "frame " << i;
            // 60 pixels to a unit: the marker goes down the screen as the view climbs.
            EXPECT_NEAR(markerTop - markerRow, kSpeed * dt * 60.0f, 1.01f)
                << "frame " << i << ", " << dt * 1000 << " ms";
        }
        ballRow = ballTop;
        markerRow = markerTop;
    }
    fs::remove_all(dir);
}

}  // namespace

namespace {

TEST(RendererPick, SoftwareRasterisersAreKnownByTheirGlNames) {
    struct Case {
        const char* glRenderer;
        bool onTheCpu;
    } cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Software Rasterizer", true},
        {"Mesa X11 swrast", true},
        {"Google SwiftShader", true},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-18-amd64)", false},
        {"NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2", false},
        {"virgl (Mesa 22.3)", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(eng::isSoftwareGl(c.glRenderer), c.onTheCpu) << c.glRenderer;
}

// The window picks SDL's software renderer exactly when the GL renderer SDL picks is a software
// rasteriser (llvmpipe under this machine's Xvfb); TOPKULE_RENDERER forces either.
TEST(RendererPick, AWindowTakesTheSoftwareRendererWhereGlDrawsOnTheCpuAndEitherWhenForced) {
    WindowVideo video;
    if (!video.ok()) GTEST_SKIP() << "no X server for a window (Xvfb)";
    const WindowVideo::LeaksIgnored ignored;
    auto rendererOf = [&](const char* choice, std::string* glName = nullptr) {
        const testsupport::ScopedEnv env("TOPKULE_RENDERER", choice);
        auto display = video.window();
        SDL_RendererInfo info{};
        if (!display || SDL_GetRendererInfo(display->renderer(), &info) != 0) return std::string("none");
        if (glName) *glName = eng::glRendererName(display->renderer());
        return std::string(info.name);
    };
    std::string gl;
    const std::string gpu = rendererOf("gpu", &gl);
    EXPECT_EQ(rendererOf("software"), "software");
    if (gpu == "software") GTEST_SKIP() << "no GL renderer here at all";
    EXPECT_FALSE(gl.empty()) << gpu << " names no GL renderer";
    EXPECT_EQ(rendererOf("auto"), eng::isSoftwareGl(gl) ? "software" : gpu) << "GL renderer: " << gl;
    EXPECT_EQ(rendererOf("sideways"), rendererOf("auto")) << "an unknown choice picks as auto does";
}

}  // namespace
