#pragma once
// The scene-like frame: what a frame of a scene like the game's costs on a renderer at its best,
// drawn with SDL alone. Over one clear at 540 x 960: 30 boxes the size of the column's blocks,
// 10 discs the sizes of the game's round things (the three control buttons, translucent as they
// are, the pause button, the ball and five coins), and 4 lines of text at the sizes of the game's
// numbers; every picture made into a texture once, with soft edges, and copied at its own size;
// then presented. The drawn game is held to a small multiple of it.

#include <SDL.h>
#include <SDL_ttf.h>

#include <cmath>
#include <string>
#include <vector>

namespace benchsupport {

class SceneLikeFrame {
public:
    static constexpr int kBoxes = 30, kDiscs = 10, kTexts = 4;
    static constexpr int kBoxW = 84, kBoxH = 19;
    /// Sides of the discs, and their alpha inside the edge.
    static constexpr int kDiscSides[kDiscs] = {150, 136, 136, 68, 40, 36, 36, 36, 36, 36};
    static constexpr int kDiscAlpha[kDiscs] = {190, 150, 150, 255, 255, 255, 255, 255, 255, 255};
    static constexpr int kTextSizes[kTexts] = {44, 34, 30, 30};

    /// The renderer draws at 540 x 960 (its output, or its logical size). Fonts from assetDir.
    SceneLikeFrame(SDL_Renderer* renderer, const std::string& assetDir) : renderer_(renderer) {
        // A shaded block with rounded corners.
        box_ = picture(kBoxW, kBoxH, [](int x, int y) {
            const float r = 5.0f;
            const float dx = std::fmax(0.0f, std::fabs(float(x) + 0.5f - kBoxW * 0.5f) - (kBoxW * 0.5f - r));
            const float dy = std::fmax(0.0f, std::fabs(float(y) + 0.5f - kBoxH * 0.5f) - (kBoxH * 0.5f - r));
            const float a = std::fmin(1.0f, std::fmax(0.0f, r + 0.5f - std::sqrt(dx * dx + dy * dy)));
            return (uint32_t(a * 255.0f + 0.5f) << 24) | (uint32_t(150 + y * 4) << 16) | 0x6090u;
        });
        for (int i = 0; i < kDiscs; ++i) {
            const int side = kDiscSides[i], alpha = kDiscAlpha[i];
            discs_.push_back(picture(side, side, [side, alpha](int x, int y) {
                const float r = float(side) * 0.5f, dx = float(x) + 0.5f - r, dy = float(y) + 0.5f - r;
                const float a = std::fmin(1.0f, std::fmax(0.0f, r - std::sqrt(dx * dx + dy * dy))) * float(alpha);
                return (uint32_t(a + 0.5f) << 24) | 0x00ffc93cu;
            }));
        }
        const char* lines[kTexts] = {"164M", "x3", "2$", "+13"};
        for (int i = 0; i < kTexts; ++i) {
            TTF_Font* font = TTF_OpenFont((assetDir + "/fonts/DejaVuSans-Bold.ttf").c_str(), kTextSizes[i]);
            if (font == nullptr) continue;
            if (SDL_Surface* s = TTF_RenderUTF8_Blended(font, lines[i], SDL_Color{255, 255, 255, 255})) {
                texts_.push_back({SDL_CreateTextureFromSurface(renderer_, s), s->w, s->h});
                SDL_FreeSurface(s);
            }
            TTF_CloseFont(font);
        }
    }
    ~SceneLikeFrame() {
        for (auto& t : texts_) SDL_DestroyTexture(t.texture);
        for (SDL_Texture* d : discs_) SDL_DestroyTexture(d);
        SDL_DestroyTexture(box_);
    }
    SceneLikeFrame(const SceneLikeFrame&) = delete;
    SceneLikeFrame& operator=(const SceneLikeFrame&) = delete;

    bool ready() const {
        for (SDL_Texture* d : discs_)
            if (d == nullptr) return false;
        return box_ && int(discs_.size()) == kDiscs && int(texts_.size()) == kTexts;
    }

    /// One frame, presented. The pictures move a little from frame to frame, as a scrolling view's do.
    void draw() {
        ++frame_;
        SDL_SetRenderDrawColor(renderer_, 10, 16, 48, 255);
        SDL_RenderClear(renderer_);
        for (int i = 0; i < kBoxes; ++i) {
            const SDL_Rect r{40 + (i * 137) % 400, (i * 31 + frame_) % 940, kBoxW, kBoxH};
            SDL_RenderCopy(renderer_, box_, nullptr, &r);
        }
        for (int i = 0; i < kDiscs; ++i) {
            const int side = kDiscSides[i];
            const SDL_Rect r{(i * 211) % (540 - side), (i * 97 + frame_) % (960 - side), side, side};
            SDL_RenderCopy(renderer_, discs_[size_t(i)], nullptr, &r);
        }
        for (size_t i = 0; i < texts_.size(); ++i) {
            const SDL_Rect r{20 + int(i) * 130, 20, texts_[i].w, texts_[i].h};
            SDL_RenderCopy(renderer_, texts_[i].texture, nullptr, &r);
        }
        SDL_RenderPresent(renderer_);
    }

private:
    template <class Pixel>
    SDL_Texture* picture(int w, int h, Pixel pixel) {
        std::vector<uint32_t> argb(size_t(w) * size_t(h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) argb[size_t(y) * size_t(w) + size_t(x)] = pixel(x, y);
        SDL_Texture* t = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
        if (t != nullptr) {
            SDL_UpdateTexture(t, nullptr, argb.data(), w * 4);
            SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        }
        return t;
    }

    struct TextTexture {
        SDL_Texture* texture;
        int w, h;
    };
    SDL_Renderer* renderer_;
    SDL_Texture* box_ = nullptr;
    std::vector<SDL_Texture*> discs_;
    std::vector<TextTexture> texts_;
    int frame_ = 0;
};

}  // namespace benchsupport
