// The SDL canvas's shared texture (small pictures in one texture) and the batches drawn from it
// in one call.

#include "platform/render/sdl_canvas.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include "platform/render/frame_ahead.h"
#include "platform/render/raster.h"
#include "platform/render/sdl_canvas_parts.h"
#include "platform/storage/assets.h"

namespace eng {

using namespace canvas_parts;

bool SdlCanvas::haveAtlas() {
    if (atlas_.texture != nullptr) return true;
    if (!gpuCopies()) return false;
    atlas_ = Atlas{};
    atlas_.texture =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, kAtlasSide, kAtlasSide);
    if (atlas_.texture == nullptr) return false;
    // Only ever copied pixel for pixel.
    SDL_SetTextureScaleMode(atlas_.texture, SDL_ScaleModeNearest);
    return true;
}

void SdlCanvas::startAtlasOver() {
    flushBatch();
    for (auto& [uid, entry] : sprites_) std::erase_if(entry.sizes, [](const CachedTexture& t) { return t.atlased; });
    atlas_.cells = 0;
    atlas_.shelfX = atlas_.shelfY = atlas_.shelfH = 0;
    atlas_.startedOver = frame_;
}

bool SdlCanvas::atlasCell(const TexturePixels& img, CachedTexture& out) {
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
    for (int y = 1; y <= img.height; ++y) {
        uint32_t* row = &argb[size_t(y) * size_t(cellW)];
        std::memcpy(row + 1, &img.argb[size_t(y - 1) * size_t(img.width) * 4], size_t(img.width) * 4);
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

void SdlCanvas::batchCopy(const CachedTexture& t, const SDL_Rect& source, const SDL_FRect& rect, bool blended,
                          Color tint) {
    const SDL_Rect inAtlas{t.atlasX + source.x, t.atlasY + source.y, source.w, source.h};
    batchQuad(quadOf(inAtlas, kAtlasSide, kAtlasSide, rect, tint), blended);
}

void SdlCanvas::batchQuad(const std::array<SDL_Vertex, 4>& quad, bool blended) {
    if (!batch_.indices.empty() && batch_.blended != blended) flushBatch();
    batch_.blended = blended;
    const int first = int(batch_.vertices.size());
    batch_.vertices.insert(batch_.vertices.end(), quad.begin(), quad.end());
    for (int i : kQuadIndices) batch_.indices.push_back(first + i);
}

void SdlCanvas::flushBatch() {
    if (batch_.indices.empty()) return;
    SDL_SetTextureBlendMode(atlas_.texture, batch_.blended ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
    SDL_RenderGeometry(renderer_, atlas_.texture, batch_.vertices.data(), int(batch_.vertices.size()),
                       batch_.indices.data(), int(batch_.indices.size()));
    batch_.vertices.clear();
    batch_.indices.clear();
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

}  // namespace eng
