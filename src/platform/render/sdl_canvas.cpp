// The SDL canvas: a frame's start and end, fills, and pictures drawn whole or in part, as a mesh
// or a copy.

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

/// Where a picture (dest, unmirrored) is hidden by what is drawn after it, side by side: a side
/// counts as hidden where `shown` stops inside dest, but not where it stops only at the screen's
/// edge. On a side nothing hides the picture is drawn as it is whole, for a cut there would be
/// rounded to output pixels and the picture's own edge is not.
struct Hidden {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // dest's edges, or where shown stops on a hidden side
    bool left = false, top = false, right = false, bottom = false;
    bool any() const { return left || top || right || bottom; }
};

Hidden hiddenSides(const RectF& dest, const RectF& shown) {
    constexpr float kNear = 0.01f;
    Hidden h{dest.x, dest.y, dest.x + dest.w, dest.y + dest.h};
    auto side = [](float to, float edge, float screenEdge, bool inward, float& out, bool& hidden) {
        hidden = (inward ? to > edge + kNear : to < edge - kNear) && std::fabs(to - screenEdge) > kNear;
        if (hidden) out = to;
    };
    side(shown.x, h.x0, 0.0f, true, h.x0, h.left);
    side(shown.y, h.y0, 0.0f, true, h.y0, h.top);
    side(shown.x + shown.w, h.x1, float(logicalScreen().width), false, h.x1, h.right);
    side(shown.y + shown.h, h.y1, float(logicalScreen().height), false, h.y1, h.bottom);
    return h;
}

}  // namespace

RasterSize pictureSize(Vec2 outputPixels, int maxSide, bool plain) {
    const float times = plain ? 2.0f : 1.0f;
    const float wantW = outputPixels.x * times, wantH = outputPixels.y * times;
    const float fit = std::min(1.0f, float(maxSide) / std::max(wantW, wantH));
    return {std::max(1, int(std::lround(wantW * fit))), std::max(1, int(std::lround(wantH * fit)))};
}

bool drawnAsMesh(const Sprite& sprite, const RectF& dest, float angleDeg, Color tint) {
    return sprite.smooth && std::fmod(angleDeg, 360.0f) == 0.0f && dest.w > 0.0f && dest.h > 0.0f && tint.r == 255 &&
           tint.g == 255 && tint.b == 255 && tint.a == 255 && isOpaque(sprite);
}

SdlCanvas::SdlCanvas(SDL_Renderer* renderer, std::string assetDir)
    : renderer_(renderer), assetDir_(std::move(assetDir)) {
    if (assetDir_.empty()) assetDir_ = defaultAssetDir();
    SDL_RendererInfo info{};
    const bool known = SDL_GetRendererInfo(renderer_, &info) == 0;
    softwareRenderer_ = known && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    maxTextureSide_ = kMaxRasterSide;
    if (known && info.max_texture_width > 0)
        maxTextureSide_ = std::min({maxTextureSide_, info.max_texture_width, info.max_texture_height});
    choosePaths();
}

SdlCanvas::~SdlCanvas() {
    dropCaches();
    for (auto& [key, f] : fonts_) TTF_CloseFont(f);
}

void SdlCanvas::choosePaths() {
    const bool quick = !plain_;
    paths_.doubleSize = plain_;
    paths_.clearOnlyUncovered = quick && softwareRenderer_;
    paths_.meshes = quick && !softwareRenderer_;
    paths_.cutHiddenParts = quick && !softwareRenderer_;
    paths_.exactCopies = quick;
    paths_.wholePixelCopies = plain_;
    paths_.opaqueUnblended = quick;
    paths_.paddedOpaqueRows = quick && softwareRenderer_;
    paths_.adoptAhead = quick;
    paths_.gpuCopies = quick && !softwareRenderer_ && !ownCopies_;
}

void SdlCanvas::drawPlainly(bool plain) {
    plain_ = plain;
    choosePaths();
    dropCaches();
}

void SdlCanvas::copyAsRendererCopies(bool own) {
    ownCopies_ = own;
    choosePaths();
    dropCaches();
}

void SdlCanvas::beginFrame() {
    ++frame_;
    // A new scale (the window resized, or moved to another screen): every picture is made anew
    // at its new size, and the old ones go now rather than when idle.
    const float scale = outputScale();
    if (scale != scale_) {
        dropCaches();
        scale_ = scale;
    }
    std::erase_if(texts_, [this](auto& entry) {
        if (frame_ - entry.second.lastFrame <= kTextIdleFrames) return false;
        SDL_DestroyTexture(entry.second.texture);
        return true;
    });
    std::erase_if(meshes_, [this](const auto& entry) { return frame_ - entry.second.lastFrame > kSpriteIdleFrames; });
    for (auto it = sprites_.begin(); it != sprites_.end();) {
        std::erase_if(it->second.sizes, [this](CachedTexture& t) {
            if (frame_ - t.lastFrame <= kSpriteIdleFrames) return false;
            release(t);
            return true;
        });
        it = it->second.sizes.empty() ? sprites_.erase(it) : std::next(it);
    }
    clearPending_ = false;
}

