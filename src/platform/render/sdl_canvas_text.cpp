// The SDL canvas's text: the fonts, the lines rasterised once and kept, their shadows.

#include "platform/render/sdl_canvas.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <algorithm>
#include <array>
#include <cmath>
#include "platform/render/frame_ahead.h"
#include "platform/render/raster.h"
#include "platform/render/sdl_canvas_parts.h"
#include "platform/storage/assets.h"

namespace eng {

using namespace canvas_parts;

namespace {

// Draws single lines of UTF-8 text, aligned in a box and optionally over a shadow, from textures
// rasterised once and reused. The drawing calls meet in drawLine, which gets a cached texture from
// textTexture, places it and passes it to copy. Fonts are kept in fonts_ by pixel size and weight,
// lines and their shadows in texts_. Sizes are multiplied by the output scale before rasterising,
// and texture sizes divided by it again for layout.
constexpr int kMaxTextPixels = 512;

std::string fontPath(const std::string& assetDir, bool bold) {
    return assetDir + "/" + (bold ? fonts().bold : fonts().regular);
}

}  // namespace

// Rounds to the nearest pixel and keeps the result in 1 to 512: size 15 at scale 1.5 is 22.5 and
// gives 23, size 400 gives 600 and is held at 512.
int textPixels(int sizePx, float scale) {
    return std::clamp(int(std::lround(float(sizePx) * scale)), 1, kMaxTextPixels);
}

// The caller owns the font returned; error may be null when the reason is not wanted.
TTF_Font* openFont(const std::string& assetDir, int pixelSize, bool bold, std::string* error) {
    const std::string path = fontPath(assetDir, bold);
    TTF_Font* f = TTF_OpenFont(path.c_str(), pixelSize);
    if (f == nullptr) {
        if (error != nullptr) *error = "cannot open font " + path + ": " + TTF_GetError();
        return nullptr;
    }
    TTF_SetFontHinting(f, TTF_HINTING_LIGHT);
    return f;
}

// Overwrites the surface in place, so a texture of the text itself must be made before this call.
bool makeShadow(SDL_Surface* line, uint8_t alpha) {
    // The same letters: their coverage is in the alpha whatever the colour.
    if (line->format->format != SDL_PIXELFORMAT_ARGB8888 || SDL_LockSurface(line) != 0) return false;
    for (int y = 0; y < line->h; ++y) {
        // The pitch counts bytes and may exceed the width times 4, so the row is found before the
        // cast to pixels.
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(line->pixels) + y * line->pitch);
        // Coverage 128 at alpha 100 becomes 128 * 100 / 255 = 50, stored as 0x32000000: black at
        // alpha 50.
        for (int x = 0; x < line->w; ++x) row[x] = ((row[x] >> 24) * alpha / 255) << 24;
    }
    SDL_UnlockSurface(line);
    return true;
}

bool SdlCanvas::loadFonts() { return font(16, false) != nullptr && font(16, true) != nullptr; }

// A failure leaves its reason in error_ and is not cached, so the next call tries the file again.
TTF_Font* SdlCanvas::font(int pixelSize, bool bold) {
    const auto key = std::make_pair(pixelSize, bold);
    if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
    TTF_Font* f = openFont(assetDir_, pixelSize, bold, &error_);
    if (f == nullptr) return nullptr;
    fonts_.emplace(key, f);
    return f;
}

SDL_Texture* SdlCanvas::textureOf(SDL_Surface* surface) {
    SDL_Texture* tex = SDL_CreateTextureFromSurface(renderer_, surface);
    if (tex == nullptr) {
        error_ = std::string("cannot make a text texture: ") + SDL_GetError();
        return nullptr;
    }
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    // Drawn at its own size on whole output pixels (drawText): no filtering.
    SDL_SetTextureScaleMode(tex, SDL_ScaleModeNearest);
    return tex;
}

