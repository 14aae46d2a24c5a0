#include "platform/render/raster.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <numbers>
#include <system_error>
#include <thread>
#include <utility>

namespace eng {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// ---- small maths ------------------------------------------------------------------------

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
float fract(float v) { return v - std::floor(v); }
float length(float x, float y) { return std::sqrt(x * x + y * y); }
float smoothstep(float e0, float e1, float v) {
    const float t = clamp01((v - e0) / (e1 - e0));
    return t * t * (3.0f - 2.0f * t);
}

/// Coverage of a pixel whose centre lies d pixels outside an edge (negative inside): a box filter
/// one pixel wide.
float coverage(float d) { return clamp01(0.5f - d); }

/// Premultiplied colour, channels 0..1.
struct Rgba {
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;
};

Rgba premultiplied(Color c) {
    const float a = c.a / 255.0f;
    return {c.r / 255.0f * a, c.g / 255.0f * a, c.b / 255.0f * a, a};
}
/// Adds nothing over what lies below: no colour and no cover (premultiplied, so all four are 0).
bool paintsNothing(const Rgba& c) { return c.a == 0.0f && c.r == 0.0f && c.g == 0.0f && c.b == 0.0f; }
Rgba scaled(Rgba c, float k) { return {c.r * k, c.g * k, c.b * k, c.a * k}; }
Rgba over(Rgba top, Rgba bottom) {
    const float k = 1.0f - top.a;
    return {top.r + bottom.r * k, top.g + bottom.g * k, top.b + bottom.b * k, top.a + bottom.a * k};
}
Rgba mix(Rgba a, Rgba b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

uint32_t hash2(int32_t x, int32_t y) {
    uint32_t h = uint32_t(x) * 0x8da6b343u ^ uint32_t(y) * 0xd8163841u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return h;
}
float hashUnit(uint32_t h, int salt) { return float((h >> (salt * 8)) & 0xffu) / 255.0f; }

// ---- distances ----------------------------------------------------------------------------

/// One edge of a polygon, from `from` along `along`, with 1 / |along|^2 kept for the projection.
struct Edge {
    Vec2 from;
    Vec2 along;
    float inverseLengthSquared = 0.0f;
};

std::vector<Edge> edgesOf(const std::vector<Vec2>& v) {
    std::vector<Edge> edges;
    for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
        const Vec2 along = v[j] - v[i];
        const float len2 = along.x * along.x + along.y * along.y;
        edges.push_back({v[i], along, len2 > 0.0f ? 1.0f / len2 : 0.0f});
    }
    return edges;
}

/// Exact signed distance to a closed polygon (negative inside), after Inigo Quilez.
float polygonDistance(const std::vector<Edge>& edges, float px, float py) {
    float best = 1e30f;
    bool inside = false;
    for (const Edge& e : edges) {
        const float wx = px - e.from.x, wy = py - e.from.y;
        const float t = std::clamp((wx * e.along.x + wy * e.along.y) * e.inverseLengthSquared, 0.0f, 1.0f);
        const float bx = wx - e.along.x * t, by = wy - e.along.y * t;
        best = std::min(best, bx * bx + by * by);
        const bool c1 = py >= e.from.y, c2 = py<e.from.y + e.along.y, c3 = e.along.x * wy> e.along.y * wx;
        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) inside = !inside;
    }
    return inside ? -std::sqrt(best) : std::sqrt(best);
}