void SdlCanvas::clear(Color c) {
    clearColor_ = c;
    clearPending_ = true;
}

void SdlCanvas::clearUnder(const SDL_FRect* opaqueCover) {
    if (!clearPending_) return;
    // On the software renderer a clear is a pass over every pixel, wasted under an opaque picture
    // that covers them all. A GPU renderer clears always: its clear costs next to nothing and tells
    // it the last frame need not be kept (Mesa's llvmpipe spends a millisecond more a frame
    // without it).
    if (opaqueCover != nullptr && paths_.clearOnlyUncovered) {
        // The letterbox bars lie outside the logical screen: they need the clear too.
        int outW = 0, outH = 0;
        SDL_GetRendererOutputSize(renderer_, &outW, &outH);
        const float s = outputScale();
        if (outW > 0 && outH > 0 && std::fabs(float(logicalScreen().width) * s - float(outW)) < 0.5f &&
            std::fabs(float(logicalScreen().height) * s - float(outH)) < 0.5f && opaqueCover->x <= 0.0f &&
            opaqueCover->y <= 0.0f && opaqueCover->x + opaqueCover->w >= float(logicalScreen().width) &&
            opaqueCover->y + opaqueCover->h >= float(logicalScreen().height)) {
            clearPending_ = false;
            return;
        }
    }
    clearPending_ = false;
    ++clearCount_;
    flushBatch();
    SDL_SetRenderDrawColor(renderer_, clearColor_.r, clearColor_.g, clearColor_.b, clearColor_.a);
    SDL_RenderClear(renderer_);
}

void SdlCanvas::finishFrame() {
    clearUnder(nullptr);
    flushBatch();
}

