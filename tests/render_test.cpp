#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/app/app.h"
#include "platform/render/display.h"
#include "platform/render/png.h"
#include "platform/render/raster.h"
#include "platform/render/sdl_canvas.h"
#include "platform/world/engine.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace fs = std::filesystem;
using namespace eng;

namespace {

SpriteLayer layer(Shape shape, Color fill = rgb(0xffffff)) {
    SpriteLayer l;
    l.shape = shape;
    l.fill = fill;
    return l;
}

/// Alpha at a point given in the unit square of the image.
int alphaAt(const RasterImage& img, float u, float v) {
    return img.pixel(int(u * float(img.width)), int(v * float(img.height))).a;
}

bool near(Color c, Color want, int tolerance = 6) {
    return std::abs(c.r - want.r) <= tolerance && std::abs(c.g - want.g) <= tolerance &&
           std::abs(c.b - want.b) <= tolerance && std::abs(c.a - want.a) <= tolerance;
}

std::string show(Color c) {
    return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," +
           std::to_string(c.a) + ")";
}

// ---- the rasteriser ---------------------------------------------------------------------------

struct ShapeCase {
    const char* name;
    SpriteLayer layer;
    std::vector<Vec2> inside;   // unit-square points that must be fully covered
    std::vector<Vec2> outside;  // and points that must stay empty
};

SpriteLayer turned(Shape shape, float deg) {
    SpriteLayer l = layer(shape);
    l.rotationDeg = deg;
    return l;
}

TEST(Rasterise, EveryShapeCoversItsInsideAndLeavesItsOutside) {
    SpriteLayer rounded = layer(Shape::RoundedBox);
    rounded.cornerRadius = 0.3f;
    SpriteLayer inset = layer(Shape::Box);
    inset.x = 0.25f;
    inset.y = 0.25f;
    inset.w = 0.5f;
    inset.h = 0.5f;
    SpriteLayer ring = layer(Shape::Ring);
    ring.cornerRadius = 0.2f;  // band 0.2 of the side: from radius 0.3 to 0.5
    const std::vector<ShapeCase> cases = {
        {"box", layer(Shape::Box), {{0.01f, 0.01f}, {0.99f, 0.99f}, {0.5f, 0.5f}}, {}},
        {"inset box", inset, {{0.27f, 0.27f}, {0.72f, 0.72f}}, {{0.2f, 0.5f}, {0.8f, 0.5f}, {0.5f, 0.2f}}},
        {"rounded box", rounded, {{0.5f, 0.01f}, {0.01f, 0.5f}, {0.12f, 0.12f}}, {{0.02f, 0.02f}, {0.98f, 0.98f}}},
        {"circle", layer(Shape::Circle), {{0.5f, 0.5f}, {0.5f, 0.03f}, {0.03f, 0.5f}}, {{0.1f, 0.1f}, {0.9f, 0.9f}}},
        {"ring", ring, {{0.5f, 0.1f}, {0.9f, 0.5f}}, {{0.5f, 0.5f}, {0.5f, 0.3f}, {0.05f, 0.05f}}},
        {"triangle up",
         turned(Shape::Triangle, 0),
         {{0.5f, 0.1f}, {0.05f, 0.97f}, {0.95f, 0.97f}},
         {{0.1f, 0.1f}, {0.9f, 0.1f}}},
        {"triangle right",
         turned(Shape::Triangle, 90),
         {{0.9f, 0.5f}, {0.03f, 0.05f}, {0.03f, 0.95f}},
         {{0.9f, 0.1f}, {0.9f, 0.9f}}},
        {"triangle down",
         turned(Shape::Triangle, 180),
         {{0.5f, 0.9f}, {0.05f, 0.03f}, {0.95f, 0.03f}},
         {{0.1f, 0.9f}, {0.9f, 0.9f}}},
        {"triangle left",
         turned(Shape::Triangle, 270),
         {{0.1f, 0.5f}, {0.97f, 0.05f}, {0.97f, 0.95f}},
         {{0.1f, 0.1f}, {0.1f, 0.9f}}},
        {"diamond",
         layer(Shape::Diamond),
         {{0.5f, 0.5f}, {0.5f, 0.04f}, {0.96f, 0.5f}},
         {{0.1f, 0.1f}, {0.9f, 0.1f}, {0.1f, 0.9f}, {0.9f, 0.9f}}},
        {"star",
         layer(Shape::Star),
         {{0.5f, 0.5f}, {0.5f, 0.06f}, {0.08f, 0.38f}, {0.92f, 0.38f}},
         {{0.2f, 0.1f}, {0.8f, 0.1f}, {0.5f, 0.97f}}},
        {"heart",
         layer(Shape::Heart),
         {{0.5f, 0.5f}, {0.25f, 0.1f}, {0.75f, 0.1f}, {0.5f, 0.9f}},
         {{0.5f, 0.04f}, {0.05f, 0.95f}, {0.95f, 0.95f}}},
    };
    for (const ShapeCase& c : cases) {
        const RasterImage img = rasterise(*makeSprite(c.layer, 1.0f, 100));
        for (Vec2 p : c.inside) EXPECT_EQ(alphaAt(img, p.x, p.y), 255) << c.name << " at " << p.x << "," << p.y;
        for (Vec2 p : c.outside) EXPECT_EQ(alphaAt(img, p.x, p.y), 0) << c.name << " at " << p.x << "," << p.y;
    }
}

TEST(Rasterise, EdgeCoverageFollowsTheFractionOfThePixelCovered) {
    // A box whose right edge falls on the middle of pixel 10 of 20.
    SpriteLayer half = layer(Shape::Box);
    half.w = 10.5f / 20.0f;
    const RasterImage img = rasterise(*makeSprite(half, 1.0f, 20));
    EXPECT_EQ(img.pixel(9, 5).a, 255);
    EXPECT_NEAR(img.pixel(10, 5).a, 128, 2);
    EXPECT_EQ(img.pixel(11, 5).a, 0);

    // Along the diagonal of a circle the alpha falls from full to none over about one pixel.
    const RasterImage disc = rasterise(*makeSprite(layer(Shape::Circle), 1.0f, 100));
    int previous = 255, partial = 0;
    for (int i = 50; i < 100; ++i) {
        const int a = disc.pixel(i, i).a;
        EXPECT_LE(a, previous) << "at " << i;
        if (a > 0 && a < 255) {
            ++partial;
            // Only pixels whose centre lies within a pixel of the edge are partly covered.
            const float r = std::hypot(float(i) + 0.5f - 50.0f, float(i) + 0.5f - 50.0f);
            EXPECT_NEAR(r, 50.0f, 1.0f) << "at " << i;
        }
        previous = a;
    }
    EXPECT_GE(partial, 1);
}

TEST(Rasterise, SizeTakesTheLongestSideAndTheAspect) {
    struct Row {
        int resolution;
        float aspect;
        int maxSide;
        float scale;
        int w, h;
    };
    const Row rows[] = {
        {128, 1.0f, 2048, 1.0f, 128, 128},   {128, 2.0f, 2048, 1.0f, 128, 64},  {128, 0.5f, 2048, 1.0f, 64, 128},
        {100, 3.0f, 2048, 1.0f, 100, 33},    {5000, 1.0f, 512, 1.0f, 512, 512}, {0, 1.0f, 2048, 1.0f, 1, 1},
        {64, -1.0f, 2048, 1.0f, 64, 64},     {64, 1000.0f, 2048, 1.0f, 64, 1},  {64, 2.0f, 2048, 2.0f, 128, 64},
        {600, 1.0f, 1000, 2.0f, 1000, 1000}, {64, 1.0f, 2048, -3.0f, 64, 64},
    };
    for (const Row& r : rows) {
        Sprite s;
        s.resolution = r.resolution;
        s.aspect = r.aspect;
        const RasterSize size = rasterSize(s, r.maxSide, r.scale);
        EXPECT_EQ(size.width, r.w) << r.resolution << " " << r.aspect << " x" << r.scale;
        EXPECT_EQ(size.height, r.h) << r.resolution << " " << r.aspect << " x" << r.scale;
    }
    const RasterImage img = rasterise(*makeSprite(layer(Shape::Box), 2.0f, 128));
    EXPECT_EQ(img.width, 128);
    EXPECT_EQ(img.height, 64);
    EXPECT_EQ(img.rgba.size(), size_t(128 * 64 * 4));
}

TEST(Rasterise, OutlineIsABandInsideTheEdge) {
    SpriteLayer l = layer(Shape::Circle, rgb(0xff0000));
    l.outline = rgb(0x0000ff);
    l.outlineWidth = 0.1f;  // 10 of 100 pixels
    const RasterImage img = rasterise(*makeSprite(l, 1.0f, 100));
    EXPECT_TRUE(near(img.pixel(50, 50), rgb(0xff0000))) << show(img.pixel(50, 50));
    EXPECT_TRUE(near(img.pixel(50, 15), rgb(0xff0000))) << show(img.pixel(50, 15));
    EXPECT_TRUE(near(img.pixel(50, 5), rgb(0x0000ff))) << show(img.pixel(50, 5));
    EXPECT_TRUE(near(img.pixel(96, 50), rgb(0x0000ff))) << show(img.pixel(96, 50));
    EXPECT_EQ(img.pixel(5, 5).a, 0);
}

TEST(Rasterise, EveryPatternShowsBothColoursAndStaysInsideTheShape) {
    const Pattern patterns[] = {Pattern::Stripes,   Pattern::HStripes, Pattern::VStripes, Pattern::Dots,
                                Pattern::Checker,   Pattern::Rings,    Pattern::Swirl,    Pattern::RadialGlow,
                                Pattern::VGradient, Pattern::Sparkles, Pattern::Sphere};
    const Color fill = rgb(0xff0000), ink = rgb(0x0000ff);
    for (Pattern pattern : patterns) {
        SpriteLayer l = layer(Shape::Circle, fill);
        l.pattern = pattern;
        l.patternColor = ink;
        l.patternScale = 4.0f;
        const RasterImage img = rasterise(*makeSprite(l, 1.0f, 128));
        int inked = 0, plain = 0, leaked = 0;
        for (int y = 0; y < img.height; ++y) {
            for (int x = 0; x < img.width; ++x) {
                const Color c = img.pixel(x, y);
                const float dx = float(x) + 0.5f - 64.0f, dy = float(y) + 0.5f - 64.0f;
                const float r = std::sqrt(dx * dx + dy * dy);
                if (r > 65.0f && c.a != 0) ++leaked;
                if (r > 62.0f || c.a != 255) continue;
                if (c.b > 200 && c.r < 60) ++inked;
                if (c.r > 150 && c.b < 60) ++plain;
            }
        }
        const int p = int(pattern);
        EXPECT_EQ(leaked, 0) << "pattern " << p;
        EXPECT_GT(inked, 10) << "pattern " << p;
        EXPECT_GT(plain, 10) << "pattern " << p;
    }
}

TEST(Rasterise, PatternsFollowTheirLayout) {
    auto patterned = [](Pattern pattern, float scale) {
        SpriteLayer l = layer(Shape::Box, rgb(0xff0000));
        l.pattern = pattern;
        l.patternColor = rgb(0x0000ff);
        l.patternScale = scale;
        return rasterise(*makeSprite(l, 1.0f, 100));
    };
    auto inked = [](Color c) { return c.b > 200 && c.r < 50; };
    auto plain = [](Color c) { return c.r > 200 && c.b < 50; };

    // Horizontal bands are constant along a row and alternate down a column (two repeats).
    const RasterImage h = patterned(Pattern::HStripes, 2.0f);
    for (int x = 0; x < 100; x += 7) EXPECT_EQ(h.pixel(x, 25).b, h.pixel(0, 25).b);
    EXPECT_TRUE(plain(h.pixel(50, 50)));  // a gap on the centre line
    EXPECT_TRUE(inked(h.pixel(50, 25)));
    EXPECT_TRUE(plain(h.pixel(50, 2)));
    EXPECT_TRUE(inked(h.pixel(50, 75)));

    const RasterImage v = patterned(Pattern::VStripes, 2.0f);
    EXPECT_TRUE(inked(v.pixel(25, 50)));
    EXPECT_TRUE(plain(v.pixel(50, 50)));

    // The top of a vertical gradient is the pattern colour, the bottom the fill.
    const RasterImage g = patterned(Pattern::VGradient, 4.0f);
    EXPECT_TRUE(inked(g.pixel(50, 0)));
    EXPECT_TRUE(plain(g.pixel(50, 99)));

    // A glow is the pattern colour in the middle and the fill in the corners.
    const RasterImage glow = patterned(Pattern::RadialGlow, 4.0f);
    EXPECT_TRUE(inked(glow.pixel(50, 50)));
    EXPECT_TRUE(plain(glow.pixel(1, 1)));

    // Checker: four repeats make eight cells of 12.5 pixels, alternating.
    const RasterImage c = patterned(Pattern::Checker, 4.0f);
    EXPECT_NE(inked(c.pixel(56, 56)), inked(c.pixel(44, 56)));
    EXPECT_EQ(inked(c.pixel(56, 56)), inked(c.pixel(44, 44)));

    // A dot sits on the centre.
    EXPECT_TRUE(inked(patterned(Pattern::Dots, 4.0f).pixel(50, 50)));

    // Sphere: lit at the upper left, shaded at the lower right.
    const RasterImage s = patterned(Pattern::Sphere, 4.0f);
    EXPECT_GT(s.pixel(30, 30).r + s.pixel(30, 30).b, s.pixel(70, 70).r + s.pixel(70, 70).b);
}

TEST(Rasterise, LayersBlendInOrder) {
    SpriteLayer back = layer(Shape::Box, rgb(0xff0000));
    SpriteLayer glass = layer(Shape::Box, rgb(0x0000ff, 128));
    glass.w = 0.5f;
    const RasterImage img = rasterise(*makeSprite({back, glass}, 1.0f, 64));
    EXPECT_TRUE(near(img.pixel(10, 30), Color{127, 0, 128, 255}, 2)) << show(img.pixel(10, 30));
    EXPECT_TRUE(near(img.pixel(50, 30), rgb(0xff0000), 0)) << show(img.pixel(50, 30));

    // A half transparent layer alone keeps its own colour and alpha.
    const RasterImage alone = rasterise(*makeSprite(glass, 1.0f, 64));
    EXPECT_TRUE(near(alone.pixel(10, 30), rgb(0x0000ff, 128), 1)) << show(alone.pixel(10, 30));
}

TEST(Rasterise, EmptyPixelsBesideThePictureCarryItsColour) {
    // Filtering a scaled texture mixes in the neighbours; black ones would fringe every edge.
    const RasterImage img = rasterise(*makeSprite(layer(Shape::Circle, rgb(0x40c0ff)), 1.0f, 64));
    int checked = 0;
    for (int x = 0; x < 64; ++x) {
        const Color c = img.pixel(x, 0), below = img.pixel(x, 1);
        if (c.a == 0 && below.a > 0) {
            EXPECT_TRUE(near(Color{c.r, c.g, c.b, 255}, rgb(0x40c0ff), 2)) << show(c);
            ++checked;
        }
    }
    EXPECT_GT(checked, 0);
    EXPECT_EQ(img.pixel(0, 0).r, 0);  // far from the picture: left black
}

// A texture's pixels are SDL's own conversion of the picture, and opaque only when every pixel is.
TEST(Rasterise, TexturePixelsAreSdlsConversionAndKnowWhetherAllIsOpaque) {
    for (const Color fill : {rgb(0x40c0ff), Color{200, 30, 90, 128}}) {
        const RasterImage img =
            rasterise(*makeSprite({layer(Shape::Box, fill), layer(Shape::Circle, rgb(0xffc93c))}, 1.5f, 60));
        const TexturePixels px = texturePixels(img);
        std::vector<uint8_t> sdl(img.rgba.size());
        ASSERT_EQ(SDL_ConvertPixels(img.width, img.height, SDL_PIXELFORMAT_RGBA32, img.rgba.data(), img.width * 4,
                                    SDL_PIXELFORMAT_ARGB8888, sdl.data(), img.width * 4),
                  0);
        EXPECT_EQ(px.width, img.width);
        EXPECT_EQ(px.height, img.height);
        EXPECT_EQ(px.argb, sdl);
        EXPECT_EQ(px.opaque, fill.a == 255);
    }
}

// The stars drawn as sprites stand where the Sparkles pattern draws its sparkles.
TEST(Rasterise, SparklesStandWhereSparklesInSaysAndNowhereElse) {
    SpriteLayer l = layer(Shape::Box, Color{0, 0, 0, 0});
    l.pattern = Pattern::Sparkles;
    l.patternColor = rgb(0xffffff);
    l.patternScale = 6.0f;
    const RasterImage img = rasterise(*makeSprite(l, 1.5f, 300));  // 300 x 200
    const std::vector<Sparkle> stars = sparklesIn(300.0f, 200.0f, 200.0f / 6.0f);
    ASSERT_GT(stars.size(), 10u);
    std::vector<bool> near(size_t(img.width) * size_t(img.height), false);
    for (const Sparkle& s : stars) {
        const int cx = int(150.0f + s.x), cy = int(100.0f + s.y);
        EXPECT_GT(img.pixel(cx, cy).a, 200) << s.x << "," << s.y;
        const int r = int(s.halfSize) + 2;
        for (int y = std::max(0, cy - r); y <= std::min(img.height - 1, cy + r); ++y)
            for (int x = std::max(0, cx - r); x <= std::min(img.width - 1, cx + r); ++x)
                near[size_t(y) * size_t(img.width) + size_t(x)] = true;
    }
    // Within a third of a cell of the edge lie the arms of sparkles centred outside: cut off there
    // by the layer's box, and left out of the list.
    const int margin = int(200.0f / 6.0f * 0.35f) + 2;
    int stray = 0;
    for (int y = margin; y < img.height - margin; ++y)
        for (int x = margin; x < img.width - margin; ++x)
            if (!near[size_t(y) * size_t(img.width) + size_t(x)] && img.pixel(x, y).a > 0) ++stray;
    EXPECT_EQ(stray, 0);
}

TEST(Rasterise, DegenerateLayersDrawNothing) {
    SpriteLayer flat = layer(Shape::Circle);
    flat.w = 0.0f;
    SpriteLayer negative = layer(Shape::Star);
    negative.h = -1.0f;
    const RasterImage img = rasterise(*makeSprite({flat, negative}, 1.0f, 16));
    for (size_t i = 3; i < img.rgba.size(); i += 4) ASSERT_EQ(img.rgba[i], 0);
}

// ---- the offscreen display and its canvas ------------------------------------------------------

/// Runs the test without any video driver or X display, as headless runs do.
class NoVideoEnvironment {
public:
    NoVideoEnvironment() {
        for (const char* name : {"SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY"}) {
            const char* v = std::getenv(name);
            saved_.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
            unsetenv(name);
        }
    }
    ~NoVideoEnvironment() {
        for (auto& [name, value] : saved_) {
            if (value) setenv(name.c_str(), value->c_str(), 1);
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

class TempDir {
public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "topkule-render-XXXXXX").string();
        path_ = mkdtemp(pattern.data());
    }
    ~TempDir() { fs::remove_all(path_); }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

/// An image read back from a PNG, as RGBA.
class Png {
public:
    explicit Png(const fs::path& path) {
        SDL_Surface* loaded = IMG_Load(path.string().c_str());
        if (loaded != nullptr) {
            surface_ = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
            SDL_FreeSurface(loaded);
        }
    }
    ~Png() { SDL_FreeSurface(surface_); }
    bool loaded() const { return surface_ != nullptr; }
    int width() const { return surface_->w; }
    int height() const { return surface_->h; }
    Color at(int x, int y) const {
        const uint8_t* p = static_cast<const uint8_t*>(surface_->pixels) + y * surface_->pitch + x * 4;
        return {p[0], p[1], p[2], p[3]};
    }
    /// Columns [first, last] holding a pixel brighter than the background in rows [y0, y1).
    std::pair<int, int> brightColumns(int y0, int y1) const {
        int first = -1, last = -1;
        for (int y = y0; y < y1; ++y) {
            for (int x = 0; x < surface_->w; ++x) {
                if (at(x, y).g > 128) {
                    if (first < 0 || x < first) first = x;
                    last = std::max(last, x);
                }
            }
        }
        return {first, last};
    }

private:
    SDL_Surface* surface_ = nullptr;
};

class OffscreenDisplay : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        display_ = Display::createOffscreen(&error);
        ASSERT_NE(display_, nullptr) << error;
    }
    /// Saves the frame and reads it back.
    std::unique_ptr<Png> shot(const std::string& name = "frame.png") {
        const fs::path path = dir_.path() / name;
        std::string error;
        EXPECT_TRUE(display_->screenshot(path.string(), &error)) << error;
        EXPECT_TRUE(fs::exists(path));
        return std::make_unique<Png>(path);
    }

