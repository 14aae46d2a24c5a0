#pragma once
// Which of SDL's renderers a window gets. Where the only OpenGL is a software rasteriser (Mesa's
// llvmpipe or swrast: virtual machines, remote desktops, machines without a GPU) SDL's own software
// renderer draws the game for a fraction of the CPU: llvmpipe samples every textured pixel on its
// general path. So a GL renderer is made as SDL picks it, and traded for the software renderer
// when its GL turns out to be one of those, by the name GL gives its renderer.
//
// TOPKULE_RENDERER=software or =gpu forces either (auto, or unset, picks as above); SDL's own
// SDL_RENDER_DRIVER, when set, is obeyed as it is.

#include <string>
#include <string_view>

struct SDL_Renderer;
struct SDL_Window;

namespace eng {

enum class RendererChoice { Auto, Software, Gpu };

/// TOPKULE_RENDERER; an unknown value is auto, with *note saying so.
RendererChoice rendererChoiceFromEnvironment(std::string* note = nullptr);

/// A GL renderer's name (GL_RENDERER) that is a rasteriser on the CPU.
bool isSoftwareGl(std::string_view glRenderer);

/// The GL_RENDERER string of the renderer's GL context; empty when it draws without GL.
std::string glRendererName(SDL_Renderer* renderer);

/// The renderer for a window, chosen as above; vsync asks a GPU renderer to wait for the display
/// (the software renderer never does). Null, with SDL's error, when none can be made.
/// @warning A GL renderer made and given up recreates the window as an OpenGL window first.
SDL_Renderer* createWindowRenderer(SDL_Window* window, RendererChoice choice, bool vsync);

}  // namespace eng
