#include "platform/render/renderer_pick.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>

namespace eng {

RendererChoice rendererChoiceFromEnvironment(std::string* note) {
    const char* v = std::getenv("TOPKULE_RENDERER");
    const std::string value = v ? v : "";
    if (value == "software") return RendererChoice::Software;
    if (value == "gpu") return RendererChoice::Gpu;
    if (!value.empty() && value != "auto" && note)
        *note = "TOPKULE_RENDERER=" + value + " is not software, gpu or auto: the renderer is picked as usual";
    return RendererChoice::Auto;
}

bool isSoftwareGl(std::string_view glRenderer) {
    std::string name(glRenderer);
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    static constexpr std::array<std::string_view, 5> kOnTheCpu = {"llvmpipe", "softpipe", "swrast", "swiftshader",
                                                                  "software rasterizer"};
    return std::any_of(kOnTheCpu.begin(), kOnTheCpu.end(),
                       [&](std::string_view s) { return name.find(s) != std::string::npos; });
}

std::string glRendererName(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    if (renderer == nullptr || SDL_GetRendererInfo(renderer, &info) != 0 || info.name == nullptr) return {};
    const std::string_view name = info.name;
    if (name.rfind("opengl", 0) != 0) return {};  // opengl, opengles2, opengles
    // The renderer's context is the current one once it is made.
    using GetString = const unsigned char* (*)(unsigned int);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    constexpr unsigned int kGlRenderer = 0x1F01;  // GL_RENDERER
    const unsigned char* text = getString && SDL_GL_GetCurrentContext() ? getString(kGlRenderer) : nullptr;
    return text ? reinterpret_cast<const char*>(text) : "";
}

namespace {

SDL_Renderer* softwareRenderer(SDL_Window* window) {
    // The window's pixels go to the display as they are (X11's shared memory), not through a
    // texture of yet another GL renderer, which SDL would otherwise make for a window's surface.
    if (SDL_GetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION) == nullptr)
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    return SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
}

}  // namespace

SDL_Renderer* createWindowRenderer(SDL_Window* window, RendererChoice choice, bool vsync) {
    if (choice == RendererChoice::Software) return softwareRenderer(window);
    SDL_Renderer* r = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | (vsync ? SDL_RENDERER_PRESENTVSYNC : 0));
    // No GPU renderer at all (a bare X server): the software one still works.
    if (r == nullptr) return softwareRenderer(window);
    if (choice == RendererChoice::Auto && SDL_GetHint(SDL_HINT_RENDER_DRIVER) == nullptr &&
        isSoftwareGl(glRendererName(r))) {
        SDL_DestroyRenderer(r);
        r = softwareRenderer(window);
    }
    return r;
}

}  // namespace eng