    NoVideoEnvironment noVideo_;
    TempDir dir_;
    std::unique_ptr<Display> display_;
};

TEST_F(OffscreenDisplay, ScreenshotShowsSpriteRectAndText) {
    EXPECT_FALSE(display_->isWindow());
    display_->beginFrame();
    Canvas& canvas = display_->canvas();
    canvas.clear(rgb(0x102040));
    const SpriteRef red = makeSprite(layer(Shape::Box, rgb(0xff0000)));
    canvas.drawSprite(*red, {100, 100, 200, 100}, 0.0f, rgb(0xffffff));
    canvas.fillRect({0, 400, 540, 100}, rgb(0xffffff, 128));
    canvas.drawText("Topkule", {0, 600, 540, 80}, 48, rgb(0x00ff00), TextAlign::Center, true);

    const auto png = shot();
    ASSERT_TRUE(png->loaded()) << IMG_GetError();
    EXPECT_EQ(png->width(), logicalScreen().width);
    EXPECT_EQ(png->height(), logicalScreen().height);
    EXPECT_TRUE(near(png->at(5, 5), rgb(0x102040), 1)) << show(png->at(5, 5));
    EXPECT_TRUE(near(png->at(200, 150), rgb(0xff0000), 1)) << show(png->at(200, 150));
    EXPECT_TRUE(near(png->at(305, 150), rgb(0x102040), 1)) << show(png->at(305, 150));
    // White at half alpha over the background.
    EXPECT_TRUE(near(png->at(270, 450), Color{0x88, 0x90, 0xa0, 255}, 2)) << show(png->at(270, 450));
    // The text is green, centred in its box, and nowhere else.
    const auto [first, last] = png->brightColumns(600, 680);
    ASSERT_GE(first, 0);
    EXPECT_NEAR((first + last) / 2.0, 270.0, 4.0);
    EXPECT_GT(last - first, 100);
    EXPECT_EQ(png->brightColumns(0, 100).first, -1);
    EXPECT_EQ(png->brightColumns(690, 960).first, -1);
}

TEST_F(OffscreenDisplay, SpritesTurnCounterClockwiseAndTakeTheTint) {
    // Left half red, right half blue.
    SpriteLayer left = layer(Shape::Box, rgb(0xff0000));
    left.w = 0.5f;
    SpriteLayer right = layer(Shape::Box, rgb(0x0000ff));
    right.x = 0.5f;
    right.w = 0.5f;
    const SpriteRef halves = makeSprite({left, right}, 2.0f, 128);
    const SpriteRef white = makeSprite(layer(Shape::Box));

    display_->beginFrame();
    Canvas& canvas = display_->canvas();
    canvas.clear(rgb(0x000000));
    canvas.drawSprite(*halves, {70, 150, 200, 100}, 90.0f, rgb(0xffffff));  // turned: 100 wide, 200 high
    canvas.drawSprite(*white, {350, 150, 100, 100}, 0.0f, rgb(0x00ff00));
    canvas.drawSprite(*white, {350, 300, 100, 100}, 0.0f, rgb(0xffffff, 0));  // fully transparent

    const auto png = shot();
    ASSERT_TRUE(png->loaded());
    // The right end goes up when a picture turns counter-clockwise.
    EXPECT_TRUE(near(png->at(170, 140), rgb(0x0000ff), 2)) << show(png->at(170, 140));
    EXPECT_TRUE(near(png->at(170, 260), rgb(0xff0000), 2)) << show(png->at(170, 260));
    EXPECT_TRUE(near(png->at(90, 200), rgb(0x000000), 2)) << show(png->at(90, 200));
    EXPECT_TRUE(near(png->at(400, 200), rgb(0x00ff00), 1)) << show(png->at(400, 200));
    EXPECT_TRUE(near(png->at(400, 350), rgb(0x000000), 0)) << show(png->at(400, 350));
}

TEST_F(OffscreenDisplay, TextIsAlignedInItsBox) {
    struct Row {
        TextAlign align;
        int expectFirst;  // -1: not checked
        int expectLast;
    };
    const Row rows[] = {{TextAlign::Left, 100, -1}, {TextAlign::Right, -1, 439}};
    for (const Row& r : rows) {
        display_->beginFrame();
        display_->canvas().drawText("HHHH", {100, 100, 340, 60}, 30, rgb(0xffffff), r.align, false);
        const auto png = shot();
        const auto [first, last] = png->brightColumns(100, 160);
        ASSERT_GE(first, 0);
        if (r.expectFirst >= 0) {
            EXPECT_NEAR(first, r.expectFirst, 4);
        }
        if (r.expectLast >= 0) {
            EXPECT_NEAR(last, r.expectLast, 4);
        }
    }
    SdlCanvas& canvas = display_->sdlCanvas();
    const Vec2 shortText = canvas.measureText("Top", 30, false);
    const Vec2 longText = canvas.measureText("Topkule", 30, false);
    EXPECT_GT(longText.x, shortText.x);
    EXPECT_GT(shortText.y, 20.0f);
    EXPECT_EQ(canvas.measureText("", 30, false).x, 0.0f);
}

TEST_F(OffscreenDisplay, SpriteIsRasterisedOnceAndReused) {
    SdlCanvas& canvas = display_->sdlCanvas();
    const SpriteRef ball = makeSprite(layer(Shape::Circle, rgb(0xff8800)));
    for (int frame = 0; frame < 3; ++frame) {
        display_->beginFrame();
        for (int i = 0; i < 5; ++i) canvas.drawSprite(*ball, {float(i) * 60, 0, 50, 50}, float(i) * 30, rgb(0xffffff));
    }
    EXPECT_EQ(canvas.rasteriseCount(), 1u);
    EXPECT_EQ(canvas.spriteTextureCount(), 1u);

    const SpriteRef other = makeSprite(layer(Shape::Circle, rgb(0xff8800)));  // same looks, other sprite
    canvas.drawSprite(*other, {0, 100, 50, 50}, 0, rgb(0xffffff));
    EXPECT_EQ(canvas.rasteriseCount(), 2u);

    // Not drawn for a long time, a sprite's texture goes, and comes back when drawn again.
    for (uint64_t i = 0; i <= SdlCanvas::kSpriteIdleFrames; ++i) {
        display_->beginFrame();
        canvas.drawSprite(*ball, {0, 0, 50, 50}, 0, rgb(0xffffff));
    }
    EXPECT_EQ(canvas.spriteTextureCount(), 1u);
    canvas.drawSprite(*other, {0, 100, 50, 50}, 0, rgb(0xffffff));
    EXPECT_EQ(canvas.rasteriseCount(), 3u);
}

TEST_F(OffscreenDisplay, SpriteIsMadeAtEachSizeItIsDrawnAtAndAgainWhenTheScaleChanges) {
    SdlCanvas& canvas = display_->sdlCanvas();
    const SpriteRef box = makeSprite(layer(Shape::RoundedBox, rgb(0x3080ff)));
    display_->beginFrame();
    canvas.drawSprite(*box, {0, 0, 50, 50}, 0, rgb(0xffffff));
    canvas.drawSprite(*box, {100, 0, 120, 30}, 0, rgb(0xffffff));       // another size in the same frame
    canvas.drawSprite(*box, {300, 0, 50.2f, 49.8f}, 0, rgb(0xffffff));  // the same pixels as the first
    EXPECT_EQ(canvas.rasteriseCount(), 2u);
    EXPECT_EQ(canvas.spriteTextureCount(), 2u);
    // Drawn at its own size on whole pixels, it is the picture itself, pixel for pixel.
    const RasterImage same = rasterise(*box, RasterSize{120, 30});
    const auto png = shot();
    ASSERT_TRUE(png->loaded());
    for (Vec2 p : {Vec2{160, 15}, Vec2{110, 8}, Vec2{215, 20}}) {
        const Color want = same.pixel(int(p.x) - 100, int(p.y));
        ASSERT_EQ(want.a, 255);
        const Color got = png->at(int(p.x), int(p.y));
        EXPECT_TRUE(near(got, want, 1)) << show(got) << " want " << show(want);
    }

    // A size that changes every frame (a pulse) is made now and then, not every frame.
    const uint64_t before = canvas.rasteriseCount();
    for (int frame = 0; frame < 60; ++frame) {
        display_->beginFrame();
        canvas.drawSprite(*box, {0, 200, 60.0f + float(frame), 60.0f + float(frame)}, 0, rgb(0xffffff));
    }
    EXPECT_LE(canvas.rasteriseCount() - before, 60 / SdlCanvas::kResizeFrames + 1);
    EXPECT_GE(canvas.rasteriseCount() - before, 2u);

    // Twice the scale (a window twice as large): every picture is made anew, twice as large.
    SDL_RenderSetScale(display_->renderer(), 2.0f, 2.0f);
    display_->beginFrame();
    EXPECT_EQ(canvas.spriteTextureCount(), 0u);
    const uint64_t atScale = canvas.rasteriseCount();
    canvas.drawSprite(*box, {0, 0, 50, 50}, 0, rgb(0xffffff));
    EXPECT_EQ(canvas.rasteriseCount(), atScale + 1);
    SDL_RenderSetScale(display_->renderer(), 1.0f, 1.0f);
}

TEST_F(OffscreenDisplay, AFrameIsClearedOnceAndNotUnderAnOpaquePictureCoveringIt) {
    SdlCanvas& canvas = display_->sdlCanvas();
    SpriteLayer sky = layer(Shape::Box, rgb(0x203060));
    sky.pattern = Pattern::VGradient;
    sky.patternColor = rgb(0x101020);
    const SpriteRef opaque = makeSprite(sky);
    const SpriteRef glass = makeSprite(layer(Shape::Box, rgb(0x203060, 200)));
    ASSERT_TRUE(isOpaque(*opaque));
    ASSERT_FALSE(isOpaque(*glass));
    struct Row {
        const char* what;
        const Sprite* first;
        RectF at;
        uint64_t clears;
    };
    const Row rows[] = {
        {"opaque over the whole screen", opaque.get(), {-10, -10, 560, 980}, 0},
        {"opaque over part of it", opaque.get(), {0, 0, 540, 900}, 1},
        {"translucent over the whole screen", glass.get(), {-10, -10, 560, 980}, 1},
    };
    for (const Row& r : rows) {
        const uint64_t before = canvas.clearCount();
        display_->beginFrame();
        canvas.clear(rgb(0xff0000));
        canvas.drawSprite(*r.first, r.at, 0, rgb(0xffffff));
        canvas.drawSprite(*glass, {100, 100, 50, 50}, 0, rgb(0xffffff));
        canvas.drawText("x3", {0, 0, 100, 50}, 30, rgb(0xffffff), TextAlign::Left, true);
        display_->present();
        EXPECT_EQ(canvas.clearCount() - before, r.clears) << r.what;
    }
    // Nothing drawn at all: the clear is still done, once.
    const uint64_t before = canvas.clearCount();
    display_->beginFrame();
    canvas.clear(rgb(0x00ff00));
    const auto png = shot();
    EXPECT_EQ(canvas.clearCount() - before, 1u);
    EXPECT_TRUE(near(png->at(10, 10), rgb(0x00ff00), 1)) << show(png->at(10, 10));
}

TEST(Png, WrittenPixelsReadBackTheSame) {
    struct Case {
        int w, h;
        size_t pitch;
    };
    // Stored blocks hold 65535 bytes: 150 rows of 437 bytes need two.
    for (const PngPacking packing : {PngPacking::deflate, PngPacking::stored})
        for (const Case c : {Case{1, 1, 3}, Case{3, 2, 12}, Case{257, 9, 771}, Case{145, 150, 436}}) {
            std::vector<uint8_t> rgb(c.pitch * size_t(c.h), 0xee);
            for (int y = 0; y < c.h; ++y)
                for (int x = 0; x < c.w * 3; ++x) rgb[size_t(y) * c.pitch + size_t(x)] = uint8_t(x * 37 + y * 101);
            const std::string bytes = encodePng(c.w, c.h, rgb.data(), c.pitch, packing);
            ASSERT_FALSE(bytes.empty());
            SDL_Surface* loaded = IMG_Load_RW(SDL_RWFromConstMem(bytes.data(), int(bytes.size())), 1);
            ASSERT_NE(loaded, nullptr) << IMG_GetError();
            SDL_Surface* back = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGB24, 0);
            SDL_FreeSurface(loaded);
            ASSERT_EQ(back->w, c.w);
            ASSERT_EQ(back->h, c.h);
            for (int y = 0; y < c.h; ++y) {
                const auto* row = static_cast<const uint8_t*>(back->pixels) + y * back->pitch;
                EXPECT_TRUE(std::equal(row, row + c.w * 3, rgb.data() + size_t(y) * c.pitch))
                    << c.w << "x" << c.h << " row " << y << (packing == PngPacking::stored ? " stored" : "");
            }
            SDL_FreeSurface(back);
        }
    EXPECT_TRUE(encodePng(0, 5, nullptr, 0).empty());
}

