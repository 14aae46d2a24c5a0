// The quick ways of drawing (pictures made at the size they are drawn and copied pixel for pixel,
// opaque ones without blending, no clear under an opaque sky, a column to spare in opaque
// textures, every picture of a scene's first frame made at once) against the plain way (each
// picture made at twice its size, drawn filtered and blended over a clear): every screen of the
// game must look the same both ways, within what filtering and whole pixels account for.

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "connectivity/probe.h"
#include "platform/components.h"
#include "platform/display.h"
#include "platform/engine.h"
#include "platform/sdl_canvas.h"
#include "scenes/scenes.h"
#include "support/local_http_server.h"
#include "support/test_engine.h"

namespace {

namespace fs = std::filesystem;
using testing_support::TestEngine;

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

class DrawingPaths : public ::testing::Test {
protected:
    DrawingPaths() : previousProbe_(connectivity::probeAddress()) {
        // The probes wait for the whole test: every screen stays where it is taken.
        testsupport::Reply held;
        held.body = "ok";
        held.held = true;
        server_.route("/", held);
        connectivity::setProbeAddress(server_.url("/"));
        dir_ = testing_support::freshDir("drawing-paths");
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
    struct Screen {
        const char* name;
        const char* scene;
        std::function<void(TestEngine&)> play;
    };
    const Screen screens[] = {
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
    for (const Screen& screen : screens) {
        SCOPED_TRACE(screen.name);
        TestEngine t(testing_support::freshDir("drawing-paths-prefs"), 5);
        scenes::registerAll(t.engine);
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
    const std::string dir = testing_support::freshDir("smooth-motion");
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
