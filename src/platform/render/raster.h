#pragma once
// The CPU rasteriser of procedural sprites. Every layer is a signed-distance shape measured in
// pixels, so edges get one pixel of analytic anti-aliasing at any resolution; layers are blended
// in order, back to front.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/core/types.h"
#include "platform/render/sprite.h"

namespace eng {

/// Four bytes per pixel (r, g, b, a), straight (not premultiplied) alpha, rows from the top.
/// Fully transparent pixels next to the picture carry the colour of their neighbours, so a
/// texture filtered when scaled shows no dark fringe.
struct RasterImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;

    Color pixel(int x, int y) const;
};

/// A picture's pixels as its texture takes them: four bytes a pixel, each an ARGB8888 word (alpha
/// in the top byte) in the machine's order, rows from the top; and whether every pixel is opaque.
/// Worked out off the main thread for the pictures made ahead of the first frame, where it is most
/// of what making their textures takes.
struct TexturePixels {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> argb;
    bool opaque = true;
};
/// Converts the picture's pixels in place (its bytes become the texture's: no second copy).
TexturePixels texturePixels(RasterImage img);

/// Where the Sparkles pattern puts its twinkles in a layer w x h of any unit, at most one in each
/// cell of period x period: the centre (x, y) from the layer's centre, y down, and the half size.
struct Sparkle {
    float x = 0.0f, y = 0.0f;
    float halfSize = 0.0f;
};
std::vector<Sparkle> sparklesIn(float w, float h, float period);

/// Larger sprite resolutions are clamped to this many pixels per side.
constexpr int kMaxRasterSide = 2048;

struct RasterSize {
    int width = 1;
    int height = 1;
};

/// `resolution` x scale pixels on the longest side, the other side from `aspect` (at least one
/// pixel); both clamped to maxSide.
RasterSize rasterSize(const Sprite& sprite, int maxSide = kMaxRasterSide, float scale = 1.0f);

/// A picture of at least this many pixels per thread is shared out between threads, up to
/// kMaxRasterWorkers of them (and no more than the machine has cores). The threads are the
/// program's one pool, started for the first such picture and kept.
constexpr size_t kPixelsPerRasterWorker = 32 * 1024;
constexpr size_t kMaxRasterWorkers = 8;

/// Draws every layer of the sprite into a fresh transparent image of rasterSize(sprite, maxSide, scale).
/// workers: threads sharing the rows (0: as many as the picture's size and the machine call for);
/// the picture is the same whatever the number.
RasterImage rasterise(const Sprite& sprite, int maxSide = kMaxRasterSide, float scale = 1.0f, int workers = 0);
/// The same at exactly size.width x size.height pixels (at least one each): the size a picture
/// is drawn at.
RasterImage rasterise(const Sprite& sprite, RasterSize size, int workers = 0);

/// One picture of many to make: rasteriseAll fills `image`.
struct RasterJob {
    const Sprite* sprite = nullptr;
    RasterSize size;
    RasterImage image;
};
/// Makes every picture, as rasterise would, sharing them out between the raster threads: the
/// large ones a stripe at a time, the small ones a picture at a time.
void rasteriseAll(std::vector<RasterJob>& jobs);

}  // namespace eng