TEST_F(OffscreenDisplay, RenderedTextIsKeptWhileUsedAndDroppedWhenIdle) {
    SdlCanvas& canvas = display_->sdlCanvas();
    const RectF box{0, 0, 540, 50};
    for (int frame = 0; frame < 10; ++frame) {
        display_->beginFrame();
        canvas.drawText("Skor: 12", box, 24, rgb(0xffffff), TextAlign::Left, false);
        canvas.drawText("Skor: 12", box, 24, rgb(0xffffff, 100), TextAlign::Right, false);  // alpha is not a key
    }
    EXPECT_EQ(canvas.textRenderCount(), 1u);

    // Each of size, colour, boldness and text makes its own texture.
    canvas.drawText("Skor: 12", box, 25, rgb(0xffffff), TextAlign::Left, false);
    canvas.drawText("Skor: 12", box, 24, rgb(0xff0000), TextAlign::Left, false);
    canvas.drawText("Skor: 12", box, 24, rgb(0xffffff), TextAlign::Left, true);
    canvas.drawText("Skor: 13", box, 24, rgb(0xffffff), TextAlign::Left, false);
    EXPECT_EQ(canvas.textRenderCount(), 5u);
    EXPECT_EQ(canvas.textTextureCount(), 5u);

    for (uint64_t i = 0; i <= SdlCanvas::kTextIdleFrames; ++i) {
        display_->beginFrame();
        canvas.drawText("Skor: 13", box, 24, rgb(0xffffff), TextAlign::Left, false);
    }
    EXPECT_EQ(canvas.textTextureCount(), 1u);
    canvas.drawText("Skor: 12", box, 24, rgb(0xffffff), TextAlign::Left, false);
    EXPECT_EQ(canvas.textRenderCount(), 6u);
}

