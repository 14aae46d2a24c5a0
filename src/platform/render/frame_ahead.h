#pragma once
// The first frame's pictures and texts, made while the window opens. Opening a window, its GL
// context and the renderer keeps the main thread waiting on the display for most of the start;
// the first frame would then make every picture and text it shows. Instead the scene is drawn
// once to this canvas, which only notes what the frame will need at the output scale the window
// is expected to get; start() makes it all on a thread of its own, and the window's canvas takes
// what was made once it exists (SdlCanvas::adopt). What the canvas then asks for at another size
// or scale (a window the display gave another size) it makes itself, as it would have.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/render/canvas.h"
#include "platform/render/raster.h"

struct SDL_Surface;
struct SDL_PixelFormat;
typedef struct _TTF_Font TTF_Font;

namespace eng {

class FrameAhead : public Canvas {
public:
    struct SurfaceFree {
        void operator()(SDL_Surface* s) const;
    };
    using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceFree>;

    /// A picture made at its pixel size, in its texture's format. A meshed one is what a GL renderer draws as a mesh
    /// instead (the sky): made for a window that got SDL's software renderer.
    struct Picture {
        uint64_t uid = 0;
        TexturePixels pixels;
        bool meshed = false;
    };
    /// A line of text rendered at its font's pixel size, and its shadow when one is drawn.
    struct Line {
        std::string text;
        int pixels = 0;
        Color color;
        bool bold = false;
        uint8_t shadowAlpha = 0;
        SurfacePtr surface, shadow;
    };
    /// What start() made: the caller's from take() on, fonts included.
    struct Made {
        float scale = 1.0f;
        std::vector<Picture> pictures;
        std::vector<Line> lines;
        std::map<std::pair<int, bool>, TTF_Font*> fonts;  // (pixel size, bold)
    };

    /// scale: the output pixels per logical pixel the window is expected to have. assetDir as for
    /// SdlCanvas (empty: the program's own). Starts the font library (it counts its callers).
    FrameAhead(float scale, std::string assetDir = {});
    /// Waits for the thread; closes and frees whatever was not taken.
    ~FrameAhead() override;
    FrameAhead(const FrameAhead&) = delete;
    FrameAhead& operator=(const FrameAhead&) = delete;

    // What a frame draws, noted: the pictures at the size the window's canvas would make them,
    // the texts at their font's pixel size. Nothing is drawn.
    void clear(Color) override {}
    void fillRect(const RectF&, Color) override {}
    void drawSprite(const Sprite& sprite, const RectF& dest, float angleDeg, Color tint) override;
    void drawSpritePart(const Sprite& sprite, const RectF& dest, const RectF& shown, float angleDeg,
                        Color tint) override;
    void drawText(std::string_view utf8, const RectF& box, int sizePx, Color color, TextAlign align,
                  bool bold) override;
    void drawTextWithShadow(std::string_view utf8, const RectF& box, int sizePx, Color color, uint8_t shadowAlpha,
                            TextAlign align, bool bold) override;
    void prepare(const std::vector<SpriteDraw>& draws) override;
    float outputScale() const override { return scale_; }

    /// Makes everything noted so far on a thread of its own; once only, and nothing is noted after.
    void start();
    /// Where there are no threads (the browser): makes what was noted on the calling thread, a
    /// piece at a time, for about budgetMs; true once all is made. Nothing is noted after the
    /// first call; take() then hands over what was made.
    bool makeSome(double budgetMs);
    /// Whether the window's renderer draws meshes (a GL renderer does, SDL's software renderer
    /// does not): once told it does, the pictures a mesh replaces, made last, are no longer made.
    /// Any thread.
    void meshesDrawn(bool drawn) { meshesDrawn_.store(drawn ? 1 : 0, std::memory_order_relaxed); }
    /// Waits until it is made. The font library is not to be touched meanwhile (by TTF_Init
    /// either): it is not made to be used from two threads at once.
    void wait();
    /// Waits until it is made and hands it over (nothing when start() was not called, or again).
    Made take();

    /// Noted so far (until taken).
    size_t pictureCount() const { return jobs_.size(); }
    size_t lineCount() const { return made_.lines.size(); }

private:
    void note(const Sprite& sprite, const RectF& dest, float angleDeg, Color tint);
    void noteLine(std::string_view utf8, int sizePx, Color color, bool bold, uint8_t shadowAlpha);
    void make();
    /// Makes the next piece (a picture or a line) in make()'s order; false when none is left.
    bool makeNext();
    /// Before the first piece is made: the texts' pixel format, room for the pictures.
    void beginMaking();

    float scale_;
    std::string assetDir_;
    std::vector<RasterJob> jobs_;
    std::vector<RasterJob> meshJobs_;                 // the pictures a GL renderer draws as meshes
    std::vector<TexturePixels> pixels_, meshPixels_;  // what jobs_ and meshJobs_ made
    std::atomic<int> meshesDrawn_{-1};                // -1 not known yet, else 0 or 1
    Made made_;
    bool started_ = false;
    size_t next_ = 0;  // the pieces made so far, in make()'s order
    bool ttfStarted_ = false;
    SDL_PixelFormat* textFormat_ = nullptr;
    std::thread thread_;
};

}  // namespace eng
