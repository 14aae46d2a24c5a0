/*
 * Sets up an SDL renderer, on a window or on a surface in memory, puts a canvas on it, and carries
 * its frames to the screen or to a PNG. Both factories end in finish(), which starts the font
 * library and the canvas; a failure on the way returns null and leaves the destructor to release
 * what was reached. A frame runs beginFrame(), drawing on the canvas, then present(), with
 * screenshot() before present() in a window. Window points map back to logical ones through the
 * same letterbox arithmetic.
 */
#include "platform/render/display.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <utility>

#include "platform/render/frame_ahead.h"
#include "platform/render/png.h"
#include "platform/render/renderer_pick.h"
#include "platform/render/sdl_canvas.h"

namespace eng {

namespace {

void setError(std::string* error, std::string text) {
    if (error != nullptr) *error = std::move(text);
}

}  // namespace

std::unique_ptr<Display> Display::createWindow(int w, int h, const std::string& title, std::string* error,
                                               const std::string& assetDir, FrameAhead* ahead) {
    // Owned from the start, so each early return below runs the destructor, which copes with
    // members still null.
    std::unique_ptr<Display> d(new Display());
    // A 2D renderer never tests depth: without a depth buffer the window takes less memory, and a
    // renderer that draws on the CPU (Mesa's llvmpipe) drops what an opaque picture covers and
    // takes its quicker paths for upright rectangles.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    d->window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                  SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (d->window_ == nullptr) {
        setError(error, std::string("cannot open a window: ") + SDL_GetError());
        return nullptr;
    }
    std::string note;
    const RendererChoice choice = rendererChoiceFromEnvironment(&note);
    if (!note.empty()) SDL_Log("%s", note.c_str());
    d->renderer_ = createWindowRenderer(d->window_, choice, true);
    if (d->renderer_ == nullptr) {
        setError(error, std::string("cannot make a renderer: ") + SDL_GetError());
        return nullptr;
    }
    SDL_RenderSetLogicalSize(d->renderer_, logicalScreen().width, logicalScreen().height);
    if (!d->finish(assetDir, error, ahead)) return nullptr;
    return d;
}

// A 1080 x 960 window gives min(2, 1) = 1: the height limits it, and the spare width becomes bars.
float Display::expectedScale(int w, int h) {
    // As the renderer letterboxes the logical screen: the whole width or the whole height.
    return std::min(float(w) / float(logicalScreen().width), float(h) / float(logicalScreen().height));
}