TEST_F(OffscreenDisplay, OffscreenPointsAreLogicalPixels) {
    const Vec2 p = display_->windowToLogical(120.0f, 300.0f);
    EXPECT_FLOAT_EQ(p.x, 120.0f);
    EXPECT_FLOAT_EQ(p.y, 300.0f);
    const Vec2 n = display_->normalizedToLogical(0.5f, 0.25f);
    EXPECT_FLOAT_EQ(n.x, 270.0f);
    EXPECT_FLOAT_EQ(n.y, 240.0f);
}

TEST(Display, OffscreenFailsClearlyWithoutItsFonts) {
    NoVideoEnvironment noVideo;
    TempDir empty;
    std::string error;
    EXPECT_EQ(Display::createOffscreen(&error, empty.path().string()), nullptr);
    EXPECT_NE(error.find((empty.path() / "fonts").string()), std::string::npos) << error;
}

TEST(Display, ScreenshotToAFolderThatIsMissingFails) {
    NoVideoEnvironment noVideo;
    TempDir dir;
    std::string error;
    auto display = Display::createOffscreen(&error);
    ASSERT_NE(display, nullptr) << error;
    display->beginFrame();
    EXPECT_FALSE(display->screenshot((dir.path() / "no" / "such" / "frame.png").string(), &error));
    EXPECT_NE(error.find("frame.png"), std::string::npos) << error;
}