void SdlCanvas::fillRect(const RectF& r, Color c) {
    if (c.a == 0) return;
    const SDL_FRect rect{r.x, r.y, r.w, r.h};
    clearUnder(c.a == 255 ? &rect : nullptr);
    flushBatch();
    SDL_SetRenderDrawBlendMode(renderer_, c.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
    SDL_RenderFillRectF(renderer_, &rect);
}

Vec2 SdlCanvas::renderScale() const {
    float sx = 1.0f, sy = 1.0f;
    SDL_RenderGetScale(renderer_, &sx, &sy);
    if (!(sx > 0.0f) || !(sy > 0.0f)) sx = sy = 1.0f;
    return {sx, sy};
}

Vec2 SdlCanvas::outputSize(const RectF& dest) const {
    const Vec2 s = renderScale();
    return {std::fabs(dest.w) * s.x, std::fabs(dest.h) * s.y};
}

void SdlCanvas::pixelSize(Vec2 outputPixels, int& width, int& height) const {
    const RasterSize size = pictureSize(outputPixels, maxTextureSide_, paths_.doubleSize);
    width = size.width;
    height = size.height;
}

bool SdlCanvas::meshed(const Sprite& sprite, const RectF& dest, float angleDeg, Color tint) const {
    return paths_.meshes && drawnAsMesh(sprite, dest, angleDeg, tint);
}

void SdlCanvas::drawMesh(const Sprite& sprite, const SDL_FRect& rect, const RectF* clip) {
    Mesh& mesh = meshes_[sprite.uid];
    if (mesh.vertices.empty() || mesh.width != rect.w || mesh.height != rect.h) {
        // The colours along kMeshRowLines lines across, from a small picture of the sprite read
        // between its pixels' centres.
        constexpr int kSampleW = 8 * kMeshColumns, kSampleH = 2 * kMeshRowLines;
        const RasterImage img = rasterise(sprite, RasterSize{kSampleW, kSampleH});
        ++rasteriseCount_;
        auto sample = [&img](float u, float v, int c) {
            const float fx = std::clamp(u * float(img.width) - 0.5f, 0.0f, float(img.width - 1));
            const float fy = std::clamp(v * float(img.height) - 0.5f, 0.0f, float(img.height - 1));
            const int x0 = int(fx), y0 = int(fy);
            const int x1 = std::min(x0 + 1, img.width - 1), y1 = std::min(y0 + 1, img.height - 1);
            const float tx = fx - float(x0), ty = fy - float(y0);
            auto at = [&](int x, int y) {
                return float(img.rgba[(size_t(y) * size_t(img.width) + size_t(x)) * 4 + size_t(c)]);
            };
            const float top = at(x0, y0) + (at(x1, y0) - at(x0, y0)) * tx;
            const float bottom = at(x0, y1) + (at(x1, y1) - at(x0, y1)) * tx;
            return top + (bottom - top) * ty;
        };
        constexpr int kSamplesAcross = 2 * kMeshColumns;
        auto colour = [&](int line, int k, int c) {
            return sample(float(k) / kSamplesAcross, float(line) / kMeshRowLines, c);
        };
        // A row may run from line a to line b when every line between is, within a step of colour,
        // what the two ends give it.
        auto fits = [&](int a, int b) {
            for (int m = a + 1; m < b; ++m)
                for (int k = 0; k <= kSamplesAcross; ++k)
                    for (int c = 0; c < 3; ++c) {
                        const float t = float(m - a) / float(b - a);
                        const float want = colour(m, k, c);
                        const float got = colour(a, k, c) + (colour(b, k, c) - colour(a, k, c)) * t;
                        if (std::fabs(want - got) > 1.5f) return false;
                    }
            return true;
        };
        std::vector<int> lines{0};
        while (lines.back() < kMeshRowLines) {
            int b = lines.back() + 1;
            while (b < kMeshRowLines && fits(lines.back(), b + 1)) ++b;
            lines.push_back(b);
        }
        mesh.width = rect.w;
        mesh.height = rect.h;
        mesh.vertices.clear();
        mesh.indices.clear();
        for (int line : lines)
            for (int i = 0; i <= kMeshColumns; ++i) {
                const float u = float(i) / kMeshColumns, v = float(line) / kMeshRowLines;
                auto channel = [&](int c) { return uint8_t(std::clamp(std::lround(sample(u, v, c)), 0L, 255L)); };
                mesh.vertices.push_back(SDL_Vertex{SDL_FPoint{u * rect.w, v * rect.h},
                                                   SDL_Color{channel(0), channel(1), channel(2), 255},
                                                   SDL_FPoint{0, 0}});
            }
        for (size_t j = 0; j + 1 < lines.size(); ++j)
            for (int i = 0; i < kMeshColumns; ++i) {
                const int a = int(j) * (kMeshColumns + 1) + i, b = a + 1, c = a + kMeshColumns + 1, d = c + 1;
                mesh.indices.insert(mesh.indices.end(), {a, b, c, b, d, c});
            }
    }
    mesh.lastFrame = frame_;
    meshScratch_ = mesh.vertices;
    for (SDL_Vertex& v : meshScratch_) {
        v.position.x += rect.x;
        v.position.y += rect.y;
    }
    flushBatch();
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    if (clip != nullptr) {
        // Whole logical pixels, rounded out: every pixel of the part shown is drawn.
        const int x0 = int(std::floor(clip->x)), y0 = int(std::floor(clip->y));
        const SDL_Rect r{x0, y0, int(std::ceil(clip->x + clip->w)) - x0, int(std::ceil(clip->y + clip->h)) - y0};
        SDL_RenderSetClipRect(renderer_, &r);
    }
    SDL_RenderGeometry(renderer_, nullptr, meshScratch_.data(), int(meshScratch_.size()), mesh.indices.data(),
                       int(mesh.indices.size()));
    if (clip != nullptr) SDL_RenderSetClipRect(renderer_, nullptr);
}

void SdlCanvas::drawSprite(const Sprite& sprite, const RectF& dest, float angleDeg, Color tint) {
    drawPicture(sprite, dest, nullptr, angleDeg, tint);
}

void SdlCanvas::drawSpritePart(const Sprite& sprite, const RectF& dest, const RectF& shown, float angleDeg,
                               Color tint) {
    if (!(shown.w > 0.0f && shown.h > 0.0f)) return;
    // The plain way draws every picture whole, and so does the software renderer, which skips the
    // clear only under a picture that covers the whole screen (the sky, uncut): with cuts its
    // drawn start frame took 1.6 times the scene-like frame, whole 1.1 (measured).
    drawPicture(sprite, dest, paths_.cutHiddenParts ? &shown : nullptr, angleDeg, tint);
}

void SdlCanvas::drawPicture(const Sprite& sprite, const RectF& dest, const RectF* shown, float angleDeg, Color tint) {
    if (tint.a == 0 || dest.w == 0.0f || dest.h == 0.0f) return;
    if (meshed(sprite, dest, angleDeg, tint)) {
        const SDL_FRect rect{dest.x, dest.y, dest.w, dest.h};
        const Hidden hidden = shown != nullptr ? hiddenSides(dest, *shown) : Hidden{};
        const RectF cut{hidden.x0, hidden.y0, hidden.x1 - hidden.x0, hidden.y1 - hidden.y0};
        clearUnder(hidden.any() ? nullptr : &rect);
        drawMesh(sprite, rect, hidden.any() ? &cut : nullptr);
        return;
    }
    const Vec2 scale = renderScale();
    const float sx = scale.x, sy = scale.y;
    const Vec2 want = outputSize(dest);
    int width = 0, height = 0;
    pixelSize(want, width, height);
    CachedTexture* t = spriteTexture(sprite, width, height);
    if (t == nullptr) return;
    // A negative size mirrors the picture.
    int flip = SDL_FLIP_NONE;
    if (dest.w < 0.0f) flip |= SDL_FLIP_HORIZONTAL;
    if (dest.h < 0.0f) flip |= SDL_FLIP_VERTICAL;
    SDL_FRect rect{std::min(dest.x, dest.x + dest.w), std::min(dest.y, dest.y + dest.h), std::fabs(dest.w),
                   std::fabs(dest.h)};
    const bool turned = std::fmod(angleDeg, 360.0f) != 0.0f;
    const bool oneToOne = paths_.exactCopies && !turned && t->width == width && t->height == height &&
                          width == int(std::lround(want.x)) && height == int(std::lround(want.y));
    if (oneToOne) {
        // Whole output pixels, the picture's own size: a straight copy, pixel for pixel.
        rect.x = std::round(rect.x * sx) / sx;
        rect.y = std::round(rect.y * sy) / sy;
        rect.w = float(t->width) / sx;
        rect.h = float(t->height) / sy;
    } else if (paths_.wholePixelCopies && !turned) {
        // On the same whole pixels as the quick way, so that only the picture and its filtering differ.
        rect.x = std::round(rect.x * sx) / sx;
        rect.y = std::round(rect.y * sy) / sy;
        rect.w = std::round(rect.w * sx) / sx;
        rect.h = std::round(rect.h * sy) / sy;
    }
    if (t->atlased && !(oneToOne && flip == SDL_FLIP_NONE)) {
        // Turned, mirrored or scaled: filtered on a texture of its own, which clamps at its edges.
        CachedTexture own;
        if (!makeSpriteTexture(texturePixels(rasterise(sprite, RasterSize{t->width, t->height})), own, false)) return;
        release(*t);
        *t = own;
    }
    t->lastFrame = frame_;
    // The picture without the texture's spare column, if it has one.
    SDL_Rect source{0, 0, t->width, t->height};
    const Hidden hidden = shown != nullptr && oneToOne && flip == SDL_FLIP_NONE ? hiddenSides(dest, *shown) : Hidden{};
    if (hidden.any()) {
        // Copied pixel for pixel: the part shown is a part of the picture, in whole output pixels.
        const int x0 = int(std::lround(rect.x * sx)), y0 = int(std::lround(rect.y * sy));
        int left = x0, top = y0, right = x0 + t->width, bottom = y0 + t->height;
        if (hidden.left) left = std::max(left, int(std::floor(hidden.x0 * sx)));
        if (hidden.top) top = std::max(top, int(std::floor(hidden.y0 * sy)));
        if (hidden.right) right = std::min(right, int(std::ceil(hidden.x1 * sx)));
        if (hidden.bottom) bottom = std::min(bottom, int(std::ceil(hidden.y1 * sy)));
        if (right <= left || bottom <= top) return;
        source = {left - x0, top - y0, right - left, bottom - top};
        rect = {float(left) / sx, float(top) / sy, float(right - left) / sx, float(bottom - top) / sy};
    }
    const bool opaque = t->opaque && tint.a == 255 && paths_.opaqueUnblended;
    if (t->atlased) {
        clearUnder(opaque ? &rect : nullptr);
        batchCopy(*t, source, rect, !opaque, tint);
        return;
    }
    flushBatch();
    SDL_SetTextureBlendMode(t->texture, opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    clearUnder(opaque && !turned ? &rect : nullptr);
    setScaleMode(*t, oneToOne);  // right before the draw of it
    if (!turned && flip == SDL_FLIP_NONE) {
        copy(t->texture, source, rect, tint);
    } else {
        SDL_SetTextureColorMod(t->texture, tint.r, tint.g, tint.b);
        SDL_SetTextureAlphaMod(t->texture, tint.a);
        // SDL turns clockwise; the canvas angle is counter-clockwise on screen.
        SDL_RenderCopyExF(renderer_, t->texture, &source, &rect, -double(angleDeg), nullptr, SDL_RendererFlip(flip));
    }
}

float SdlCanvas::outputScale() const {
    float sx = 1.0f, sy = 1.0f;
    SDL_RenderGetScale(renderer_, &sx, &sy);
    const float s = std::min(sx, sy);
    return s > 0.0f ? s : 1.0f;
}

}  // namespace eng