std::unique_ptr<Display> Display::createOffscreen(std::string* error, const std::string& assetDir) {
    std::unique_ptr<Display> d(new Display());
    d->surface_ =
        SDL_CreateRGBSurfaceWithFormat(0, logicalScreen().width, logicalScreen().height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (d->surface_ == nullptr) {
        setError(error, std::string("cannot make the offscreen surface: ") + SDL_GetError());
        return nullptr;
    }
    d->renderer_ = SDL_CreateSoftwareRenderer(d->surface_);
    if (d->renderer_ == nullptr) {
        setError(error, std::string("cannot make the software renderer: ") + SDL_GetError());
        return nullptr;
    }
    if (!d->finish(assetDir, error)) return nullptr;
    return d;
}

bool Display::finish(const std::string& assetDir, std::string* error, FrameAhead* ahead) {
    if (ahead != nullptr) {
        SDL_RendererInfo info{};
        // Told before the wait, so a thread still at work can skip the pictures that meshes
        // replace. If SDL cannot describe the renderer, the thread goes on making them.
        if (SDL_GetRendererInfo(renderer_, &info) == 0) ahead->meshesDrawn((info.flags & SDL_RENDERER_SOFTWARE) == 0);
        ahead->wait();  // before the font library is touched here
    }
    // TTF_Init counts its callers, so every display starts and stops it once.
    if (TTF_Init() != 0) {
        setError(error, std::string("cannot start the font library: ") + TTF_GetError());
        return false;
    }
    // Set as soon as the start succeeds, so the destructor's TTF_Quit matches this TTF_Init even
    // when the fonts then fail to load.
    ttfStarted_ = true;
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    canvas_ = std::make_unique<SdlCanvas>(renderer_, assetDir);
    // Before the canvas opens a font: it takes the fonts opened ahead.
    if (ahead != nullptr) canvas_->adopt(*ahead);
    if (!canvas_->loadFonts()) {
        setError(error, canvas_->error());
        return false;
    }
    return true;
}

Display::~Display() {
    canvas_.reset();  // its textures and fonts go before the renderer and the font library
    // The renderer draws into the surface or the window, so it is destroyed before either.
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    if (surface_ != nullptr) SDL_FreeSurface(surface_);
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    if (ttfStarted_) TTF_Quit();
}

Canvas& Display::canvas() { return *canvas_; }

void Display::beginFrame() {
    canvas_->beginFrame();
    canvas_->clear(Color{0, 0, 0, 255});
}

void Display::present() {
    canvas_->finishFrame();
    SDL_RenderPresent(renderer_);
    presentMark_.presented();
}

bool Display::screenshot(const std::string& pngPath, std::string* error) {
    canvas_->finishFrame();
    // Read the whole output, then cut the letterboxed picture out of it and bring it to 540 x 960.
    int outW = 0, outH = 0;
    SDL_GetRendererOutputSize(renderer_, &outW, &outH);
    SDL_Rect viewport{};
    SDL_RenderGetViewport(renderer_, &viewport);
    float sx = 1.0f, sy = 1.0f;
    SDL_RenderGetScale(renderer_, &sx, &sy);
    // SDL gives the viewport in logical units; multiplying by the scale brings it back to output
    // pixels, and adding 0.5 rounds. On a 2160 x 1920 output the scale is 2 and the viewport is
    // 540 wide from x = 270, so the picture is 1080 pixels wide from x = 540.
    SDL_Rect picture{int(float(viewport.x) * sx + 0.5f), int(float(viewport.y) * sy + 0.5f),
                     int(float(viewport.w) * sx + 0.5f), int(float(viewport.h) * sy + 0.5f)};
    const SDL_Rect output{0, 0, outW, outH};
    SDL_Surface* read = nullptr;
    SDL_Surface* logical = nullptr;
    bool ok = false;
    std::string why;
    // Clipped so that the stretch does not read outside the surface; with nothing left, read stays
    // null and the save fails below.
    if (outW > 0 && outH > 0 && SDL_IntersectRect(&picture, &output, &picture)) {
        read = SDL_CreateRGBSurfaceWithFormat(0, outW, outH, 32, SDL_PIXELFORMAT_ARGB8888);
    }
    if (read != nullptr &&
        SDL_RenderReadPixels(renderer_, &output, SDL_PIXELFORMAT_ARGB8888, read->pixels, read->pitch) == 0) {
        logical = SDL_CreateRGBSurfaceWithFormat(0, logicalScreen().width, logicalScreen().height, 32,
                                                 SDL_PIXELFORMAT_ARGB8888);
        if (logical != nullptr && SDL_SoftStretchLinear(read, &picture, logical, nullptr) == 0) {
            ok = savePng(logical, pngPath, &why);  // made opaque (RGB) there
        } else {
            why = SDL_GetError();
        }
    } else {
        why = SDL_GetError();
    }
    if (!ok) setError(error, "cannot save the screenshot " + pngPath + ": " + why);
    SDL_FreeSurface(logical);
    SDL_FreeSurface(read);
    return ok;
}

// Offscreen, the logical size stands in for the window's, so letterboxToLogical() returns points
// unchanged (scale 1, no bars).
void Display::windowSize(int* w, int* h) const {
    if (window_ != nullptr) {
        SDL_GetWindowSize(window_, w, h);
    } else {
        *w = logicalScreen().width;
        *h = logicalScreen().height;
    }
}

// Takes off the bar, then divides by the scale. In a 1080 x 960 window the scale is 1 and offsetX
// is (1080 - 540) / 2 = 270, so x = 540 maps to 270 and x = 100, on the left bar, to -170.
Vec2 Display::letterboxToLogical(float wx, float wy, int windowW, int windowH) {
    if (windowW <= 0 || windowH <= 0) return {wx, wy};
    const float scale = std::min(float(windowW) / logicalScreen().width, float(windowH) / logicalScreen().height);
    const float offsetX = (float(windowW) - logicalScreen().width * scale) * 0.5f;
    const float offsetY = (float(windowH) - logicalScreen().height * scale) * 0.5f;
    return {(wx - offsetX) / scale, (wy - offsetY) / scale};
}

Vec2 Display::windowToLogical(float wx, float wy) const {
    int w = 0, h = 0;
    windowSize(&w, &h);
    return letterboxToLogical(wx, wy, w, h);
}

Vec2 Display::normalizedToLogical(float nx, float ny) const {
    int w = 0, h = 0;
    windowSize(&w, &h);
    // The fraction is of the whole window, bars included, so it becomes window units first; (0.5,
    // 0.5) lands on (270, 480) whatever the window's shape.
    return letterboxToLogical(nx * float(w), ny * float(h), w, h);
}

}  // namespace eng