/// Signed distance to an axis-aligned box of half extents (hx, hy) rounded by r, centred at 0.
float roundedBoxDistance(float px, float py, float hx, float hy, float r) {
    const float qx = std::fabs(px) - (hx - r), qy = std::fabs(py) - (hy - r);
    return length(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - r;
}

/// Signed distance to the ellipse of half axes (rx, ry) centred at 0; exact for a circle, a close
/// estimate near the edge of an ellipse (which is where coverage needs it).
float ellipseDistance(float px, float py, float rx, float ry) {
    if (std::fabs(rx - ry) <= 1e-4f * std::max(rx, ry)) return length(px, py) - rx;
    const float k0 = length(px / rx, py / ry);
    const float k1 = length(px / (rx * rx), py / (ry * ry));
    if (k1 <= 0.0f) return -std::min(rx, ry);
    return k0 * (k0 - 1.0f) / k1;
}

/// Signed distance to a rhombus of half diagonals (bx, by) centred at 0, after Inigo Quilez.
float rhombusDistance(float px, float py, float bx, float by) {
    px = std::fabs(px);
    py = std::fabs(py);
    const float h = std::clamp(((bx - 2.0f * px) * bx - (by - 2.0f * py) * by) / (bx * bx + by * by), -1.0f, 1.0f);
    const float d = length(px - 0.5f * bx * (1.0f - h), py - 0.5f * by * (1.0f + h));
    const float s = px * by + py * bx - bx * by;
    return s < 0.0f ? -d : d;
}

/// Signed distance to a four-pointed sparkle of half extents (hx, hy) centred at 0: two crossed
/// rhombi, each a quarter as thick as it is long.
float sparkleDistance(float px, float py, float hx, float hy) {
    return std::min(rhombusDistance(px, py, hx, hy * 0.24f), rhombusDistance(px, py, hx * 0.24f, hy));
}

/// The sparkle of pattern cell (ix, iy) of side period, if it has one.
bool sparkleOfCell(int32_t ix, int32_t iy, float period, Sparkle& out) {
    const uint32_t h = hash2(ix, iy);
    if (hashUnit(h, 0) >= 0.6f) return false;
    const float size = (0.16f + 0.18f * hashUnit(h, 1)) * period;
    out.x = float(ix) * period + size + (period - 2.0f * size) * hashUnit(h, 2);
    out.y = float(iy) * period + size + (period - 2.0f * size) * hashUnit(h, 3);
    out.halfSize = size;
    return true;
}

/// Signed distance to the heart in its own frame: y up, tip at (0, 0), lobes up to y = 1.104,
/// half width 0.604 (after Inigo Quilez).
float heartDistance(float px, float py) {
    px = std::fabs(px);
    if (py + px > 1.0f) return length(px - 0.25f, py - 0.75f) - std::sqrt(2.0f) / 4.0f;
    const float m = 0.5f * std::max(px + py, 0.0f);
    const float d = std::sqrt(std::min(px * px + (py - 1.0f) * (py - 1.0f), (px - m) * (px - m) + (py - m) * (py - m)));
    return px - py < 0.0f ? -d : d;
}
constexpr float kHeartHalfWidth = 0.25f + 0.35355339f;
constexpr float kHeartHalfHeight = (0.75f + 0.35355339f) * 0.5f;

// ---- one layer placed in the image ----------------------------------------------------------

/// A layer's geometry in pixels, worked out once per rasterisation.
struct PlacedLayer {
    const SpriteLayer* layer = nullptr;
    float cx = 0, cy = 0;       // centre
    float hx = 0, hy = 0;       // half extents
    float minSide = 0;          // smaller side of the box
    float outline = 0;          // outline width in pixels
    float band = 0;             // ring band width in pixels
    float period = 0;           // pattern repeat in pixels
    std::vector<Vec2> polygon;  // Triangle, Star, Diamond
    std::vector<Edge> edges;
    Rgba fill, ink, outlineColour;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // pixels that can be touched, [x0, x1) x [y0, y1)
    bool nothingUnder = false;           // neither the fill nor an outline paints anything

    float distance(float px, float py) const;
    Rgba paint(float px, float py) const;
    /// The pixels [x0, x1) of the row at py whose colour paintRows works out one by one: all the
    /// layer touches, but the interior (interiorOfRow) and, for a layer of sparkles on nothing,
    /// what lies away from every sparkle (it paints nothing there). The interior, if the row has
    /// one, in [i0, i1): true then.
    bool spansOfRow(float py, std::vector<std::pair<int, int>>& out, int& i0, int& i1) const;
    /// The pixels of the row wholly inside a box's fill, when its pattern changes only down the
    /// layer; false when the row has none such.
    bool interiorOfRow(float py, int& x0, int& x1) const;
};

/// A unit shape (inside [-1, 1]^2, y down) turned by rotationDeg clockwise about its centre,
/// then stretched onto the box.
std::vector<Vec2> placePolygon(std::vector<Vec2> unit, float rotationDeg, float cx, float cy, float hx, float hy) {
    const float a = rotationDeg * kPi / 180.0f;
    const float c = std::cos(a), s = std::sin(a);
    for (Vec2& p : unit) {
        const float x = p.x * c - p.y * s;
        const float y = p.x * s + p.y * c;
        p = {cx + x * hx, cy + y * hy};
    }
    return unit;
}

std::vector<Vec2> unitStar() {
    // Five points, the inner corners at 0.48 of the outer radius: plump enough to read at small
    // sizes. Stretched so that the unturned star touches all four sides of its box.
    constexpr float kInner = 0.48f;
    const float top = -1.0f, bottom = std::cos(kPi / 5.0f);
    const float halfWidth = std::sin(2.0f * kPi / 5.0f);
    const float shift = -(top + bottom) * 0.5f, stretchY = 2.0f / (bottom - top);
    std::vector<Vec2> v;
    for (int i = 0; i < 10; ++i) {
        const float r = (i % 2 == 0) ? 1.0f : kInner;
        const float a = -kPi / 2.0f + float(i) * kPi / 5.0f;
        v.push_back({r * std::cos(a) / halfWidth, (r * std::sin(a) + shift) * stretchY});
    }
    return v;
}

PlacedLayer place(const SpriteLayer& l, int width, int height) {
    PlacedLayer p;
    p.layer = &l;
    const float bw = l.w * float(width), bh = l.h * float(height);
    p.cx = (l.x + l.w * 0.5f) * float(width);
    p.cy = (l.y + l.h * 0.5f) * float(height);
    p.hx = bw * 0.5f;
    p.hy = bh * 0.5f;
    p.minSide = std::min(bw, bh);
    p.outline = std::max(0.0f, l.outlineWidth) * p.minSide;
    p.band = std::clamp(l.cornerRadius, 0.01f, 0.5f) * p.minSide;
    p.period = p.minSide / std::max(l.patternScale, 0.25f);

    switch (l.shape) {
        case Shape::Triangle:
            p.polygon = placePolygon({{0, -1}, {1, 1}, {-1, 1}}, l.rotationDeg, p.cx, p.cy, p.hx, p.hy);
            break;
        case Shape::Diamond:
            p.polygon = placePolygon({{0, -1}, {1, 0}, {0, 1}, {-1, 0}}, l.rotationDeg, p.cx, p.cy, p.hx, p.hy);
            break;
        case Shape::Star: p.polygon = placePolygon(unitStar(), l.rotationDeg, p.cx, p.cy, p.hx, p.hy); break;
        default: break;
    }

    p.edges = p.polygon.empty() ? std::vector<Edge>{} : edgesOf(p.polygon);
    p.fill = premultiplied(l.fill);
    p.ink = premultiplied(l.patternColor);
    p.outlineColour = premultiplied(l.outline);
    p.nothingUnder = paintsNothing(p.fill) && (p.outline <= 0.0f || paintsNothing(p.outlineColour));

    float left = p.cx - p.hx, right = p.cx + p.hx, top = p.cy - p.hy, bottom = p.cy + p.hy;
    if (!p.polygon.empty()) {
        left = top = 1e30f;
        right = bottom = -1e30f;
        for (const Vec2& v : p.polygon) {
            left = std::min(left, v.x);
            right = std::max(right, v.x);
            top = std::min(top, v.y);
            bottom = std::max(bottom, v.y);
        }
    }
    p.x0 = std::clamp(int(std::floor(left - 1.0f)), 0, width);
    p.x1 = std::clamp(int(std::ceil(right + 1.0f)), 0, width);
    p.y0 = std::clamp(int(std::floor(top - 1.0f)), 0, height);
    p.y1 = std::clamp(int(std::ceil(bottom + 1.0f)), 0, height);
    return p;
}

bool PlacedLayer::interiorOfRow(float py, int& ix0, int& ix1) const {
    const SpriteLayer& l = *layer;
    if (l.shape != Shape::Box && l.shape != Shape::RoundedBox) return false;
    if (l.pattern != Pattern::None && l.pattern != Pattern::VGradient && l.pattern != Pattern::HStripes) return false;
    // Within the straight middle band of a rounded box its distance is a plain box's: the larger
    // of the distances across and down. A pixel a pixel clear of the edge and of the outline is
    // wholly covered and wholly fill.
    const float r = l.shape == Shape::RoundedBox ? std::clamp(l.cornerRadius, 0.0f, 0.5f) * minSide : 0.0f;
    const float dy = std::fabs(py - cy);
    if (dy > hy - r || dy - hy > -1.5f - outline) return false;
    const float reach = hx - 1.5f - outline;  // |px - cx| up to this, with a pixel to spare
    if (reach <= 0.0f) return false;
    ix0 = std::max(x0, int(std::ceil(cx - reach - 0.5f)));
    ix1 = std::min(x1, int(std::floor(cx + reach - 0.5f)) + 1);
    return ix1 > ix0;
}

bool PlacedLayer::spansOfRow(float py, std::vector<std::pair<int, int>>& out, int& i0, int& i1) const {
    out.clear();
    const bool interior = interiorOfRow(py, i0, i1);
    const SpriteLayer& l = *layer;
    if (l.pattern == Pattern::Sparkles && nothingUnder) {
        // Only the squares about the sparkles of the cells this row crosses (as paint finds them).
        const float b = py - cy;
        const int32_t iy = int32_t(std::floor(b / period));
        const int32_t c0 = int32_t(std::floor((float(x0) + 0.5f - cx) / period));
        const int32_t c1 = int32_t(std::floor((float(x1) - 0.5f - cx) / period));
        for (int32_t ix = c0; ix <= c1; ++ix) {
            Sparkle s;
            if (!sparkleOfCell(ix, iy, period, s) || std::fabs(b - s.y) - s.halfSize >= 1.0f) continue;
            const int a = std::max(x0, int(std::floor(cx + s.x - s.halfSize - 1.5f)));
            const int e = std::min(x1, int(std::ceil(cx + s.x + s.halfSize + 1.5f)));
            if (e > a) out.emplace_back(a, e);
        }
        return interior;
    }
    if (!interior) {
        out.emplace_back(x0, x1);
        return false;
    }
    if (i0 > x0) out.emplace_back(x0, i0);
    if (x1 > i1) out.emplace_back(i1, x1);
    return true;
}

float PlacedLayer::distance(float px, float py) const {
    const float x = px - cx, y = py - cy;
    switch (layer->shape) {
        case Shape::Box: return roundedBoxDistance(x, y, hx, hy, 0.0f);
        case Shape::RoundedBox:
            return roundedBoxDistance(x, y, hx, hy, std::clamp(layer->cornerRadius, 0.0f, 0.5f) * minSide);
        case Shape::Circle: return ellipseDistance(x, y, hx, hy);
        case Shape::Ring: return std::fabs(ellipseDistance(x, y, hx, hy) + band * 0.5f) - band * 0.5f;
        case Shape::Triangle:
        case Shape::Diamond:
        case Shape::Star: return polygonDistance(edges, px, py);
        case Shape::Sparkle: return sparkleDistance(x, y, hx, hy);
        case Shape::Heart: {
            const float sx = hx / kHeartHalfWidth, sy = hy / kHeartHalfHeight;
            return heartDistance(x / sx, kHeartHalfHeight - y / sy) * std::min(sx, sy);
        }
    }
    return 1e30f;
}

/// Coverage of the "on" half of a repeating band across coordinate a (pixels). Bands finer than
/// a couple of pixels would only alias, so they fade to their average.
float bandCoverage(float a, float period) {
    const float d = (std::fabs(fract(a / period) - 0.5f) - 0.25f) * period;
    const float fade = smoothstep(3.0f, 1.5f, period);
    return coverage(d) + (0.5f - coverage(d)) * fade;
}

/// The pattern layer over the fill, before the shape cuts it out.
Rgba PlacedLayer::paint(float px, float py) const {
    const SpriteLayer& l = *layer;
    // Pattern coordinates: pixels from the layer's centre, so every pattern sits symmetric in it.
    const float a = px - cx, b = py - cy;
    const float P = period;
    float m = 0.0f;  // how much of the pattern colour covers this pixel
    switch (l.pattern) {
        case Pattern::None: return fill;
        case Pattern::Stripes: m = bandCoverage((a + b) * std::numbers::sqrt2_v<float> * 0.5f, P); break;
        case Pattern::HStripes: m = bandCoverage(b, P); break;
        case Pattern::VStripes: m = bandCoverage(a, P); break;
        case Pattern::Dots: {
            // Staggered rows, a dot on the centre.
            const float row = std::floor(b / P + 0.5f);
            const float fy = fract(b / P + 0.5f) - 0.5f;
            const float fx = fract(a / P + 0.5f + ((int(row) & 1) ? 0.5f : 0.0f)) - 0.5f;
            m = coverage((length(fx, fy) - 0.3f) * P);
            break;
        }
        case Pattern::Checker: {
            // The product of two smoothed square waves: exact away from the corners of the cells.
            const float cell = P * 0.5f;
            auto wave = [cell](float v) {
                const float f = fract(v / cell);
                const float edge = std::min(f, 1.0f - f) * cell;
                const float s = (int(std::floor(v / cell)) & 1) ? -1.0f : 1.0f;
                return s * std::min(1.0f, 2.0f * edge);
            };
            m = 0.5f + 0.5f * wave(a) * wave(b);
            break;
        }
        case Pattern::Rings: m = bandCoverage(length(a, b), P * 0.5f); break;
        case Pattern::Swirl: {
            const float arms = std::max(1.0f, std::round(l.patternScale));
            const float radius = std::max(minSide * 0.5f, 1.0f);
            const float r = std::max(length(a, b), 1e-3f);
            constexpr float kTwist = 0.6f;  // turns of an arm from the centre to the edge
            const float phase = arms * (std::atan2(b, a) / (2.0f * kPi) + kTwist * r / radius);
            const float slope = arms * length(1.0f / (2.0f * kPi * r), kTwist / radius);  // phase per pixel
            m = coverage((std::fabs(fract(phase) - 0.5f) - 0.25f) / slope);
            break;
        }
        case Pattern::RadialGlow:
            m = 1.0f - smoothstep(0.0f, 1.0f, length(a / std::max(hx, 1e-3f), b / std::max(hy, 1e-3f)));
            break;
        case Pattern::VGradient: m = 1.0f - clamp01((b + hy) / std::max(2.0f * hy, 1e-3f)); break;
        case Pattern::Sparkles: {
            // At most one four-pointed sparkle per cell, kept inside its cell.
            const int32_t ix = int32_t(std::floor(a / P)), iy = int32_t(std::floor(b / P));
            Sparkle at;
            if (sparkleOfCell(ix, iy, P, at)) {
                // Both points of the sparkle lie in the square of half side `size` about it: a pixel
                // a pixel or more outside that square is not touched, so most of a cell skips the
                // distances.
                const float dx = a - at.x, dy = b - at.y;
                if (std::max(std::fabs(dx), std::fabs(dy)) - at.halfSize < 1.0f)
                    m = coverage(sparkleDistance(dx, dy, at.halfSize, at.halfSize));
            }
            break;
        }
        case Pattern::Sphere: {
            // A ball lit from the upper left: diffuse shading of the fill plus a soft highlight.
            const float nx = a / std::max(hx, 1e-3f), ny = b / std::max(hy, 1e-3f);
            const float nz = std::sqrt(std::max(0.0f, 1.0f - nx * nx - ny * ny));
            constexpr float lx = -0.45f, ly = -0.55f, lz = 0.70f;  // towards the light, unit length
            const float diffuse = std::max(0.0f, nx * lx + ny * ly + nz * lz);
            const float shade = std::min(1.0f, 0.42f + 0.7f * diffuse);
            // Half vector of the light and a viewer straight in front.
            const float hl = length(lx, length(ly, lz + 1.0f));
            const float spec = std::pow(std::max(0.0f, (nx * lx + ny * ly + nz * (lz + 1.0f)) / hl), 28.0f);
            const Rgba shaded{fill.r * shade, fill.g * shade, fill.b * shade, fill.a};
            return over(scaled(ink, std::min(1.0f, spec * 1.2f)), shaded);
        }
    }
    return over(scaled(ink, m), fill);
}

/// Gives fully transparent pixels the average colour of their visible neighbours, so that
/// filtering at the picture's edge does not pull in black.
void bleedEdgeColours(RasterImage& img) {
    const int w = img.width, h = img.height;
    // Per row, the span of visible pixels: empty parts of the image are skipped outright.
    std::vector<int> first(size_t(h), w), last(size_t(h), -1);
    bool anyClear = false;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (img.rgba[(size_t(y) * w + x) * 4 + 3] == 0) {
                anyClear = true;
                continue;
            }
            first[y] = std::min(first[y], x);
            last[y] = x;
        }
    }
    if (!anyClear) return;  // an opaque picture (a sky) has no empty pixel to colour
    const std::vector<uint8_t> src = img.rgba;
    for (int y = 0; y < h; ++y) {
        int x0 = w, x1 = -1;
        for (int ny = std::max(0, y - 1); ny <= std::min(h - 1, y + 1); ++ny) {
            x0 = std::min(x0, first[ny] - 1);
            x1 = std::max(x1, last[ny] + 1);
        }
        for (int x = std::max(0, x0); x <= std::min(w - 1, x1); ++x) {
            uint8_t* out = &img.rgba[(size_t(y) * w + x) * 4];
            if (out[3] != 0) continue;
            float r = 0, g = 0, b = 0, weight = 0;
            for (int ny = std::max(0, y - 1); ny <= std::min(h - 1, y + 1); ++ny) {
                for (int nx = std::max(0, x - 1); nx <= std::min(w - 1, x + 1); ++nx) {
                    const uint8_t* n = &src[(size_t(ny) * w + nx) * 4];
                    r += n[0] * float(n[3]);
                    g += n[1] * float(n[3]);
                    b += n[2] * float(n[3]);
                    weight += n[3];
                }
            }
            if (weight > 0) {
                out[0] = uint8_t(r / weight + 0.5f);
                out[1] = uint8_t(g / weight + 0.5f);
                out[2] = uint8_t(b / weight + 0.5f);
            }
        }
    }
}

