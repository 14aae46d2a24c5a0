// A large picture is rasterised by several threads in stripes of rows: it must come out the same,
// byte for byte, as when one thread draws it, whatever the number of threads and however the
// picture's rows and its layers fall across the stripes.

#include <gtest/gtest.h>

#include <vector>

#include "platform/render/raster.h"

namespace {

using namespace eng;

SpriteLayer layer(Shape shape, float x, float y, float w, float h, Color fill) {
    SpriteLayer l;
    l.shape = shape;
    l.x = x;
    l.y = y;
    l.w = w;
    l.h = h;
    l.fill = fill;
    return l;
}

SpriteLayer patterned(SpriteLayer l, Pattern p, Color ink, float scale = 6.0f) {
    l.pattern = p;
    l.patternColor = ink;
    l.patternScale = scale;
    return l;
}

/// Every pattern and most shapes, with outlines, clear fills, layers that stop part way down and
/// one that reaches past the picture's edges.
Sprite busyPicture(int resolution, float aspect) {
    Sprite s;
    s.resolution = resolution;
    s.aspect = aspect;
    s.layers.push_back(
        patterned(layer(Shape::Box, -0.05f, -0.05f, 1.1f, 1.1f, rgb(0x27306a)), Pattern::VGradient, rgb(0x080b22)));
    s.layers.push_back(
        patterned(layer(Shape::Box, 0, 0, 1, 0.75f, Color{0, 0, 0, 0}), Pattern::Sparkles, rgb(0xffffff, 110), 12.0f));
    const Pattern patterns[] = {Pattern::Stripes,  Pattern::HStripes, Pattern::VStripes, Pattern::Dots,
                                Pattern::Checker,  Pattern::Rings,    Pattern::Swirl,    Pattern::RadialGlow,
                                Pattern::Sparkles, Pattern::Sphere};
    const Shape shapes[] = {Shape::RoundedBox, Shape::Circle,   Shape::Ring, Shape::Star,   Shape::Diamond,
                            Shape::Heart,      Shape::Triangle, Shape::Box,  Shape::Circle, Shape::Circle};
    for (int i = 0; i < 10; ++i) {
        SpriteLayer l = patterned(layer(shapes[i], 0.05f + 0.09f * float(i % 5), 0.03f + 0.19f * float(i / 2), 0.4f,
                                        0.23f, rgb(0x3080c0 + 0x101010 * uint32_t(i), 200)),
                                  patterns[i], rgb(0xffe070, 180));
        l.outline = rgb(0x101020);
        l.outlineWidth = i % 3 == 0 ? 0.08f : 0.0f;
        l.rotationDeg = 17.0f * float(i);
        s.layers.push_back(l);
    }
    return s;
}

TEST(RasteriseWorkers, AnyNumberOfThreadsGivesTheSamePictureAsOne) {
    struct Case {
        const char* what;
        int resolution;
        float aspect;
    };
    // 569 x 1024: a full-screen sky; 1000 x 563: rows not a multiple of a stripe; 256 x 7 and
    // 40 x 3: fewer rows than a stripe, and far fewer than the threads asked for.
    const Case cases[] = {{"tall", 1024, 600.0f / 1080.0f},
                          {"wide", 1000, 1000.0f / 563.0f},
                          {"thin", 256, 256.0f / 7.0f},
                          {"tiny", 40, 40.0f / 3.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Sprite s = busyPicture(c.resolution, c.aspect);
        const RasterImage one = rasterise(s, kMaxRasterSide, 1.0f, 1);
        ASSERT_GT(one.width * one.height, 0);
        for (int workers : {0, 2, 3, 8, 64}) {
            const RasterImage many = rasterise(s, kMaxRasterSide, 1.0f, workers);
            ASSERT_EQ(many.width, one.width);
            ASSERT_EQ(many.height, one.height);
            EXPECT_TRUE(many.rgba == one.rgba) << workers << " threads";
        }
    }
}

}  // namespace
