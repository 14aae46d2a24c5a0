#pragma once
// The canvas over an SDL renderer of the logical screen's size (core/types.h). Its files:
// sdl_canvas.cpp (frames, fills, pictures), sdl_canvas_cache.cpp (the texture cache),
// sdl_canvas_batch.cpp (the shared texture and its batches), sdl_canvas_text.cpp (text).
// A sprite is rasterised at the pixel size it is drawn at on this output (logical size x the
// renderer's scale), into a texture kept per (sprite uid, pixel size), so a large window is sharp
// and a picture drawn at its own size is copied pixel for pixel, without filtering; opaque
// pictures are copied without blending.
// Rendered texts are kept per (text, size, colour, bold). Both caches drop what has not been drawn
// for a while, counted in frames (beginFrame), and everything when the output's scale changes.
// A dest with a negative width or height mirrors.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "platform/render/canvas.h"
#include "platform/render/raster.h"

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Surface;
struct SDL_Rect;
struct SDL_FRect;
struct SDL_Vertex;
typedef struct _TTF_Font TTF_Font;

namespace eng {

class FrameAhead;

// What drawing a picture or a text decides before any renderer is involved; FrameAhead decides
// the same for the pictures and texts it makes ahead.

/// The font's pixel size for text of sizePx logical pixels at the output scale.
int textPixels(int sizePx, float scale);
/// The program's font (regular or bold, storage/assets.h) at pixelSize, lightly hinted; null and *error when
/// it cannot be opened.
TTF_Font* openFont(const std::string& assetDir, int pixelSize, bool bold, std::string* error);
/// Turns a rendered line (ARGB8888) into its shadow in place: black, its coverage times alpha.
/// False for a surface of another format.
bool makeShadow(SDL_Surface* line, uint8_t alpha);
/// The pixel size of a picture covering outputPixels: that size (twice it drawn plainly), within
/// maxSide on the longer side.
RasterSize pictureSize(Vec2 outputPixels, int maxSide, bool plain);
/// A picture a GPU renderer draws as a mesh of vertex colours (smooth, opaque, upright, untinted).
bool drawnAsMesh(const Sprite& sprite, const RectF& dest, float angleDeg, Color tint);

class SdlCanvas : public Canvas {
public:
    /// A text texture not drawn for this many frames is released.
    static constexpr uint64_t kTextIdleFrames = 300;
    /// A sprite texture not drawn for this many frames is released (drawn again, it is rasterised
    /// again); this keeps sprites of scenes long gone from holding textures.
    static constexpr uint64_t kSpriteIdleFrames = 1800;
    /// Sizes kept per sprite; a sprite whose drawn size keeps changing (a pulse) gets a picture of
    /// a new size at most once in kResizeFrames frames, and the nearest size it has in between.
    static constexpr size_t kSizesPerSprite = 4;
    static constexpr uint64_t kResizeFrames = 15;
    /// frame_ before the first frame begins: what is made then is made ahead of it.
    static constexpr uint64_t kBeforeFirstFrame = 0;

    /// assetDir holds the program's fonts (storage/assets.h); empty means the
    /// program's own (defaultAssetDir()). TTF must be initialised. The renderer must outlive the canvas.
    explicit SdlCanvas(SDL_Renderer* renderer, std::string assetDir = {});
    ~SdlCanvas() override;
    SdlCanvas(const SdlCanvas&) = delete;
    SdlCanvas& operator=(const SdlCanvas&) = delete;

    /// Takes the pictures, texts and fonts made ahead (waiting until they are), for the output
    /// scale they were made at: call before the first frame, after the renderer's logical size is
    /// set. Made for another scale, only the fonts are kept.
    void adopt(FrameAhead& ahead);
    /// Opens both fonts once to check they are there; false (and error()) when one is missing.
    bool loadFonts();
    const std::string& error() const { return error_; }

    /// Call once per drawn frame, before drawing: counts frames and drops idle cache entries.
    void beginFrame();

    /// The clear is done when the first thing is drawn, and on the software renderer not at all
    /// when that is an opaque picture or rectangle covering the whole output.
    void clear(Color c) override;
    /// Done before reading or presenting the frame: a clear nothing was drawn over.
    void finishFrame();
    void fillRect(const RectF& r, Color c) override;
    void drawSprite(const Sprite& sprite, const RectF& dest, float angleDeg, Color tint) override;
    /// Leaves out what lies outside `shown` where that is a cut of the copy (a picture copied at
    /// its own size, unturned and unmirrored) or of a mesh; other pictures are drawn whole.
    void drawSpritePart(const Sprite& sprite, const RectF& dest, const RectF& shown, float angleDeg,
                        Color tint) override;
    void drawText(std::string_view utf8, const RectF& box, int sizePx, Color color, TextAlign align,
                  bool bold) override;
    void drawTextWithShadow(std::string_view utf8, const RectF& box, int sizePx, Color color, uint8_t shadowAlpha,
                            TextAlign align, bool bold) override;

