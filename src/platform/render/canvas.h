#pragma once
// What the engine draws with: logical 540 x 960 pixels, origin top left.
// The world is projected to these pixels by the engine before it calls the canvas.

#include <string_view>
#include <vector>

#include "platform/core/types.h"
#include "platform/render/sprite.h"

namespace eng {

enum class TextAlign { Left, Center, Right };

/// A picture about to be drawn at dest.
struct SpriteDraw {
    const Sprite* sprite = nullptr;
    RectF dest;
};

class Canvas {
public:
    virtual ~Canvas() = default;
    virtual void clear(Color c) = 0;
    virtual void fillRect(const RectF& r, Color c) = 0;
    /// Draws the sprite stretched into dest, rotated by angleDeg (counter-clockwise on screen)
    /// about dest's centre, its colours multiplied by tint.
    virtual void drawSprite(const Sprite& sprite, const RectF& dest, float angleDeg, Color tint) = 0;
    /// The same where the picture shows: within `shown` it comes out as drawSprite draws it, and
    /// outside it (hidden by what is drawn later) it may be left undrawn; an empty `shown` draws
    /// nothing.
    virtual void drawSpritePart(const Sprite& sprite, const RectF& dest, const RectF& shown, float angleDeg,
                                Color tint) {
        if (shown.w > 0.0f && shown.h > 0.0f) drawSprite(sprite, dest, angleDeg, tint);
    }
    /// Draws one line of UTF-8 text vertically centred in box, aligned horizontally.
    virtual void drawText(std::string_view utf8, const RectF& box, int sizePx, Color color, TextAlign align,
                          bool bold) = 0;
    /// The line with a soft dark shadow behind it, 2 pixels down and to the right, black at
    /// shadowAlpha.
    virtual void drawTextWithShadow(std::string_view utf8, const RectF& box, int sizePx, Color color,
                                    uint8_t shadowAlpha, TextAlign align, bool bold) {
        drawText(utf8, {box.x + 2.0f, box.y + 2.0f, box.w, box.h}, sizePx, Color{0, 0, 0, shadowAlpha}, align, bold);
        drawText(utf8, box, sizePx, color, align, bold);
    }
    /// The pictures a frame is about to draw: a canvas may make all those it lacks at once, rather
    /// than one by one as they are drawn.
    virtual void prepare(const std::vector<SpriteDraw>& draws) { (void)draws; }
    /// Output pixels per logical pixel.
    virtual float outputScale() const { return 1.0f; }
};

}  // namespace eng