TEST(Display, LetterboxMapsWindowPixelsToLogicalOnes) {
    struct Row {
        int windowW, windowH;
        float wx, wy;
        float lx, ly;
    };
    const Row rows[] = {
        {540, 960, 100, 200, 100, 200},      // the logical size itself
        {1080, 1920, 1080, 1920, 540, 960},  // twice as large
        {1920, 960, 690, 0, 0, 0},           // bars left and right of a 540-wide picture
        {1920, 960, 1230, 960, 540, 960},   {1920, 960, 100, 480, -590, 480},  // on the left bar: outside the screen
        {540, 1200, 270, 120, 270, 0},                                         // bars above and below
        {540, 1200, 270, 1080, 270, 960},
    };
    for (const Row& r : rows) {
        const Vec2 p = Display::letterboxToLogical(r.wx, r.wy, r.windowW, r.windowH);
        EXPECT_NEAR(p.x, r.lx, 1e-3) << r.windowW << "x" << r.windowH;
        EXPECT_NEAR(p.y, r.ly, 1e-3) << r.windowW << "x" << r.windowH;
    }
}

/// SDL's video start-up, its first window and first present leave a few allocations of system
/// libraries behind for good; the leak checker is told to look away while they are made.
class SystemLeaksIgnored {
public:
    SystemLeaksIgnored() {
#if defined(__SANITIZE_ADDRESS__)
        __lsan_disable();
#endif
    }
    ~SystemLeaksIgnored() {
#if defined(__SANITIZE_ADDRESS__)
        __lsan_enable();
#endif
    }
};