    /// Rasterises every picture of draws that has no texture yet for its size, all at once.
    void prepare(const std::vector<SpriteDraw>& draws) override;

    /// Output pixels per logical pixel: text is rendered at the window's real resolution.
    float outputScale() const override;

    /// Width and height in logical pixels that drawText would give this line.
    Vec2 measureText(std::string_view utf8, int sizePx, bool bold);

    /// Releases every cached texture (sprites and texts).
    void dropCaches();

    /// The plain way of drawing, which the quick ways are checked against (tests): every picture
    /// made at twice the size it is drawn at, drawn filtered and blended, the screen cleared
    /// every frame, nothing drawn as a mesh. Drops the caches.
    void drawPlainly(bool plain);
    /// On a GPU renderer, copies pictures and texts with the renderer's own copies rather than
    /// as vertices, with small pictures in one shared texture and runs of them as one draw: the
    /// way tests compare those with. Drops the caches.
    void copyAsRendererCopies(bool own);

    // For tests and the state dump.
    uint64_t rasteriseCount() const { return rasteriseCount_; }
    uint64_t textRenderCount() const { return textRenderCount_; }
    size_t spriteTextureCount() const;
    size_t textTextureCount() const { return texts_.size(); }
    /// Clears done so far (one a frame at most, none under an opaque background).
    uint64_t clearCount() const { return clearCount_; }

private:
    struct CachedTexture {
        SDL_Texture* texture = nullptr;
        int width = 0;
        int height = 0;
        uint64_t lastFrame = 0;
        bool opaque = false;
        bool nearest = false;  // the scale mode it is set to
        bool atlased = false;  // a cell of the atlas at (atlasX, atlasY) rather than a texture of its own
        int atlasX = 0, atlasY = 0;
    };
    /// Small pictures share one texture on a GPU renderer, so that a run of them copied at their
    /// own size is one draw: a frame has dozens of stars and coins. Cells are laid in shelves; the
    /// page starts over once no cell is left in use, or when it is full.
    struct Atlas {
        SDL_Texture* texture = nullptr;
        int shelfX = 0, shelfY = 0, shelfH = 0;
        int cells = 0;             // in use
        uint64_t startedOver = 0;  // the frame it last started over in, full
    };
    /// Not a power of two, as the game's other textures mostly are not: Mesa's llvmpipe compiles
    /// its drawing code for each kind of texture (two compilations fewer at start-up, measured).
    /// Plain colours (meshes, filled rectangles) are drawn as plain colours in every frame, the
    /// first too: cheaper for every pixel on a renderer that draws on the CPU.
    static constexpr int kAtlasSide = 500, kAtlasMaxCell = 64;
    /// Copies queued to be drawn as one: all from the atlas, blended or all not.
    struct Batch {
        bool blended = false;
        std::vector<SDL_Vertex> vertices;
        std::vector<int> indices;
    };
    /// The textures of one sprite, one per pixel size it is drawn at.
    struct SpriteTextures {
        std::vector<CachedTexture> sizes;
        uint64_t lastMade = 0;
    };
    /// A smooth sprite as a grid of vertex colours, from its top left corner, in logical pixels:
    /// kMeshColumns columns, and as few rows as keep every colour within a step of the picture's
    /// (a plain vertical gradient needs one), for a renderer pays for every triangle.
    struct Mesh {
        float width = 0.0f, height = 0.0f;
        std::vector<SDL_Vertex> vertices;  // (kMeshColumns + 1) a row, row by row
        std::vector<int> indices;
        uint64_t lastFrame = 0;
    };
    static constexpr int kMeshColumns = 4, kMeshRowLines = 48;
    using TextKey = std::tuple<std::string, int, uint32_t, bool>;  // text, pixel size, rgb, bold

