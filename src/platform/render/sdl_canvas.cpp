#include "platform/render/sdl_canvas.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/render/frame_ahead.h"
#include "platform/render/raster.h"
#include "platform/storage/assets.h"

namespace eng {

namespace {

constexpr int kMaxTextPixels = 512;

std::string fontPath(const std::string& assetDir, bool bold) {
    return assetDir + (bold ? "/fonts/DejaVuSans-Bold.ttf" : "/fonts/DejaVuSans.ttf");
}

uint32_t packRgb(Color c) { return (uint32_t(c.r) << 16) | (uint32_t(c.g) << 8) | c.b; }

/// The index pattern of a quad's two triangles, over the corners quadOf gives.
constexpr int kQuadIndices[6] = {0, 1, 2, 1, 3, 2};

/// The corners of a copy of source (in a texture of textureW x textureH pixels) onto rect, its
/// colours times tint: top left, top right, bottom left, bottom right.
std::array<SDL_Vertex, 4> quadOf(const SDL_Rect& source, int textureW, int textureH, const SDL_FRect& rect,
                                 Color tint) {
    const float u0 = float(source.x) / float(textureW), v0 = float(source.y) / float(textureH);
    const float u1 = float(source.x + source.w) / float(textureW), v1 = float(source.y + source.h) / float(textureH);
    const SDL_Color c{tint.r, tint.g, tint.b, tint.a};
    return {SDL_Vertex{{rect.x, rect.y}, c, {u0, v0}}, SDL_Vertex{{rect.x + rect.w, rect.y}, c, {u1, v0}},
            SDL_Vertex{{rect.x, rect.y + rect.h}, c, {u0, v1}},
            SDL_Vertex{{rect.x + rect.w, rect.y + rect.h}, c, {u1, v1}}};
}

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
    side(shown.x + shown.w, h.x1, float(kLogicalWidth), false, h.x1, h.right);
    side(shown.y + shown.h, h.y1, float(kLogicalHeight), false, h.y1, h.bottom);
    return h;
}

}  // namespace

int textPixels(int sizePx, float scale) {
    return std::clamp(int(std::lround(float(sizePx) * scale)), 1, kMaxTextPixels);
}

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

bool makeShadow(SDL_Surface* line, uint8_t alpha) {
    // The same letters: their coverage is in the alpha whatever the colour.
    if (line->format->format != SDL_PIXELFORMAT_ARGB8888 || SDL_LockSurface(line) != 0) return false;
    for (int y = 0; y < line->h; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(line->pixels) + y * line->pitch);
        for (int x = 0; x < line->w; ++x) row[x] = ((row[x] >> 24) * alpha / 255) << 24;
    }
    SDL_UnlockSurface(line);
    return true;
}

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
    : renderer_(renderer), assetDir_(assetDir.empty() ? defaultAssetDir() : std::move(assetDir)) {
    SDL_RendererInfo info{};
    const bool known = SDL_GetRendererInfo(renderer_, &info) == 0;
    softwareRenderer_ = known && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    maxTextureSide_ = kMaxRasterSide;
    if (known && info.max_texture_width > 0)
        maxTextureSide_ = std::min({maxTextureSide_, info.max_texture_width, info.max_texture_height});
}

SdlCanvas::~SdlCanvas() {
    dropCaches();
    for (auto& [key, f] : fonts_) TTF_CloseFont(f);
}

void SdlCanvas::adopt(FrameAhead& ahead) {
    FrameAhead::Made made = ahead.take();
    for (auto& [key, f] : made.fonts)
        if (!fonts_.emplace(key, f).second) TTF_CloseFont(f);
    const float scale = outputScale();
    if (plain_ || std::fabs(made.scale - scale) > 1e-4f * scale) return;
    scale_ = scale;  // what beginFrame checks the caches against
    for (FrameAhead::Picture& p : made.pictures) {
        CachedTexture t;
        if (makeSpriteTexture(p.image, t)) keep(sprites_[p.uid], t);
    }
    for (FrameAhead::Line& l : made.lines) {
        if (!l.surface) continue;
        const TextKey key{l.text, l.pixels, packRgb(l.color), l.bold};
        if (!texts_.contains(key))
            if (SDL_Texture* tex = textureOf(l.surface.get()))
                texts_.emplace(key, CachedTexture{tex, l.surface->w, l.surface->h, frame_});
        const TextKey shadowKey{l.text, l.pixels, kShadowKey | l.shadowAlpha, l.bold};
        if (l.shadow && !texts_.contains(shadowKey))
            if (SDL_Texture* tex = textureOf(l.shadow.get()))
                texts_.emplace(shadowKey, CachedTexture{tex, l.shadow->w, l.shadow->h, frame_});
    }
}