uint8_t toByte(float v) { return uint8_t(clamp01(v) * 255.0f + 0.5f); }

/// The program's raster threads: started on the first picture large enough to share out, kept
/// for the rest of the program, and woken for each such picture.
class RasterPool {
public:
    RasterPool() {
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        const size_t helpers = std::min<size_t>(cores, kMaxRasterWorkers) - 1;
        try {
            for (size_t i = 0; i < helpers; ++i) threads_.emplace_back([this] { serve(); });
        } catch (const std::system_error&) {
            // No more threads to be had: the caller works what the missing ones would have.
        }
    }
    ~RasterPool() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        for (std::thread& t : threads_) t.join();
    }
    RasterPool(const RasterPool&) = delete;
    RasterPool& operator=(const RasterPool&) = delete;

    size_t threads() const { return threads_.size(); }

    /// Calls task(0) .. task(count - 1), on the calling thread and the pool's, and returns when
    /// every one has returned. One picture at a time: callers take turns.
    void run(int count, const std::function<void(int)>& task) {
        if (count <= 1 || threads_.empty()) {
            for (int k = 0; k < count; ++k) task(k);
            return;
        }
        std::lock_guard<std::mutex> turn(turn_);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            task_ = &task;
            count_ = count;
            next_ = 0;
            busy_ = 0;
        }
        wake_.notify_all();
        work();
        std::unique_lock<std::mutex> lock(mutex_);
        done_.wait(lock, [this] { return next_ >= count_ && busy_ == 0; });
        task_ = nullptr;
    }