struct VideoQuit {
    ~VideoQuit() {
        const SystemLeaksIgnored ignored;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
};

/// A real window of 1080 x 1200 through SDL's own offscreen video driver and its software
/// renderer, with video stopped again once `quit` goes; false (and the reason) without the driver.
bool offscreenWindow(std::optional<VideoQuit>& quit, std::unique_ptr<Display>& display, std::string& error) {
    const SystemLeaksIgnored ignored;
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    const bool video = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    if (video) {
        quit.emplace();
        display = Display::createWindow(1080, 1200, "render test", &error);
    } else {
        error = SDL_GetError();
    }
    SDL_ResetHint(SDL_HINT_RENDER_DRIVER);
    return video;
}

// The screenshot of a window is the letterboxed picture, brought back to 540 x 960.
TEST(Display, WindowScreenshotIsTheLetterboxedPicture) {
    std::optional<VideoQuit> videoQuit;
    std::unique_ptr<Display> display;
    std::string error;
    if (!offscreenWindow(videoQuit, display, error)) GTEST_SKIP() << "no offscreen video driver: " << error;
    ASSERT_NE(display, nullptr) << error;
    EXPECT_TRUE(display->isWindow());
    // 1080 x 1200: the picture is 675 x 1200, with bars of 202.5 pixels left and right.
    const Vec2 corner = display->windowToLogical(202.5f, 0.0f);
    EXPECT_NEAR(corner.x, 0.0f, 1e-3);
    const Vec2 middle = display->normalizedToLogical(0.5f, 0.5f);
    EXPECT_NEAR(middle.x, 270.0f, 1e-3);
    EXPECT_NEAR(middle.y, 480.0f, 1e-3);

    display->beginFrame();
    display->canvas().fillRect({0, 0, 540, 960}, rgb(0x2040ff));
    display->canvas().fillRect({0, 0, 270, 480}, rgb(0xff0000));
    display->canvas().drawText("Topkule", {0, 700, 540, 100}, 60, rgb(0x00ff00), TextAlign::Center, true);
    TempDir dir;
    const fs::path path = dir.path() / "window.png";
    ASSERT_TRUE(display->screenshot(path.string(), &error)) << error;
    {
        const SystemLeaksIgnored ignored;  // the first present of the driver's frame buffer
        display->present();
    }
    const Png png(path);
    ASSERT_TRUE(png.loaded());
    EXPECT_EQ(png.width(), logicalScreen().width);
    EXPECT_EQ(png.height(), logicalScreen().height);
    EXPECT_TRUE(near(png.at(2, 2), rgb(0xff0000), 2)) << show(png.at(2, 2));
    EXPECT_TRUE(near(png.at(537, 957), rgb(0x2040ff), 2)) << show(png.at(537, 957));
    EXPECT_TRUE(near(png.at(400, 200), rgb(0x2040ff), 2)) << show(png.at(400, 200));
    EXPECT_TRUE(near(png.at(200, 400), rgb(0xff0000), 2)) << show(png.at(200, 400));
    // Text drawn at the window's resolution still lands where the logical box says.
    const auto [first, last] = png.brightColumns(700, 800);
    ASSERT_GE(first, 0);
    EXPECT_NEAR((first + last) / 2.0, 270.0, 4.0);
    display.reset();
}

// A finger on a window of another shape lands on the logical point drawn under it, once: SDL's
// renderer takes the letterbox off a touch before the game's events see it.
TEST(Display, ATouchOnALetterboxedWindowLandsWhereItIsDrawn) {
    std::optional<VideoQuit> videoQuit;
    std::unique_ptr<Display> display;
    std::string error;
    if (!offscreenWindow(videoQuit, display, error)) GTEST_SKIP() << "no offscreen video driver: " << error;
    ASSERT_NE(display, nullptr) << error;
    Engine engine;
    engine.log().setEcho(false);
    engine.setDisplay(std::move(display));
    struct Row {
        float wx, wy;  // window pixels: the picture is 675 x 1200 between bars of 202.5
        float lx, ly;
    };
    const Row rows[] = {
        {202.5f + 675.0f * 0.25f, 900.0f, 135.0f, 720.0f},
        {202.5f, 0.0f, 0.0f, 0.0f},
        {877.5f, 1200.0f, 540.0f, 960.0f},
        {100.0f, 600.0f, 0.0f, 480.0f},  // on the left bar: at the picture's edge
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.wx) + ", " + std::to_string(r.wy));
        for (uint32_t type : {uint32_t(SDL_FINGERDOWN), uint32_t(SDL_FINGERUP)}) {
            SDL_Event e{};
            e.type = type;
            e.tfinger.fingerId = 3;
            e.tfinger.x = r.wx / 1080.0f;
            e.tfinger.y = r.wy / 1200.0f;
            ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
            pollEvents(engine);
            // Within a logical pixel: SDL keeps the bars in whole window pixels.
            EXPECT_NEAR(engine.input().primaryPosition().x, r.lx, 1.0f);
            EXPECT_NEAR(engine.input().primaryPosition().y, r.ly, 1.0f);
        }
    }
}

}  // namespace
