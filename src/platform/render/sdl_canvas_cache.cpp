// The SDL canvas's texture cache: a sprite's textures at the sizes it is drawn, and those made
// ahead of the first frame.

#include "platform/render/sdl_canvas.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include "platform/render/frame_ahead.h"
#include "platform/render/raster.h"
#include "platform/render/sdl_canvas_parts.h"
#include "platform/storage/assets.h"

namespace eng {

using namespace canvas_parts;

void SdlCanvas::adopt(FrameAhead& ahead) {
    FrameAhead::Made made = ahead.take();
    for (auto& [key, f] : made.fonts)
        if (!fonts_.emplace(key, f).second) TTF_CloseFont(f);
    const float scale = outputScale();
    if (!paths_.adoptAhead || std::fabs(made.scale - scale) > 1e-4f * scale) return;
    scale_ = scale;  // what beginFrame checks the caches against
    for (FrameAhead::Picture& p : made.pictures) {
        if (p.meshed && paths_.meshes) continue;  // this canvas draws a mesh there
        CachedTexture t;
        if (makeSpriteTexture(p.pixels, t)) keep(sprites_[p.uid], t);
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

size_t SdlCanvas::spriteTextureCount() const {
    size_t n = 0;
    for (const auto& [uid, entry] : sprites_) n += entry.sizes.size();
    return n;
}

bool SdlCanvas::makeSpriteTexture(const TexturePixels& img, CachedTexture& out, bool shared) {
    ++rasteriseCount_;
    const bool opaque = img.opaque;
    if (shared && atlasCell(img, out)) {
        out.opaque = opaque;
        return true;
    }
    // SDL's software renderer copies an opaque picture row by row, and rows that start and end on
    // 16 bytes it copies with streaming stores, which bypass the cache and are several times
    // slower for pictures of this size: a column more in the texture, never drawn, avoids that.
    const int stored = opaque && paths_.paddedOpaqueRows ? img.width + 1 : img.width;
    SDL_Texture* tex =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, stored, img.height);
    if (tex == nullptr) {
        error_ = std::string("cannot make a sprite texture: ") + SDL_GetError();
        return false;
    }
    // ARGB8888 is what software and GPU renderers both take without converting each blit. The
    // spare column repeats the last, read from the picture's own rows.
    const int pitch = img.width * 4;
    const SDL_Rect picture{0, 0, img.width, img.height};
    SDL_UpdateTexture(tex, &picture, img.argb.data(), pitch);
    if (stored > img.width) {
        const SDL_Rect spare{img.width, 0, 1, img.height};
        SDL_UpdateTexture(tex, &spare, &img.argb[size_t(img.width - 1) * 4], pitch);
    }
    SDL_SetTextureBlendMode(tex, opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(tex, SDL_ScaleModeNearest);
    out = CachedTexture{tex, img.width, img.height, 0, opaque, true};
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
    // to frame gets a new one now and then, and the nearest it has meanwhile. Pictures made ahead
    // of the first frame hold no new size back.
    const bool lastMadeAhead = entry.lastMade == kBeforeFirstFrame;
    const bool mayMake =
        nearest == nullptr || entry.lastMade == frame_ || lastMadeAhead || frame_ - entry.lastMade >= kResizeFrames;
    if (!mayMake) return nearest;
    CachedTexture made;
    if (!makeSpriteTexture(texturePixels(rasterise(sprite, RasterSize{width, height})), made)) return nullptr;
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
        if (makeSpriteTexture(texturePixels(std::move(jobs[i].image)), made))
            keep(sprites_[wants[i].sprite->uid], made);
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

}  // namespace eng
