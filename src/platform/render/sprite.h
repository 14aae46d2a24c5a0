#pragma once
// Procedural sprites: a picture is a stack of simple shape layers drawn into a unit square.
// The renderer rasterises each sprite once into a texture and reuses it.

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/types.h"

namespace eng {

/// Every shape fills its layer's box: a Circle in a box that is not square is an ellipse, a Star
/// has five points (one up), a Heart has its tip down, a Sparkle is the four-pointed twinkle of
/// the Sparkles pattern.
enum class Shape { Box, RoundedBox, Circle, Triangle, Ring, Star, Diamond, Heart, Sparkle };

enum class Pattern {
    None,
    Stripes,     ///< diagonal stripes in patternColor
    HStripes,    ///< horizontal bands
    VStripes,    ///< vertical bands
    Dots,        ///< a grid of dots
    Checker,     ///< checkerboard
    Rings,       ///< concentric rings
    Swirl,       ///< spiral arms
    RadialGlow,  ///< centre in patternColor fading to fill at the edge
    VGradient,   ///< top patternColor to bottom fill
    Sparkles,    ///< scattered small stars
    Sphere,      ///< a lit ball: fill shaded darker toward the lower right, highlight in patternColor at the upper left
};

/// One layer. Its box (x, y, w, h) is in the unit square of the sprite, y down.
struct SpriteLayer {
    Shape shape = Shape::Box;
    float x = 0.0f, y = 0.0f, w = 1.0f, h = 1.0f;
    Color fill{255, 255, 255, 255};
    Color outline{0, 0, 0, 0};
    float outlineWidth = 0.0f;  ///< fraction of the layer's smaller side, drawn inside the edge
    float cornerRadius = 0.2f;  ///< RoundedBox: fraction of the smaller side; Ring: width of the band, likewise
    Pattern pattern = Pattern::None;
    Color patternColor{0, 0, 0, 0};
    float patternScale = 4.0f;  ///< repeats across the layer's smaller side
    float rotationDeg = 0.0f;   ///< Triangle: 0 points up; 90 right, 180 down (clockwise). Star and Diamond turn too
};

struct Sprite {
    std::vector<SpriteLayer> layers;
    /// The picture's size in pixels (longest side, and width / height) where no drawn size tells
    /// it: the renderer rasterises a sprite at the size it is drawn at.
    int resolution = 128;
    float aspect = 1.0f;
    /// A name for the state dump ("skin3"); pictures without one are reported by nothing.
    std::string name;
    /// Nothing but smooth colour (gradients, glows): a GPU renderer may draw it as a mesh of vertex
    /// colours, which costs less per pixel than a texture, where the software renderer copies the
    /// picture.
    bool smooth = false;
    /// Unique per sprite object: the renderer's texture cache key.
    /// @warning A sprite must not change once drawn (the cached texture would be stale), and a
    /// sprite built anew every frame is rasterised anew every frame: build sprites once.
    const uint64_t uid = nextUid();

private:
    static uint64_t nextUid() {
        static std::atomic<uint64_t> counter{1};
        return counter++;
    }
};

using SpriteRef = std::shared_ptr<const Sprite>;

/// Every pixel of the sprite is opaque, whatever its size: one of its layers is an unturned box
/// over the whole picture in a colour without transparency, and layers only ever add cover.
inline bool isOpaque(const Sprite& s) {
    for (const SpriteLayer& l : s.layers)
        if (l.shape == Shape::Box && l.x <= 0.0f && l.y <= 0.0f && l.x + l.w >= 1.0f && l.y + l.h >= 1.0f &&
            l.fill.a == 255 && (l.outlineWidth <= 0.0f || l.outline.a == 255))
            return true;
    return false;
}

/// Convenience: a sprite of a single layer.
inline SpriteRef makeSprite(SpriteLayer layer, float aspect = 1.0f, int resolution = 128) {
    auto s = std::make_shared<Sprite>();
    s->layers.push_back(layer);
    s->aspect = aspect;
    s->resolution = resolution;
    return s;
}

inline SpriteRef makeSprite(std::vector<SpriteLayer> layers, float aspect = 1.0f, int resolution = 128) {
    auto s = std::make_shared<Sprite>();
    s->layers = std::move(layers);
    s->aspect = aspect;
    s->resolution = resolution;
    return s;
}

}  // namespace eng