// Returns the shadow when shadowAlpha is above 0, otherwise the text. One rasterised surface
// serves both, so drawing the shadow first leaves the text ready for the draw that follows.
const SdlCanvas::CachedTexture* SdlCanvas::textTexture(std::string_view utf8, int pixelSize, Color color, bool bold,
                                                       uint8_t shadowAlpha) {
    // The key leaves out the colour's alpha, so a fading line keeps one texture.
    TextKey key{std::string(utf8), pixelSize, packRgb(color), bold};
    auto it = texts_.find(key);
    // A shadow is the text in black at shadowAlpha, kept beside it: its alpha is in its pixels, so
    // it is drawn as plainly as the text.
    TextKey shadowKey;
    auto shadow = texts_.end();
    if (shadowAlpha > 0) {
        // The text's colour is not part of this key: one shadow serves the line in every colour.
        shadowKey = TextKey{std::get<0>(key), pixelSize, kShadowKey | shadowAlpha, bold};
        shadow = texts_.find(shadowKey);
    }
    const bool needText = it == texts_.end(), needShadow = shadowAlpha > 0 && shadow == texts_.end();
    if (needText || needShadow) {
        TTF_Font* f = font(pixelSize, bold);
        if (f == nullptr) return nullptr;
        SDL_Surface* surface =
            TTF_RenderUTF8_Blended(f, std::get<0>(key).c_str(), SDL_Color{color.r, color.g, color.b, 255});
        if (surface == nullptr) return nullptr;
        ++textRenderCount_;
        if (needText) {
            if (SDL_Texture* tex = textureOf(surface))
                it = texts_.emplace(key, CachedTexture{tex, surface->w, surface->h, frame_}).first;
        }
        if (needShadow && makeShadow(surface, shadowAlpha)) {
            if (SDL_Texture* tex = textureOf(surface))
                shadow = texts_.emplace(shadowKey, CachedTexture{tex, surface->w, surface->h, frame_}).first;
        }
        SDL_FreeSurface(surface);
        if (it == texts_.end()) return nullptr;
    }
    it->second.lastFrame = frame_;
    if (shadowAlpha == 0) return &it->second;
    if (shadow == texts_.end()) return nullptr;
    shadow->second.lastFrame = frame_;
    return &shadow->second;
}

void SdlCanvas::drawText(std::string_view utf8, const RectF& box, int sizePx, Color color, TextAlign align, bool bold) {
    drawLine(utf8, box, sizePx, color, align, bold, 0);
}

void SdlCanvas::drawTextWithShadow(std::string_view utf8, const RectF& box, int sizePx, Color color,
                                   uint8_t shadowAlpha, TextAlign align, bool bold) {
    // The shadow goes first so that the text covers it.
    if (shadowAlpha > 0)
        drawLine(utf8, {box.x + 2.0f, box.y + 2.0f, box.w, box.h}, sizePx, color, align, bold, shadowAlpha);
    drawLine(utf8, box, sizePx, color, align, bold, 0);
}

void SdlCanvas::drawLine(std::string_view utf8, const RectF& box, int sizePx, Color color, TextAlign align, bool bold,
                         uint8_t shadowAlpha) {
    if (utf8.empty() || sizePx <= 0 || (color.a == 0 && shadowAlpha == 0)) return;
    const float scale = outputScale();
    const CachedTexture* t = textTexture(utf8, textPixels(sizePx, scale), color, bold, shadowAlpha);
    if (t == nullptr) return;
    const float w = float(t->width) / scale, h = float(t->height) / scale;
    float x = box.x;
    if (align == TextAlign::Center) x = box.centerX() - w * 0.5f;
    if (align == TextAlign::Right) x = box.x + box.w - w;
    float y = box.centerY() - h * 0.5f;
    // Whole output pixels keep the glyphs sharp.
    x = std::round(x * scale) / scale;
    // With scale 1.5, a top at 12.5 is 18.75 output pixels, rounded to 19 and put back as 12.667.
    y = std::round(y * scale) / scale;
    clearUnder(nullptr);
    // copy draws at once; pictures still queued would otherwise land on top of the text.
    flushBatch();
    // The text's texture is opaque in its own colour, so only color.a is applied here; a shadow
    // already holds its alpha and takes 255.
    copy(t->texture, SDL_Rect{0, 0, t->width, t->height}, SDL_FRect{x, y, w, h},
         Color{255, 255, 255, shadowAlpha > 0 ? uint8_t(255) : color.a});
}

// Uses the same pixel size as drawLine, so the result matches what is drawn. Empty text has width
// 0 but still the font's height.
Vec2 SdlCanvas::measureText(std::string_view utf8, int sizePx, bool bold) {
    if (sizePx <= 0) return {};
    const float scale = outputScale();
    TTF_Font* f = font(textPixels(sizePx, scale), bold);
    if (f == nullptr) return {};
    int w = 0, h = TTF_FontHeight(f);
    if (!utf8.empty()) TTF_SizeUTF8(f, std::string(utf8).c_str(), &w, &h);
    return {float(w) / scale, float(h) / scale};
}

}  // namespace eng