    /// The texture to draw sprite with at width x height output pixels: that size, or the nearest
    /// one kept while the sprite's size keeps changing.
    CachedTexture* spriteTexture(const Sprite& sprite, int width, int height);
    /// A texture of the picture: a cell of the atlas if shared and it fits there, else its own.
    bool makeSpriteTexture(const TexturePixels& img, CachedTexture& out, bool shared = true);
    /// The atlas, made on first use; false on a renderer that draws without it.
    bool haveAtlas();
    /// Drops every picture in the atlas (they are made again when next drawn) and empties it.
    void startAtlasOver();
    /// Puts the picture into a cell of the atlas; false when it does not fit there.
    bool atlasCell(const TexturePixels& img, CachedTexture& out);
    /// Gives back a sprite texture (its own, or its cell of the atlas).
    void release(CachedTexture& t);
    /// Queues a copy of an atlas cell, pixel for pixel (source within the cell).
    void batchCopy(const CachedTexture& t, const SDL_Rect& source, const SDL_FRect& rect, bool blended, Color tint);
    /// Queues a quad of the atlas, blended or not (a run goes out as one draw while that stays).
    void batchQuad(const std::array<SDL_Vertex, 4>& quad, bool blended);
    /// Copies source (of the texture) to rect, its colours times tint.
    void copy(SDL_Texture* texture, const SDL_Rect& source, const SDL_FRect& rect, Color tint);
    /// Small pictures in the atlas and copies as vertices: on a GPU renderer, unless told not to.
    bool gpuCopies() const { return paths_.gpuCopies; }
    /// Draws the queued copies.
    void flushBatch();
    /// Keeps a new texture of the sprite, in place of the one drawn longest ago if it has too many.
    CachedTexture& keep(SpriteTextures& entry, const CachedTexture& made);
    /// Output pixels to a logical pixel on each axis, as the renderer scales (1 on both where its
    /// scale is not positive).
    Vec2 renderScale() const;
    /// The output pixels dest covers, unmirrored.
    Vec2 outputSize(const RectF& dest) const;
    /// The sprite's texture size for a picture covering outputPixels, within what the
    /// renderer takes.
    void pixelSize(Vec2 outputPixels, int& width, int& height) const;
    /// Drawn as a mesh on this renderer.
    bool meshed(const Sprite& sprite, const RectF& dest, float angleDeg, Color tint) const;
    /// Sets how t is filtered; the next draw must be of t.
    void setScaleMode(CachedTexture& t, bool nearest);
    /// Draws a smooth sprite as its mesh (made on first use for this size), within clip if given.
    void drawMesh(const Sprite& sprite, const SDL_FRect& rect, const RectF* clip);
    /// Does the pending clear unless the rectangle (output pixels) covers the whole output opaquely.
    void clearUnder(const SDL_FRect* opaqueCover);
    /// The text's texture, or with shadowAlpha its shadow's (made from the same rendering).
    const CachedTexture* textTexture(std::string_view utf8, int pixelSize, Color color, bool bold,
                                     uint8_t shadowAlpha = 0);
    SDL_Texture* textureOf(SDL_Surface* surface);
    void drawLine(std::string_view utf8, const RectF& box, int sizePx, Color color, TextAlign align, bool bold,
                  uint8_t shadowAlpha);
    /// Marks a shadow's key among texts' colours (which take 24 bits).
    static constexpr uint32_t kShadowKey = 0xff000000u;
    TTF_Font* font(int pixelSize, bool bold);
    void drawPicture(const Sprite& sprite, const RectF& dest, const RectF* shown, float angleDeg, Color tint);

    SDL_Renderer* renderer_;
    std::string assetDir_;
    std::string error_;
    uint64_t frame_ = kBeforeFirstFrame;
    uint64_t rasteriseCount_ = 0;
    uint64_t textRenderCount_ = 0;
    uint64_t clearCount_ = 0;
    float scale_ = 0.0f;  // the output scale the caches were made for
    bool softwareRenderer_ = false;
    bool plain_ = false;
    bool ownCopies_ = false;
    /// Which of the quick ways this canvas takes, decided once from the renderer and the modes
    /// above (choosePaths), so that the drawing path reads a decision, not a test's mode.
    struct Paths {
        bool doubleSize = false;          ///< pictures made at twice the size they are drawn at
        bool clearOnlyUncovered = false;  ///< the clear leaves out what an opaque picture covers
        bool meshes = false;              ///< smooth unturned pictures drawn as meshes
        bool cutHiddenParts = false;      ///< a picture's hidden bands left undrawn
        bool exactCopies = false;         ///< a picture at its own size copied pixel for pixel
        bool wholePixelCopies = false;    ///< other unturned copies put on whole output pixels
        bool opaqueUnblended = false;     ///< opaque pictures copied without blending
        bool paddedOpaqueRows = false;    ///< opaque textures stored a column wider (software renderer)
        bool adoptAhead = false;          ///< pictures made ahead of the first frame are taken over
        bool gpuCopies = false;           ///< see gpuCopies()
    };
    Paths paths_;
    void choosePaths();
    int maxTextureSide_ = 0;
    bool clearPending_ = false;
    Color clearColor_{0, 0, 0, 255};
    std::unordered_map<uint64_t, SpriteTextures> sprites_;
    std::unordered_map<uint64_t, Mesh> meshes_;
    std::vector<SDL_Vertex> meshScratch_;
    Atlas atlas_;
    Batch batch_;
    std::map<TextKey, CachedTexture> texts_;
    std::map<std::pair<int, bool>, TTF_Font*> fonts_;
};

}  // namespace eng