private:
    /// Takes tasks until none is left.
    void work() {
        std::unique_lock<std::mutex> lock(mutex_);
        while (task_ != nullptr && next_ < count_) {
            const int k = next_++;
            ++busy_;
            const std::function<void(int)>* task = task_;
            lock.unlock();
            (*task)(k);
            lock.lock();
            if (--busy_ == 0 && next_ >= count_) done_.notify_all();
        }
    }
    void serve() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stopping_ || (task_ != nullptr && next_ < count_); });
            if (stopping_) return;
            lock.unlock();
            work();
            lock.lock();
        }
    }

    std::vector<std::thread> threads_;
    std::mutex turn_;
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    const std::function<void(int)>* task_ = nullptr;
    int count_ = 0, next_ = 0, busy_ = 0;
    bool stopping_ = false;
};

RasterPool& rasterPool() {
    static RasterPool pool;
    return pool;
}

}  // namespace

TexturePixels texturePixels(RasterImage img) {
    TexturePixels out;
    out.width = img.width;
    out.height = img.height;
    out.argb = std::move(img.rgba);
    uint8_t alphaAnd = 0xffu;
    for (size_t i = 0; i + 4 <= out.argb.size(); i += 4) {
        uint8_t* p = &out.argb[i];
        const uint32_t word = uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | uint32_t(p[2]);
        alphaAnd &= p[3];
        std::memcpy(p, &word, 4);
    }
    out.opaque = alphaAnd == 0xffu;
    return out;
}