bool SdlCanvas::loadFonts() { return font(16, false) != nullptr && font(16, true) != nullptr; }

void SdlCanvas::dropCaches() {
    flushBatch();
    for (auto& [uid, entry] : sprites_)
        for (CachedTexture& t : entry.sizes) release(t);
    sprites_.clear();
    if (atlas_.texture != nullptr) SDL_DestroyTexture(atlas_.texture);
    atlas_ = Atlas{};
    meshes_.clear();
    for (auto& [key, t] : texts_) SDL_DestroyTexture(t.texture);
    texts_.clear();
}

void SdlCanvas::drawPlainly(bool plain) {
    plain_ = plain;
    dropCaches();
}

void SdlCanvas::copyAsRendererCopies(bool own) {
    ownCopies_ = own;
    dropCaches();
}

size_t SdlCanvas::spriteTextureCount() const {
    size_t n = 0;
    for (const auto& [uid, entry] : sprites_) n += entry.sizes.size();
    return n;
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
    if (opaqueCover != nullptr && softwareRenderer_ && !plain_) {
        // The letterbox bars lie outside the logical screen: they need the clear too.
        int outW = 0, outH = 0;
        SDL_GetRendererOutputSize(renderer_, &outW, &outH);
        const float s = outputScale();
        if (outW > 0 && outH > 0 && std::fabs(float(kLogicalWidth) * s - float(outW)) < 0.5f &&
            std::fabs(float(kLogicalHeight) * s - float(outH)) < 0.5f && opaqueCover->x <= 0.0f &&
            opaqueCover->y <= 0.0f && opaqueCover->x + opaqueCover->w >= float(kLogicalWidth) &&
            opaqueCover->y + opaqueCover->h >= float(kLogicalHeight)) {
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
    if (coloursAsCopies()) {
        batchFill(rect, c);
        return;
    }
    flushBatch();
    SDL_SetRenderDrawBlendMode(renderer_, c.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
    SDL_RenderFillRectF(renderer_, &rect);
}

bool SdlCanvas::makeSpriteTexture(const RasterImage& img, CachedTexture& out, bool shared) {
    ++rasteriseCount_;
    bool opaque = true;
    for (size_t i = 3; i < img.rgba.size() && opaque; i += 4) opaque = img.rgba[i] == 255;
    // SDL's software renderer copies an opaque picture row by row, and rows that start and end on
    // 16 bytes it copies with streaming stores, which bypass the cache and are several times
    // slower for pictures of this size: a column more in the texture, never drawn, avoids that.
    if (shared && atlasCell(img, out)) {
        out.opaque = opaque;
        return true;
    }
    const int stored = opaque && softwareRenderer_ && !plain_ ? img.width + 1 : img.width;
    SDL_Texture* tex =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, stored, img.height);
    if (tex == nullptr) {
        error_ = std::string("cannot make a sprite texture: ") + SDL_GetError();
        return false;
    }
    // ARGB8888 is what software and GPU renderers both take without converting each blit.
    std::vector<uint8_t> argb(size_t(stored) * size_t(img.height) * 4);
    SDL_ConvertPixels(img.width, img.height, SDL_PIXELFORMAT_RGBA32, img.rgba.data(), img.width * 4,
                      SDL_PIXELFORMAT_ARGB8888, argb.data(), stored * 4);
    for (int y = 0; stored > img.width && y < img.height; ++y) {
        uint8_t* row = &argb[size_t(y) * size_t(stored) * 4];
        std::copy_n(row + (img.width - 1) * 4, 4, row + img.width * 4);  // the spare column repeats the last
    }
    SDL_UpdateTexture(tex, nullptr, argb.data(), stored * 4);
    SDL_SetTextureBlendMode(tex, opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(tex, SDL_ScaleModeNearest);
    out = CachedTexture{tex, img.width, img.height, 0, opaque, true};
    return true;
}

bool SdlCanvas::haveAtlas() {
    if (atlas_.texture != nullptr) return true;
    if (!gpuCopies()) return false;
    atlas_ = Atlas{};
    atlas_.texture =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, kAtlasTextureW, kAtlasSide);
    if (atlas_.texture == nullptr) return false;
    // Only ever copied pixel for pixel, and the white cell read at its middle.
    SDL_SetTextureScaleMode(atlas_.texture, SDL_ScaleModeNearest);
    const std::array<uint32_t, kWhiteCell* kWhiteCell> white = [] {
        std::array<uint32_t, kWhiteCell * kWhiteCell> w{};
        w.fill(0xffffffffu);
        return w;
    }();
    const SDL_Rect cell{kAtlasSide, 0, kWhiteCell, kWhiteCell};
    SDL_UpdateTexture(atlas_.texture, &cell, white.data(), kWhiteCell * 4);
    return true;
}

void SdlCanvas::startAtlasOver() {
    flushBatch();
    for (auto& [uid, entry] : sprites_) std::erase_if(entry.sizes, [](const CachedTexture& t) { return t.atlased; });
    atlas_.cells = 0;
    atlas_.shelfX = atlas_.shelfY = atlas_.shelfH = 0;
    atlas_.startedOver = frame_;
}

bool SdlCanvas::atlasCell(const RasterImage& img, CachedTexture& out) {
    if (img.width > kAtlasMaxCell || img.height > kAtlasMaxCell || !haveAtlas()) return false;
    if (atlas_.cells == 0) atlas_.shelfX = atlas_.shelfY = atlas_.shelfH = 0;
    // Each picture sits in a frame of its edge pixels repeated, as a texture of its own clamps to
    // them: a pixel's centre that lands a hair outside the picture (a window of another scale)
    // reads the edge there too, not the picture beside it.
    const int cellW = img.width + 2, cellH = img.height + 2;
    // A cell on the shelf, on a new shelf below, or (the page full) on the page started over, its
    // pictures made again when next drawn; once a frame at most, so that a frame that needs more
    // than the page holds makes textures of their own for the rest.
    const bool fits = (atlas_.shelfX + cellW <= kAtlasSide && atlas_.shelfY + cellH <= kAtlasSide) ||
                      atlas_.shelfY + atlas_.shelfH + cellH <= kAtlasSide;
    if (!fits) {
        if (atlas_.startedOver == frame_) return false;
        startAtlasOver();
    }
    if (atlas_.shelfX + cellW > kAtlasSide) {
        atlas_.shelfX = 0;
        atlas_.shelfY += atlas_.shelfH;
        atlas_.shelfH = 0;
    }
    const SDL_Rect cell{atlas_.shelfX, atlas_.shelfY, cellW, cellH};
    std::vector<uint32_t> argb(size_t(cellW) * size_t(cellH));
    SDL_ConvertPixels(img.width, img.height, SDL_PIXELFORMAT_RGBA32, img.rgba.data(), img.width * 4,
                      SDL_PIXELFORMAT_ARGB8888, &argb[size_t(cellW) + 1], cellW * 4);
    for (int y = 1; y <= img.height; ++y) {
        uint32_t* row = &argb[size_t(y) * size_t(cellW)];
        row[0] = row[1];
        row[cellW - 1] = row[cellW - 2];
    }
    std::copy_n(&argb[size_t(cellW)], cellW, argb.begin());
    std::copy_n(&argb[size_t(cellH - 2) * size_t(cellW)], cellW, &argb[size_t(cellH - 1) * size_t(cellW)]);
    flushBatch();  // a queued copy may read the cell
    SDL_UpdateTexture(atlas_.texture, &cell, argb.data(), cellW * 4);
    atlas_.shelfX += cellW;
    atlas_.shelfH = std::max(atlas_.shelfH, cellH);
    ++atlas_.cells;
    out = CachedTexture{atlas_.texture, img.width, img.height, 0, false, true, true, cell.x + 1, cell.y + 1};
    return true;
}

void SdlCanvas::release(CachedTexture& t) {
    if (!t.atlased) {
        SDL_DestroyTexture(t.texture);
    } else if (atlas_.cells > 0) {
        --atlas_.cells;
    }
    t.texture = nullptr;
}

void SdlCanvas::batchCopy(const CachedTexture& t, const SDL_Rect& source, const SDL_FRect& rect, bool blended,
                          Color tint) {
    const SDL_Rect inAtlas{t.atlasX + source.x, t.atlasY + source.y, source.w, source.h};
    batchQuad(quadOf(inAtlas, kAtlasTextureW, kAtlasSide, rect, tint), blended);
}

void SdlCanvas::batchQuad(const std::array<SDL_Vertex, 4>& quad, bool blended) {
    if (!batch_.indices.empty() && batch_.blended != blended) flushBatch();
    batch_.blended = blended;
    const int first = int(batch_.vertices.size());
    batch_.vertices.insert(batch_.vertices.end(), quad.begin(), quad.end());
    for (int i : kQuadIndices) batch_.indices.push_back(first + i);
}

Vec2 SdlCanvas::whiteTexel() {
    return {(float(kAtlasSide) + 0.5f * kWhiteCell) / float(kAtlasTextureW), 0.5f * kWhiteCell / float(kAtlasSide)};
}

void SdlCanvas::batchFill(const SDL_FRect& rect, Color c) {
    std::array<SDL_Vertex, 4> quad = quadOf(SDL_Rect{}, 1, 1, rect, c);
    const Vec2 white = whiteTexel();
    for (SDL_Vertex& v : quad) v.tex_coord = SDL_FPoint{white.x, white.y};
    batchQuad(quad, c.a != 255);
}

void SdlCanvas::flushBatch() {
    if (batch_.indices.empty()) return;
    SDL_SetTextureBlendMode(atlas_.texture, batch_.blended ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
    SDL_RenderGeometry(renderer_, atlas_.texture, batch_.vertices.data(), int(batch_.vertices.size()),
                       batch_.indices.data(), int(batch_.indices.size()));
    batch_.vertices.clear();
    batch_.indices.clear();
}

SdlCanvas::CachedTexture* SdlCanvas::spriteTexture(const Sprite& sprite, int width, int height) {
    SpriteTextures& entry = sprites_[sprite.uid];
    CachedTexture* nearest = nullptr;
    int nearestGap = 0;
    for (CachedTexture& t : entry.sizes) {
        if (t.width == width && t.height == height) return &t;
        const int gap = std::abs(t.width - width) + std::abs(t.height - height);
        if (nearest == nullptr || gap < nearestGap) {
            nearest = &t;
            nearestGap = gap;
        }
    }
    // A sprite drawn at several sizes in one frame gets each; one whose size changes from frame
    // to frame gets a new one now and then, and the nearest it has meanwhile.
    // (Frame 0 is before the first: pictures made ahead do not hold a new size back.)
    const bool mayMake = nearest == nullptr || entry.lastMade == frame_ || entry.lastMade == 0 ||
                         frame_ - entry.lastMade >= kResizeFrames;
    if (!mayMake) return nearest;
    CachedTexture made;
    if (!makeSpriteTexture(rasterise(sprite, RasterSize{width, height}), made)) return nullptr;
    return &keep(entry, made);
}

SdlCanvas::CachedTexture& SdlCanvas::keep(SpriteTextures& entry, const CachedTexture& made) {
    entry.lastMade = frame_;
    if (entry.sizes.size() >= kSizesPerSprite) {
        auto oldest =
            std::min_element(entry.sizes.begin(), entry.sizes.end(),
                             [](const CachedTexture& a, const CachedTexture& b) { return a.lastFrame < b.lastFrame; });
        release(*oldest);
        entry.sizes.erase(oldest);
    }
    entry.sizes.push_back(made);
    return entry.sizes.back();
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
    const RasterSize size = pictureSize(outputPixels, maxTextureSide_, plain_);
    width = size.width;
    height = size.height;
}

bool SdlCanvas::meshed(const Sprite& sprite, const RectF& dest, float angleDeg, Color tint) const {
    return !plain_ && !softwareRenderer_ && drawnAsMesh(sprite, dest, angleDeg, tint);
}

void SdlCanvas::prepare(const std::vector<SpriteDraw>& draws) {
    struct Want {
        const Sprite* sprite;
        int width, height;
    };
    std::vector<Want> wants;
    std::vector<RasterJob> jobs;
    for (const SpriteDraw& d : draws) {
        if (d.sprite == nullptr || d.dest.w == 0.0f || d.dest.h == 0.0f ||
            meshed(*d.sprite, d.dest, 0.0f, Color{255, 255, 255, 255}))
            continue;
        int w = 0, h = 0;
        pixelSize(outputSize(d.dest), w, h);
        bool have = false;
        if (auto it = sprites_.find(d.sprite->uid); it != sprites_.end())
            for (const CachedTexture& t : it->second.sizes) have = have || (t.width == w && t.height == h);
        for (const Want& o : wants) have = have || (o.sprite->uid == d.sprite->uid && o.width == w && o.height == h);
        if (have) continue;
        wants.push_back({d.sprite, w, h});
        jobs.push_back({d.sprite, RasterSize{w, h}, {}});
    }
    if (jobs.empty()) return;
    rasteriseAll(jobs);
    for (size_t i = 0; i < jobs.size(); ++i) {
        CachedTexture made;
        if (makeSpriteTexture(jobs[i].image, made)) keep(sprites_[wants[i].sprite->uid], made);
    }
}

void SdlCanvas::setScaleMode(CachedTexture& t, bool nearest) {
    if (t.nearest == nearest) return;
    // Every draw queued so far goes out first. The software renderer reads a texture's scale mode
    // when it carries out its queue, so those queued with this texture keep the mode they were
    // made with. SDL's GL renderers set it at once by binding the texture, and do not note that
    // they did: a queued draw whose texture they believe still bound would copy from this one
    // (the stars drawn as pieces of a block, seen in play); nothing queued is left to do that,
    // and the next draw is of this texture, which binds it again.
    flushBatch();
    SDL_RenderFlush(renderer_);
    SDL_SetTextureScaleMode(t.texture, nearest ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
    t.nearest = nearest;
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
    // In the first frame as a tinted copy of the white cell (see kWhiteCell); after it as plain
    // vertex colours, which cost a renderer that draws on the CPU less for every pixel.
    SDL_Texture* white = coloursAsCopies() ? atlas_.texture : nullptr;
    if (white != nullptr) {
        SDL_SetTextureBlendMode(white, SDL_BLENDMODE_NONE);
        const Vec2 texel = whiteTexel();
        for (SDL_Vertex& v : meshScratch_) v.tex_coord = SDL_FPoint{texel.x, texel.y};
    }
    SDL_RenderGeometry(renderer_, white, meshScratch_.data(), int(meshScratch_.size()), mesh.indices.data(),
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
    drawPicture(sprite, dest, plain_ || softwareRenderer_ ? nullptr : &shown, angleDeg, tint);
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
    const bool oneToOne = !plain_ && !turned && t->width == width && t->height == height &&
                          width == int(std::lround(want.x)) && height == int(std::lround(want.y));
    if (oneToOne) {
        // Whole output pixels, the picture's own size: a straight copy, pixel for pixel.
        rect.x = std::round(rect.x * sx) / sx;
        rect.y = std::round(rect.y * sy) / sy;
        rect.w = float(t->width) / sx;
        rect.h = float(t->height) / sy;
    } else if (plain_ && !turned) {
        // On the same whole pixels as the quick way, so that only the picture and its filtering differ.
        rect.x = std::round(rect.x * sx) / sx;
        rect.y = std::round(rect.y * sy) / sy;
        rect.w = std::round(rect.w * sx) / sx;
        rect.h = std::round(rect.h * sy) / sy;
    }
    if (t->atlased && !(oneToOne && flip == SDL_FLIP_NONE)) {
        // Turned, mirrored or scaled: filtered on a texture of its own, which clamps at its edges.
        CachedTexture own;
        if (!makeSpriteTexture(rasterise(sprite, RasterSize{t->width, t->height}), own, false)) return;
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
    const bool opaque = t->opaque && tint.a == 255 && !plain_;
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

const SdlCanvas::CachedTexture* SdlCanvas::textTexture(std::string_view utf8, int pixelSize, Color color, bool bold,
                                                       uint8_t shadowAlpha) {
    TextKey key{std::string(utf8), pixelSize, packRgb(color), bold};
    auto it = texts_.find(key);
    // A shadow is the text in black at shadowAlpha, kept beside it: its alpha is in its pixels, so
    // it is drawn as plainly as the text.
    TextKey shadowKey;
    auto shadow = texts_.end();
    if (shadowAlpha > 0) {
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
    y = std::round(y * scale) / scale;
    clearUnder(nullptr);
    flushBatch();
    copy(t->texture, SDL_Rect{0, 0, t->width, t->height}, SDL_FRect{x, y, w, h},
         Color{255, 255, 255, shadowAlpha > 0 ? uint8_t(255) : color.a});
}

void SdlCanvas::copy(SDL_Texture* texture, const SDL_Rect& source, const SDL_FRect& rect, Color tint) {
    int textureW = 0, textureH = 0;
    if (!gpuCopies()) {
        SDL_SetTextureColorMod(texture, tint.r, tint.g, tint.b);
        SDL_SetTextureAlphaMod(texture, tint.a);
        SDL_RenderCopyF(renderer_, texture, &source, &rect);
        return;
    }
    SDL_QueryTexture(texture, nullptr, nullptr, &textureW, &textureH);  // a spare column included
    // Drawn as the atlas's runs are, with the colours in the vertices: a GL renderer then makes
    // one drawing state for every copy rather than one for each way of drawing (Mesa's llvmpipe
    // compiles each while the first frame that needs it is drawn).
    const std::array<SDL_Vertex, 4> quad = quadOf(source, textureW, textureH, rect, tint);
    SDL_RenderGeometry(renderer_, texture, quad.data(), 4, kQuadIndices, 6);
}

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
