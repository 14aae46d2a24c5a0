/*
 * Draws rectangles, sprites and text through an SDL renderer, turning sprites and texts into
 * textures on first use. A draw looks its texture up, makes it when missing, stamps it with the
 * current frame number and copies it to the screen; beginFrame advances that number and destroys
 * textures whose stamp is too old. Fonts are opened on demand and stay open until the canvas goes.
 * A font or texture that cannot be made leaves a message in error_, and the draw is skipped.
 */
#include "platform/sdl_canvas.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>

#include "platform/assets.h"
#include "platform/raster.h"

namespace eng {

namespace {

// Past this limit text stops growing: size 72 at scale 8 asks for 576 pixels, gets 512, and is
// drawn as size 64.
constexpr int kMaxTextPixels = 512;

std::string fontPath(const std::string& assetDir, bool bold) {
    return assetDir + (bold ? "/fonts/DejaVuSans-Bold.ttf" : "/fonts/DejaVuSans.ttf");
}

// Alpha is left out, so a text fading in or out keeps one cached texture; drawText applies the
// alpha when it copies.
uint32_t packRgb(Color c) { return (uint32_t(c.r) << 16) | (uint32_t(c.g) << 8) | c.b; }

}  // namespace

SdlCanvas::SdlCanvas(SDL_Renderer* renderer, std::string assetDir)
    : renderer_(renderer), assetDir_(assetDir.empty() ? defaultAssetDir() : std::move(assetDir)) {}

// Textures need the renderer and fonts need SDL_ttf, so both must still be up when the canvas is
// destroyed.
SdlCanvas::~SdlCanvas() {
    dropCaches();
    for (auto& [key, f] : fonts_) TTF_CloseFont(f);
}

// The regular font is tried first and a failure stops there, so error_ names the first one
// missing. Both stay in fonts_ for later use.
bool SdlCanvas::loadFonts() { return font(16, false) != nullptr && font(16, true) != nullptr; }

void SdlCanvas::dropCaches() {
    for (auto& [uid, t] : sprites_) SDL_DestroyTexture(t.texture);
    sprites_.clear();
    for (auto& [key, t] : texts_) SDL_DestroyTexture(t.texture);
    texts_.clear();
}

void SdlCanvas::beginFrame() {
    ++frame_;
    std::erase_if(texts_, [this](auto& entry) {
        // A text last drawn in frame 100 survives frame 400 (300 idle) and goes at the start of
        // frame 401.
        if (frame_ - entry.second.lastFrame <= kTextIdleFrames) return false;
        // The map holds a bare pointer, so erasing the entry alone would leak the texture.
        SDL_DestroyTexture(entry.second.texture);
        return true;
    });
    std::erase_if(sprites_, [this](auto& entry) {
        if (frame_ - entry.second.lastFrame <= kSpriteIdleFrames) return false;
        SDL_DestroyTexture(entry.second.texture);
        return true;
    });
}

void SdlCanvas::clear(Color c) {
    SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
    SDL_RenderClear(renderer_);
}

void SdlCanvas::fillRect(const RectF& r, Color c) {
    if (c.a == 0) return;
    SDL_SetRenderDrawBlendMode(renderer_, c.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
    const SDL_FRect rect{r.x, r.y, r.w, r.h};
    SDL_RenderFillRectF(renderer_, &rect);
}

// The result points into sprites_ and is good until beginFrame or dropCaches erases the entry. The
// key is the uid alone, so a texture keeps the resolution it was made at until then. A failure is
// not remembered: the next draw tries again.
const SdlCanvas::CachedTexture* SdlCanvas::spriteTexture(const Sprite& sprite) {
    auto it = sprites_.find(sprite.uid);
    if (it == sprites_.end()) {
        SDL_RendererInfo info{};
        int maxSide = kMaxRasterSide;
        // A renderer reporting a width of 0 states no limit, and kMaxRasterSide stands alone.
        if (SDL_GetRendererInfo(renderer_, &info) == 0 && info.max_texture_width > 0) {
            maxSide = std::min({maxSide, info.max_texture_width, info.max_texture_height});
        }
        // Rasterised at the window's real resolution, like text, so a large window stays sharp.
        const RasterImage img = rasterise(sprite, maxSide, std::max(1.0f, outputScale()));
        ++rasteriseCount_;
        SDL_Texture* tex =
            SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, img.width, img.height);
        if (tex == nullptr) {
            error_ = std::string("cannot make a sprite texture: ") + SDL_GetError();
            return nullptr;
        }
        // ARGB8888 is what software and GPU renderers both take without converting each blit.
        std::vector<uint8_t> argb(img.rgba.size());
        // RGBA32 names the order of bytes in memory and ARGB8888 that within a 32-bit value, so
        // the conversion suits either byte order.
        SDL_ConvertPixels(img.width, img.height, SDL_PIXELFORMAT_RGBA32, img.rgba.data(), img.width * 4,
                          SDL_PIXELFORMAT_ARGB8888, argb.data(), img.width * 4);
        SDL_UpdateTexture(tex, nullptr, argb.data(), img.width * 4);
        SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(tex, SDL_ScaleModeLinear);
        it = sprites_.emplace(sprite.uid, CachedTexture{tex, img.width, img.height, frame_}).first;
    }
    it->second.lastFrame = frame_;
    return &it->second;
}

void SdlCanvas::drawSprite(const Sprite& sprite, const RectF& dest, float angleDeg, Color tint) {
    if (tint.a == 0 || dest.w == 0.0f || dest.h == 0.0f) return;
    const CachedTexture* t = spriteTexture(sprite);
    if (t == nullptr) return;
    // The tint stays on the shared texture after the draw, so it is set every time, even for plain
    // white.
    SDL_SetTextureColorMod(t->texture, tint.r, tint.g, tint.b);
    SDL_SetTextureAlphaMod(t->texture, tint.a);
    // A negative size mirrors the picture.
    int flip = SDL_FLIP_NONE;
    if (dest.w < 0.0f) flip |= SDL_FLIP_HORIZONTAL;
    if (dest.h < 0.0f) flip |= SDL_FLIP_VERTICAL;
    // SDL gets a positive size: x 100 with width -40 becomes x 60 with width 40, flipped.
    const SDL_FRect rect{std::min(dest.x, dest.x + dest.w), std::min(dest.y, dest.y + dest.h), std::fabs(dest.w),
                         std::fabs(dest.h)};
    // SDL turns clockwise; the canvas angle is counter-clockwise on screen.
    SDL_RenderCopyExF(renderer_, t->texture, nullptr, &rect, -double(angleDeg), nullptr, SDL_RendererFlip(flip));
}

float SdlCanvas::outputScale() const {
    float sx = 1.0f, sy = 1.0f;
    SDL_RenderGetScale(renderer_, &sx, &sy);
    const float s = std::min(sx, sy);
    // Callers divide by the scale, so it must never be zero.
    return s > 0.0f ? s : 1.0f;
}

TTF_Font* SdlCanvas::font(int pixelSize, bool bold) {
    const auto key = std::make_pair(pixelSize, bold);
    if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
    const std::string path = fontPath(assetDir_, bold);
    TTF_Font* f = TTF_OpenFont(path.c_str(), pixelSize);
    if (f == nullptr) {
        error_ = "cannot open font " + path + ": " + TTF_GetError();
        return nullptr;
    }
    TTF_SetFontHinting(f, TTF_HINTING_LIGHT);
    fonts_.emplace(key, f);
    return f;
}

const SdlCanvas::CachedTexture* SdlCanvas::textTexture(std::string_view utf8, int pixelSize, Color color, bool bold) {
    TextKey key{std::string(utf8), pixelSize, packRgb(color), bold};
    auto it = texts_.find(key);
    if (it == texts_.end()) {
        TTF_Font* f = font(pixelSize, bold);
        if (f == nullptr) return nullptr;
        // The key's own copy is passed because a string_view need not end in a zero byte. Alpha is
        // 255 here, as the key does not hold it.
        SDL_Surface* surface =
            TTF_RenderUTF8_Blended(f, std::get<0>(key).c_str(), SDL_Color{color.r, color.g, color.b, 255});
        if (surface == nullptr) return nullptr;
        ++textRenderCount_;
        SDL_Texture* tex = SDL_CreateTextureFromSurface(renderer_, surface);
        const int w = surface->w, h = surface->h;
        SDL_FreeSurface(surface);
        if (tex == nullptr) {
            error_ = std::string("cannot make a text texture: ") + SDL_GetError();
            return nullptr;
        }
        SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(tex, SDL_ScaleModeLinear);
        it = texts_.emplace(std::move(key), CachedTexture{tex, w, h, frame_}).first;
    }
    it->second.lastFrame = frame_;
    return &it->second;
}

// The box only places the line: text too large for it is neither wrapped, shrunk nor clipped.
void SdlCanvas::drawText(std::string_view utf8, const RectF& box, int sizePx, Color color, TextAlign align, bool bold) {
    if (utf8.empty() || sizePx <= 0 || color.a == 0) return;
    const float scale = outputScale();
    // Size 17 at scale 1.5 gives 25.5, rounded to 26 output pixels.
    const int pixelSize = std::clamp(int(std::lround(float(sizePx) * scale)), 1, kMaxTextPixels);
    const CachedTexture* t = textTexture(utf8, pixelSize, color, bold);
    if (t == nullptr) return;
    // Back to logical units: the renderer multiplies by the scale again, so one texture pixel
    // lands on one output pixel.
    const float w = float(t->width) / scale, h = float(t->height) / scale;
    float x = box.x;
    if (align == TextAlign::Center) x = box.centerX() - w * 0.5f;
    if (align == TextAlign::Right) x = box.x + box.w - w;
    float y = box.centerY() - h * 0.5f;
    // Whole output pixels keep the glyphs sharp.
    x = std::round(x * scale) / scale;
    y = std::round(y * scale) / scale;
    SDL_SetTextureAlphaMod(t->texture, color.a);
    const SDL_FRect rect{x, y, w, h};
    SDL_RenderCopyF(renderer_, t->texture, nullptr, &rect);
}

Vec2 SdlCanvas::measureText(std::string_view utf8, int sizePx, bool bold) {
    if (sizePx <= 0) return {};
    const float scale = outputScale();
    // This must stay the same sum as in drawText, or the measured size would differ from the drawn
    // one.
    const int pixelSize = std::clamp(int(std::lround(float(sizePx) * scale)), 1, kMaxTextPixels);
    TTF_Font* f = font(pixelSize, bold);
    if (f == nullptr) return {};
    // The height comes from the font, so an empty text measures zero wide but one line high.
    int w = 0, h = TTF_FontHeight(f);
    if (!utf8.empty()) TTF_SizeUTF8(f, std::string(utf8).c_str(), &w, &h);
    return {float(w) / scale, float(h) / scale};
}

}  // namespace eng
