// The least a windowed SDL program does before its first picture: open the window, the renderer
// and the game's two fonts the way the game does, present one cleared frame, close it all.
// bench/run.sh times it as a whole process against the game's own start to its first menu frame.
// With --picture the frame also shows one picture, a texture made and copied over the whole
// window: what drawing anything at all adds to a start on this renderer.

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/render/present_mark.h"
#include "platform/render/renderer_pick.h"

int main(int argc, char** argv) {
    const bool picture = argc > 1 && std::string(argv[1]) == "--picture";
    eng::PresentMark presentMark;  // the game's own mark of its first frame on screen
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "topkule_bare_window: no display: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* window = SDL_CreateWindow("Topkule", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 540, 960,
                                          SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    // The renderer the game's window gets (platform/renderer_pick.h): on a machine whose GL is a
    // software rasteriser, SDL's software renderer, after the GL one made to learn that.
    SDL_Renderer* renderer =
        window ? eng::createWindowRenderer(window, eng::rendererChoiceFromEnvironment(), true) : nullptr;
    int status = 1;
    if (renderer && TTF_Init() == 0) {
        SDL_RenderSetLogicalSize(renderer, 540, 960);
        const std::string fonts = TOPKULE_ASSET_DIR "/fonts/";
        TTF_Font* regular = TTF_OpenFont((fonts + "DejaVuSans.ttf").c_str(), 16);
        TTF_Font* bold = TTF_OpenFont((fonts + "DejaVuSans-Bold.ttf").c_str(), 16);
        if (regular && bold) {
            SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
            SDL_RenderClear(renderer);
            if (picture) {
                // The size of the game's shared texture, in the format of all of its textures.
                constexpr int kW = 500, kH = 500;
                std::vector<uint32_t> pixels(size_t(kW) * kH, 0xff2a3470u);
                SDL_Texture* t =
                    SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, kW, kH);
                if (t != nullptr) {
                    SDL_UpdateTexture(t, nullptr, pixels.data(), kW * 4);
                    SDL_RenderCopy(renderer, t, nullptr, nullptr);
                }
                SDL_RenderPresent(renderer);
                presentMark.presented();
                if (t != nullptr) SDL_DestroyTexture(t);
            } else {
                SDL_RenderPresent(renderer);
                presentMark.presented();
            }
            status = 0;
        } else {
            std::fprintf(stderr, "topkule_bare_window: no font: %s\n", TTF_GetError());
        }
        if (bold) TTF_CloseFont(bold);
        if (regular) TTF_CloseFont(regular);
        TTF_Quit();
    } else {
        std::fprintf(stderr, "topkule_bare_window: %s\n", SDL_GetError());
    }
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    SDL_Quit();
    return status;
}
