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
    : scale_(scale > 0.0f ? scale : 1.0f), assetDir_(std::move(assetDir)) {
    if (assetDir_.empty()) assetDir_ = defaultAssetDir();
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
    // A GL renderer draws these as meshes, SDL's software renderer as pictures: they are made last,
    // unless the window's renderer is known by then to draw meshes.
    std::vector<RasterJob>& list = drawnAsMesh(sprite, dest, angleDeg, tint) ? meshJobs_ : jobs_;
    const RasterSize size =
        pictureSize({std::fabs(dest.w) * scale_, std::fabs(dest.h) * scale_}, kMaxRasterSide, false);
    const bool have = std::any_of(list.begin(), list.end(), [&](const RasterJob& j) {
        return j.sprite->uid == sprite.uid && j.size.width == size.width && j.size.height == size.height;
    });
    if (!have) list.push_back({&sprite, size, {}});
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
    beginMaking();
    thread_ = std::thread([this] { make(); });
}

void FrameAhead::beginMaking() {
    started_ = true;
    // SDL keeps one record of a pixel format for all the surfaces in it, made by the first that
    // needs it; the texts' is made here, before the thread, rather than by whichever thread
    // comes first (SDL's lock around it is one the thread checker cannot see).
    textFormat_ = SDL_AllocFormat(SDL_PIXELFORMAT_ARGB8888);
    pixels_.resize(jobs_.size());
    meshPixels_.resize(meshJobs_.size());
}

void FrameAhead::make() {
    // On this thread alone: it is done well before the window is open (measured), and the raster
    // pool's threads need not start while the window opens.
    while (makeNext()) {
    }
}

bool FrameAhead::makeNext() {
    // Without the font library the texts are left to the canvas, which says what is wrong.
    if (next_ == 0 && !ttfStarted_) made_.lines.clear();
    // The pictures, then the texts, then what a GL renderer draws as meshes.
    const size_t k = next_++;
    if (k < jobs_.size()) {
        const RasterJob& j = jobs_[k];
        pixels_[k] = texturePixels(rasterise(*j.sprite, j.size, 1));
        return true;
    }
    if (k < jobs_.size() + made_.lines.size()) {
        Line& l = made_.lines[k - jobs_.size()];
        TTF_Font*& font = made_.fonts[{l.pixels, l.bold}];
        if (font == nullptr) font = openFont(assetDir_, l.pixels, l.bold, nullptr);
        if (font == nullptr) {
            made_.fonts.erase({l.pixels, l.bold});
            return true;
        }
        l.surface.reset(TTF_RenderUTF8_Blended(font, l.text.c_str(), SDL_Color{l.color.r, l.color.g, l.color.b, 255}));
        if (!l.surface || l.shadowAlpha == 0) return true;
        l.shadow.reset(SDL_DuplicateSurface(l.surface.get()));
        if (l.shadow && !makeShadow(l.shadow.get(), l.shadowAlpha)) l.shadow.reset();
        return true;
    }
    const size_t m = k - jobs_.size() - made_.lines.size();
    if (m >= meshJobs_.size()) return false;
    const RasterJob& j = meshJobs_[m];
    if (meshesDrawn_.load(std::memory_order_relaxed) != 1)
        meshPixels_[m] = texturePixels(rasterise(*j.sprite, j.size, 1));
    return true;
}

bool FrameAhead::makeSome(double budgetMs) {
    if (!started_) beginMaking();
    const uint64_t t0 = SDL_GetPerformanceCounter();
    const double perMs = double(SDL_GetPerformanceFrequency()) / 1000.0;
    while (double(SDL_GetPerformanceCounter() - t0) < budgetMs * perMs)
        if (!makeNext()) return true;
    return false;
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
    for (size_t i = 0; i < jobs_.size(); ++i)
        if (pixels_[i].width > 0) made.pictures.push_back({jobs_[i].sprite->uid, std::move(pixels_[i]), false});
    for (size_t i = 0; i < meshJobs_.size(); ++i)
        if (meshPixels_[i].width > 0)
            made.pictures.push_back({meshJobs_[i].sprite->uid, std::move(meshPixels_[i]), true});
    jobs_.clear();
    meshJobs_.clear();
    pixels_.clear();
    meshPixels_.clear();
    return made;
}

}  // namespace eng
