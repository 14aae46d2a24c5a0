#pragma once
// The canvas over an SDL renderer whose logical size is 540 x 960. Sprites are rasterised once
// into a texture kept per sprite uid; rendered texts are kept per (text, size, colour, bold).
// Both caches drop what has not been drawn for a while, counted in frames (beginFrame).
// Sprites and texts are rasterised at the window's real resolution (logical size x render
// scale), so they stay sharp in a large window; a dest with a negative width or height mirrors.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>

#include "platform/canvas.h"

struct SDL_Renderer;
struct SDL_Texture;
typedef struct _TTF_Font TTF_Font;

namespace eng {

class SdlCanvas : public Canvas {
public:
    /// A text texture not drawn for this many frames is released.
    static constexpr uint64_t kTextIdleFrames = 300;
    /// A sprite texture not drawn for this many frames is released (drawn again, it is rasterised
    /// again); this keeps sprites of scenes long gone from holding textures.
    static constexpr uint64_t kSpriteIdleFrames = 1800;

    /// assetDir holds fonts/DejaVuSans.ttf and fonts/DejaVuSans-Bold.ttf; empty means the
    /// program's own (defaultAssetDir()). TTF must be initialised. The renderer must outlive the canvas.
    explicit SdlCanvas(SDL_Renderer* renderer, std::string assetDir = {});
    ~SdlCanvas() override;
    SdlCanvas(const SdlCanvas&) = delete;
    SdlCanvas& operator=(const SdlCanvas&) = delete;

    /// Opens both fonts once to check they are there; false (and error()) when one is missing.
    bool loadFonts();
    const std::string& error() const { return error_; }

    /// Call once per drawn frame, before drawing: counts frames and drops idle cache entries.
    void beginFrame();

    void clear(Color c) override;
    void fillRect(const RectF& r, Color c) override;
    void drawSprite(const Sprite& sprite, const RectF& dest, float angleDeg, Color tint) override;
    void drawText(std::string_view utf8, const RectF& box, int sizePx, Color color, TextAlign align,
                  bool bold) override;

    /// Width and height in logical pixels that drawText would give this line.
    Vec2 measureText(std::string_view utf8, int sizePx, bool bold);

    /// Releases every cached texture (sprites and texts).
    void dropCaches();

    // For tests and the state dump.
    uint64_t rasteriseCount() const { return rasteriseCount_; }
    uint64_t textRenderCount() const { return textRenderCount_; }
    size_t spriteTextureCount() const { return sprites_.size(); }
    size_t textTextureCount() const { return texts_.size(); }

private:
    struct CachedTexture {
        SDL_Texture* texture = nullptr;
        int width = 0;
        int height = 0;
        uint64_t lastFrame = 0;
    };
    using TextKey = std::tuple<std::string, int, uint32_t, bool>;  // text, pixel size, rgb, bold

    const CachedTexture* spriteTexture(const Sprite& sprite);
    const CachedTexture* textTexture(std::string_view utf8, int pixelSize, Color color, bool bold);
    TTF_Font* font(int pixelSize, bool bold);
    /// Output pixels per logical pixel: text is rendered at the window's real resolution.
    float outputScale() const;

    SDL_Renderer* renderer_;
    std::string assetDir_;
    std::string error_;
    uint64_t frame_ = 0;
    uint64_t rasteriseCount_ = 0;
    uint64_t textRenderCount_ = 0;
    std::unordered_map<uint64_t, CachedTexture> sprites_;
    std::map<TextKey, CachedTexture> texts_;
    std::map<std::pair<int, bool>, TTF_Font*> fonts_;
};

}  // namespace eng