Color RasterImage::pixel(int x, int y) const {
    const uint8_t* p = &rgba[(size_t(y) * width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

std::vector<Sparkle> sparklesIn(float w, float h, float period) {
    std::vector<Sparkle> out;
    if (!(period > 0.0f) || !(w > 0.0f) || !(h > 0.0f)) return out;
    const int32_t x0 = int32_t(std::floor(-w * 0.5f / period)), x1 = int32_t(std::floor(w * 0.5f / period));
    const int32_t y0 = int32_t(std::floor(-h * 0.5f / period)), y1 = int32_t(std::floor(h * 0.5f / period));
    for (int32_t iy = y0; iy <= y1; ++iy)
        for (int32_t ix = x0; ix <= x1; ++ix) {
            Sparkle s;
            if (sparkleOfCell(ix, iy, period, s) && std::fabs(s.x) <= w * 0.5f && std::fabs(s.y) <= h * 0.5f)
                out.push_back(s);
        }
    return out;
}

RasterSize rasterSize(const Sprite& sprite, int maxSide, float scale) {
    const float wanted = float(sprite.resolution) * ((std::isfinite(scale) && scale > 0.0f) ? scale : 1.0f);
    const int side = int(std::clamp(std::round(wanted), 1.0f, float(std::max(1, maxSide))));
    const float aspect = (std::isfinite(sprite.aspect) && sprite.aspect > 0.0f) ? sprite.aspect : 1.0f;
    RasterSize s{side, side};
    if (aspect >= 1.0f) {
        s.height = std::max(1, int(std::lround(float(side) / aspect)));
    } else {
        s.width = std::max(1, int(std::lround(float(side) * aspect)));
    }
    return s;
}

void rasteriseAll(std::vector<RasterJob>& jobs) {
    std::vector<RasterJob*> small;
    for (RasterJob& job : jobs) {
        if (job.sprite == nullptr) continue;
        if (size_t(job.size.width) * size_t(job.size.height) >= 2 * kPixelsPerRasterWorker)
            job.image = rasterise(*job.sprite, job.size);
        else
            small.push_back(&job);
    }
    // One small picture is made here: the pool's threads start only once there is work to share.
    if (small.size() <= 1) {
        for (RasterJob* job : small) job->image = rasterise(*job->sprite, job->size, 1);
        return;
    }
    rasterPool().run(int(small.size()), [&small](int k) {
        small[size_t(k)]->image = rasterise(*small[size_t(k)]->sprite, small[size_t(k)]->size, 1);
    });
}

RasterImage rasterise(const Sprite& sprite, int maxSide, float scale, int workers) {
    return rasterise(sprite, rasterSize(sprite, maxSide, scale), workers);
}

RasterImage rasterise(const Sprite& sprite, RasterSize size, int workers) {
    RasterImage img;
    img.width = std::max(1, size.width);
    img.height = std::max(1, size.height);
    const int w = img.width, h = img.height;
    img.rgba.resize(size_t(w) * h * 4);

    std::vector<PlacedLayer> placed;
    for (const SpriteLayer& layer : sprite.layers) {
        if (!(layer.w > 0.0f && layer.h > 0.0f)) continue;
        PlacedLayer p = place(layer, w, h);
        if (p.minSide > 0.0f) placed.push_back(std::move(p));
    }

    // The picture is made a stripe of rows at a time: every layer over the stripe in a small
    // buffer of the worker's own (it stays in the cache), then the stripe to bytes.
    constexpr int kStripe = 16;
    auto paintRows = [&](int r0, int r1, std::vector<Rgba>& acc) {
        acc.assign(size_t(r1 - r0) * w, Rgba{});
        std::vector<std::pair<int, int>> spans;
        for (const PlacedLayer& p : placed) {
            for (int y = std::max(p.y0, r0); y < std::min(p.y1, r1); ++y) {
                Rgba* row = &acc[size_t(y - r0) * w];
                const float py = float(y) + 0.5f;
                // Every pixel the layer touches, worked out one by one.
                auto paintPixel = [&](int x) {
                    const float px = float(x) + 0.5f;
                    const float d = p.distance(px, py);
                    const float cov = coverage(d);
                    if (cov <= 0.0f) return;
                    // The outline is a band inside the edge; the fill and its pattern lie within it.
                    const float inner = p.outline > 0.0f ? coverage(d + p.outline) : 1.0f;
                    Rgba c = p.outlineColour;
                    if (inner > 0.0f) c = inner >= 1.0f ? p.paint(px, py) : mix(c, p.paint(px, py), inner);
                    // Nothing painted here (a clear fill between the sparkles, say): the pixel stays as it is.
                    if (paintsNothing(c)) return;
                    Rgba& dst = row[x];
                    dst = (cov >= 1.0f && c.a >= 1.0f) ? c : over(scaled(c, cov), dst);
                };
                int i0 = 0, i1 = 0;
                const bool interior = p.spansOfRow(py, spans, i0, i1);
                for (const auto& [x0, x1] : spans)
                    for (int x = x0; x < x1; ++x) paintPixel(x);
                // Where the whole pixel lies inside, the colour of a pattern that changes only down
                // the layer is the row's: the same for all of them.
                if (interior) {
                    const Rgba c = p.paint(float(i0) + 0.5f, py);
                    if (!paintsNothing(c))
                        for (int x = i0; x < i1; ++x) row[x] = c.a >= 1.0f ? c : over(c, row[x]);
                }
            }
        }
        uint8_t* out = &img.rgba[size_t(r0) * w * 4];
        for (const Rgba& c : acc) {
            const uint8_t alpha = toByte(c.a);
            if (alpha == 0) {
                out[0] = out[1] = out[2] = out[3] = 0;
            } else {
                const float unpremultiply = 1.0f / c.a;
                out[0] = toByte(c.r * unpremultiply);
                out[1] = toByte(c.g * unpremultiply);
                out[2] = toByte(c.b * unpremultiply);
                out[3] = alpha;
            }
            out += 4;
        }
    };

    // A large picture (a full-screen sky takes a single core a tenth of a second) is shared out
    // between the program's raster threads, stripe by stripe in turn; a pixel comes out the same
    // whichever thread works it.
    const size_t pixels = size_t(w) * h;
    if (workers <= 0) {
        workers = pixels < 2 * kPixelsPerRasterWorker
                      ? 1
                      : int(std::min<size_t>(rasterPool().threads() + 1, pixels / kPixelsPerRasterWorker));
    }
    const int stripeCount = (h + kStripe - 1) / kStripe;
    workers = std::clamp(workers, 1, std::max(1, stripeCount));
    auto stripes = [&](int k) {
        std::vector<Rgba> acc;
        for (int r0 = k * kStripe; r0 < h; r0 += workers * kStripe) paintRows(r0, std::min(h, r0 + kStripe), acc);
    };
    if (workers == 1)
        stripes(0);
    else
        rasterPool().run(workers, stripes);
    bleedEdgeColours(img);
    return img;
}

}  // namespace eng
