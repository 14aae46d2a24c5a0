#pragma once
// A screenshot read back as pixels, and what tests measure of the colours in it: hue, luminance
// and the contrast between two colours as the web's accessibility guidelines define it.

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
};

struct Picture {
    int w = 0, h = 0;
    std::vector<Rgb> pixels;

    const Rgb& at(int x, int y) const { return pixels[size_t(y) * size_t(w) + size_t(x)]; }
    bool empty() const { return pixels.empty(); }

    static Picture read(const std::string& path) {
        Picture p;
        SDL_Surface* loaded = IMG_Load(path.c_str());
        if (!loaded) return p;
        SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGB24, 0);
        SDL_FreeSurface(loaded);
        if (!s) return p;
        p.w = s->w;
        p.h = s->h;
        p.pixels.resize(size_t(p.w) * size_t(p.h));
        for (int y = 0; y < p.h; ++y) {
            const auto* row = static_cast<const uint8_t*>(s->pixels) + y * s->pitch;
            for (int x = 0; x < p.w; ++x)
                p.pixels[size_t(y) * size_t(p.w) + size_t(x)] = {row[3 * x], row[3 * x + 1], row[3 * x + 2]};
        }
        SDL_FreeSurface(s);
        return p;
    }
};

/// The largest difference of a channel between two colours.
inline int difference(const Rgb& a, const Rgb& b) {
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

/// Relative luminance, 0 for black to 1 for white (sRGB, as WCAG 2 defines it).
inline double luminance(const Rgb& c) {
    auto lin = [](uint8_t v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin(c.r) + 0.7152 * lin(c.g) + 0.0722 * lin(c.b);
}

/// WCAG 2's contrast ratio of two luminances: 1 for equal ones, 21 for black on white.
inline double contrast(double a, double b) { return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05); }

/// Hue in degrees (0..360) and chroma (max - min, 0..255) of a colour.
inline void hueOf(const Rgb& c, double& hue, double& chroma) {
    const int mx = std::max({c.r, c.g, c.b}), mn = std::min({c.r, c.g, c.b});
    chroma = mx - mn;
    hue = 0.0;
    if (mx == mn) return;
    const double d = mx - mn;
    if (mx == c.r)
        hue = 60.0 * std::fmod((c.g - c.b) / d + 6.0, 6.0);
    else if (mx == c.g)
        hue = 60.0 * ((c.b - c.r) / d + 2.0);
    else
        hue = 60.0 * ((c.r - c.g) / d + 4.0);
}

/// The hue of a set of pixels, as the eye takes it in: the circular mean of their hues, each
/// weighted by its chroma, so that greys, black outlines and white glints count for nothing.
inline double dominantHue(const std::vector<Rgb>& pixels) {
    double x = 0.0, y = 0.0;
    for (const Rgb& p : pixels) {
        double hue = 0.0, chroma = 0.0;
        hueOf(p, hue, chroma);
        x += chroma * std::cos(hue * M_PI / 180.0);
        y += chroma * std::sin(hue * M_PI / 180.0);
    }
    const double h = std::atan2(y, x) * 180.0 / M_PI;
    return h < 0.0 ? h + 360.0 : h;
}

/// How far apart two hues are on the colour wheel, 0..180 degrees.
inline double hueDistance(double a, double b) {
    const double d = std::fabs(a - b);
    return std::min(d, 360.0 - d);
}

/// The share of a set of pixels' colour, chroma by chroma, whose hue lies within `within` degrees
/// of `hue`: 1 when all of it does, 0 when none (greys count for nothing either way).
inline double shareNear(const std::vector<Rgb>& pixels, double hue, double within) {
    double near = 0.0, all = 0.0;
    for (const Rgb& p : pixels) {
        double h = 0.0, chroma = 0.0;
        hueOf(p, h, chroma);
        all += chroma;
        if (hueDistance(h, hue) < within) near += chroma;
    }
    return all > 0.0 ? near / all : 0.0;
}

/// The value below which the given fraction of the values lies.
inline double quantile(std::vector<double> v, double q) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(q * double(v.size())))];
}

}  // namespace testsupport
