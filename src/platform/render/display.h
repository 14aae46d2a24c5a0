#pragma once
// Where frames go: a resizable window letterboxed to the 540 x 960 logical screen, or an
// offscreen 540 x 960 surface drawn by SDL's software renderer (headless runs, benchmarks).

#include <memory>
#include <string>

#include "platform/core/types.h"
#include "platform/render/canvas.h"
#include "platform/render/present_mark.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Surface;

namespace eng {

class SdlCanvas;
class FrameAhead;

class Display {
public:
    /// SDL video must already be initialised by the caller. Resizable, vsync on, letterboxed; the
    /// renderer as platform/renderer_pick.h chooses it.
    /// assetDir as for SdlCanvas (empty: the project's assets). Null and *error on failure,
    /// including a missing font.
    /// ahead: the first frame's pictures and texts, made meanwhile (taken by the window's canvas).
    static std::unique_ptr<Display> createWindow(int w, int h, const std::string& title, std::string* error,
                                                 const std::string& assetDir = {}, FrameAhead* ahead = nullptr);
    /// The output pixels per logical pixel a window of w x h pixels is expected to get.
    static float expectedScale(int w, int h);
    /// Needs no video driver and no display; SDL need not be initialised at all.
    static std::unique_ptr<Display> createOffscreen(std::string* error, const std::string& assetDir = {});

    ~Display();
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    Canvas& canvas();
    SdlCanvas& sdlCanvas() { return *canvas_; }

    /// Starts the canvas frame, to be cleared to black unless the frame clears it otherwise.
    void beginFrame();
    void present();
    /// PNG (no alpha) of what the current frame drew, at 540 x 960.
    /// @warning In window mode call it before present(): after it the back buffer is undefined.
    bool screenshot(const std::string& pngPath, std::string* error = nullptr);

    /// Window pixels (as SDL events give them) to logical pixels, honouring the letterbox bars;
    /// a point on a bar maps outside 0..540 x 0..960.
    Vec2 windowToLogical(float wx, float wy) const;
    /// A normalised point (0..1 of the window, as touch events give them) to logical pixels.
    Vec2 normalizedToLogical(float nx, float ny) const;
    /// The letterbox mapping itself, for a window of windowW x windowH pixels.
    static Vec2 letterboxToLogical(float wx, float wy, int windowW, int windowH);

    bool isWindow() const { return window_ != nullptr; }
    SDL_Window* window() const { return window_; }
    SDL_Renderer* renderer() const { return renderer_; }

private:
    Display() = default;
    bool finish(const std::string& assetDir, std::string* error, FrameAhead* ahead = nullptr);
    void windowSize(int* w, int* h) const;

    SDL_Window* window_ = nullptr;
    SDL_Surface* surface_ = nullptr;  // offscreen target
    SDL_Renderer* renderer_ = nullptr;
    std::unique_ptr<SdlCanvas> canvas_;
    PresentMark presentMark_;
    bool ttfStarted_ = false;
};

}  // namespace eng
