#include "platform/render/frame_ahead.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>

#include "platform/render/sdl_canvas.h"
#include "platform/storage/assets.h"

namespace eng {

void FrameAhead::SurfaceFree::operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }

FrameAhead::FrameAhead(float scale, std::string assetDir)
    : scale_(scale > 0.0f ? scale : 1.0f), assetDir_(assetDir.empty() ? defaultAssetDir() : std::move(assetDir)) {
    made_.scale = scale_;
    ttfStarted_ = TTF_Init() == 0;
}

FrameAhead::~FrameAhead() {
    wait();
    if (textFormat_ != nullptr) SDL_FreeFormat(textFormat_);
    made_.lines.clear();
    for (auto& [key, f] : made_.fonts) TTF_CloseFont(f);
    if (ttfStarted_) TTF_Quit();
}

void FrameAhead::note(const Sprite& sprite, const RectF& dest, float angleDeg, Color tint) {
    if (tint.a == 0 || dest.w == 0.0f || dest.h == 0.0f || started_) return;
    // A window's renderer draws these as meshes: no picture to make.
    if (drawnAsMesh(sprite, dest, angleDeg, tint)) return;
    const RasterSize size =
        pictureSize({std::fabs(dest.w) * scale_, std::fabs(dest.h) * scale_}, kMaxRasterSide, false);
    const bool have = std::any_of(jobs_.begin(), jobs_.end(), [&](const RasterJob& j) {
        return j.sprite->uid == sprite.uid && j.size.width == size.width && j.size.height == size.height;
    });
    if (!have) jobs_.push_back({&sprite, size, {}});
}

void FrameAhead::drawSprite(const Sprite& sprite, const RectF& dest, float angleDeg, Color tint) {
    note(sprite, dest, angleDeg, tint);
}

void FrameAhead::drawSpritePart(const Sprite& sprite, const RectF& dest, const RectF&, float angleDeg, Color tint) {
    note(sprite, dest, angleDeg, tint);
}

void FrameAhead::prepare(const std::vector<SpriteDraw>& draws) {
    for (const SpriteDraw& d : draws)
        if (d.sprite != nullptr) note(*d.sprite, d.dest, 0.0f, Color{255, 255, 255, 255});
}

void FrameAhead::noteLine(std::string_view utf8, int sizePx, Color color, bool bold, uint8_t shadowAlpha) {
    if (utf8.empty() || sizePx <= 0 || (color.a == 0 && shadowAlpha == 0) || started_) return;
    const int pixels = textPixels(sizePx, scale_);
    // One rendering gives the text and its shadow; a line noted twice (with and without its
    // shadow) is made once, with it.
    for (Line& l : made_.lines)
        if (l.text == utf8 && l.pixels == pixels && l.bold == bold && l.color.r == color.r && l.color.g == color.g &&
            l.color.b == color.b) {
            if (shadowAlpha > 0) l.shadowAlpha = shadowAlpha;
            return;
        }
    Line line;
    line.text = std::string(utf8);
    line.pixels = pixels;
    line.color = color;
    line.bold = bold;
    line.shadowAlpha = shadowAlpha;
    made_.lines.push_back(std::move(line));
}

void FrameAhead::drawText(std::string_view utf8, const RectF&, int sizePx, Color color, TextAlign, bool bold) {
    noteLine(utf8, sizePx, color, bold, 0);
}

void FrameAhead::drawTextWithShadow(std::string_view utf8, const RectF&, int sizePx, Color color, uint8_t shadowAlpha,
                                    TextAlign, bool bold) {
    noteLine(utf8, sizePx, color, bold, shadowAlpha);
}

void FrameAhead::start() {
    if (started_) return;
    started_ = true;
    // SDL keeps one record of a pixel format for all the surfaces in it, made by the first that
    // needs it; the texts' is made here, before the thread, rather than by whichever thread
    // comes first (SDL's lock around it is one the thread checker cannot see).
    textFormat_ = SDL_AllocFormat(SDL_PIXELFORMAT_ARGB8888);
    thread_ = std::thread([this] { make(); });
}

void FrameAhead::make() {
    // Without the font library the texts are left to the canvas, which says what is wrong.
    if (!ttfStarted_) made_.lines.clear();
    // On this thread alone: it is done well before the window is open (measured), and the raster
    // pool's threads need not start while the window opens.
    for (RasterJob& j : jobs_) j.image = rasterise(*j.sprite, j.size, 1);
    for (Line& l : made_.lines) {
        TTF_Font*& font = made_.fonts[{l.pixels, l.bold}];
        if (font == nullptr) font = openFont(assetDir_, l.pixels, l.bold, nullptr);
        if (font == nullptr) {
            made_.fonts.erase({l.pixels, l.bold});
            continue;
        }
        l.surface.reset(TTF_RenderUTF8_Blended(font, l.text.c_str(), SDL_Color{l.color.r, l.color.g, l.color.b, 255}));
        if (!l.surface || l.shadowAlpha == 0) continue;
        l.shadow.reset(SDL_DuplicateSurface(l.surface.get()));
        if (l.shadow && !makeShadow(l.shadow.get(), l.shadowAlpha)) l.shadow.reset();
    }
}

void FrameAhead::wait() {
    if (thread_.joinable()) thread_.join();
}

FrameAhead::Made FrameAhead::take() {
    if (!started_) return Made{scale_, {}, {}, {}};  // noted, but nothing made
    wait();
    Made made = std::move(made_);
    made_ = Made{scale_, {}, {}, {}};
    made.pictures.reserve(jobs_.size());
    for (RasterJob& j : jobs_) made.pictures.push_back({j.sprite->uid, std::move(j.image)});
    jobs_.clear();
    return made;
}

}  // namespace eng
