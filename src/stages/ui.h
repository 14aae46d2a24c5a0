#pragma once
// The scene author's toolkit for screens: panels, labels and buttons in one consistent style.

#include <string>
#include <vector>

#include "platform/world/components.h"
#include "platform/world/scene.h"
#include "platform/world/widgets.h"

namespace ui {

/// The screen every scene is laid out in: a 540 x 960 portrait (handed to the engine by main.cpp).
inline constexpr eng::LogicalScreen kScreen{540, 960};

/// A button held down: darker and a little smaller about its centre.
inline constexpr eng::PressedLook kPressedLook{0.93f, 0.78f};

namespace palette {
inline constexpr eng::Color ink = eng::rgb(0xffffff);
inline constexpr eng::Color shadowInk = eng::rgb(0x10131f);
inline constexpr eng::Color gold = eng::rgb(0xffc93c);
inline constexpr eng::Color play = eng::rgb(0x34c759);
inline constexpr eng::Color action = eng::rgb(0x3a86ff);
inline constexpr eng::Color danger = eng::rgb(0xff3b30);
inline constexpr eng::Color neutral = eng::rgb(0x5b6478);
inline constexpr eng::Color dim = eng::rgb(0x000000, 150);
inline constexpr eng::Color card = eng::rgb(0x1f2740, 235);
}  // namespace palette

/// The main camera of a screen, "anakamera", at the origin with the standard view (half height 8).
eng::Object& screenCamera(eng::Scene& s, eng::Color background);

/// A rounded card or a plain colour panel that shields what lies under it from pointers.
eng::Object& panel(eng::Scene& s, const std::string& name, eng::RectF r, eng::Color c, eng::Object* parent = nullptr,
                   bool rounded = true);
/// One line of text.
eng::Text& label(eng::Scene& s, const std::string& name, eng::RectF r, const std::string& text, int size,
                 eng::Color c = palette::ink, eng::Object* parent = nullptr,
                 eng::TextAlign align = eng::TextAlign::Center);
/// A rounded button with a caption (a child text object named name + ".yazı").
eng::Button& button(eng::Scene& s, const std::string& name, eng::RectF r, const std::string& caption, eng::Color fill,
                    eng::Object* parent = nullptr, int captionSize = 34);
/// A picture widget.
eng::Image& picture(eng::Scene& s, const std::string& name, eng::RectF r, eng::SpriteRef sprite,
                    eng::Object* parent = nullptr);

/// A full-screen background: a vertical gradient (top at the top, bottom at the bottom) under a
/// faint grid of dots.
eng::SpriteRef dottedBackdrop(eng::Color top, eng::Color bottom);

/// The four-pointed stars of the Sparkles pattern, cells of r's smaller side / cellsAcross, over
/// the screen rectangle r under a camera at the origin: each a small world picture of colour c at
/// this order, of one of a few sizes (those of a size made one after the other, so a renderer
/// draws them in one run).
void starField(eng::Scene& s, const std::string& name, eng::RectF r, float cellsAcross, eng::Color c, int order);

/// A soft round glow, c at the centre fading out to nothing (a halo behind a ball, a shadow).
eng::SpriteRef glow(eng::Color c);

/// The rounded-box sprite of a button of colour c (cached per colour).
eng::SpriteRef buttonSprite(eng::Color c);

/// An icon on the round face the screen's switches share (sound, vibration): the face, then the
/// glyph's layers over it.
eng::SpriteRef roundIcon(const char* name, const std::vector<eng::SpriteLayer>& glyph);
/// The red stop sign beside a switch's glyph when it is off: a disc 0.3 across from (x, y), a bar
/// across it.
std::vector<eng::SpriteLayer> stopSign(float x, float y);
/// A gold coin with a star, for prices and balances.
eng::SpriteRef coinSprite();

/// The world point drawn at logical screen point (sx, sy) by a camera at the origin with the
/// standard view (half height 8): for screens that lay world sprites out with their widgets.
eng::Vec3 worldAt(float sx, float sy, float z = 0.0f);
/// A world object with a sprite renderer covering the screen rectangle r under a camera at the
/// origin (world sprites draw below every widget: card backgrounds behind world pictures).
eng::SpriteRenderer& worldSprite(eng::Scene& s, const std::string& name, eng::RectF r, eng::SpriteRef sprite,
                                 int order = 0);

}  // namespace ui
