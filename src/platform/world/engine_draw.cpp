/*
 * Draws a frame in layers: the world's sprites, then the scene's widgets, then the overlays, each
 * over the one before. render() wraps this in the display's begin and present and takes the
 * screenshots in between, while drawAhead() sends the same drawing to a canvas of the caller's.
 * drawFrame() gathers the visible sprites in world_, works out what opaque ones cover, and draws
 * the parts left. world_ must be empty when a frame starts, as it is only appended to.
 */
#include "platform/world/engine.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "platform/audio/audio.h"
#include "platform/core/assert.h"
#include "platform/core/pinned_math.h"
#include "platform/net/web.h"
#include "platform/render/display.h"
#include "platform/storage/prefs.h"
#include "platform/world/components.h"
#include "platform/world/routine.h"
#include "platform/world/widgets.h"

namespace eng {

// ---------------------------------------------------------------------------------------------
// Drawing

void Engine::setDisplay(std::unique_ptr<Display> display) { display_ = std::move(display); }

void Engine::requestScreenshot(std::string path) { screenshots_.push_back(std::move(path)); }

void Engine::addOverlay(Overlay* overlay) {
    // Adding an overlay twice keeps its first place in the order. The list holds plain pointers,
    // so an overlay must be removed before it is destroyed.
    if (std::find(overlays_.begin(), overlays_.end(), overlay) == overlays_.end()) overlays_.push_back(overlay);
}

void Engine::removeOverlay(Overlay* overlay) {
    overlays_.erase(std::remove(overlays_.begin(), overlays_.end(), overlay), overlays_.end());
}

namespace {

Color dimmed(Color c, bool dim) {
    if (!dim) return c;
    // Fractions are cut off: opaque white becomes 140, 140, 140 with alpha 191.
    return Color{uint8_t(c.r * 0.55f), uint8_t(c.g * 0.55f), uint8_t(c.b * 0.55f), uint8_t(c.a * 0.75f)};
}

// How a widget and everything on it is drawn: dimmed (a button that does not answer), or pressed
// (a button held down, drawn in the program's pressed look about its centre).
struct WidgetLook {
    bool dim = false;
    bool pressed = false;
    PressedLook style;
    // The held button's centre on the screen, the one point that place() leaves where it is.
    float cx = 0.0f, cy = 0.0f;

    RectF place(RectF r) const {
        if (!pressed) return r;
        // At a scale of 0.9 about cx 200, a child at x 180 and 40 wide moves to x 182 and becomes
        // 36 wide, so the button's contents shrink together.
        const float k = style.scale;
        return {cx + (r.x - cx) * k, cy + (r.y - cy) * k, r.w * k, r.h * k};
    }
    Color colour(Color c) const {
        c = dimmed(c, dim);
        if (!pressed) return c;
        // The shade darkens what dimming left and spares the alpha. A shade above 1 could give a
        // product too large for a byte.
        const float k = style.shade;
        return Color{uint8_t(c.r * k), uint8_t(c.g * k), uint8_t(c.b * k), c.a};
    }
    int textSize(int size) const { return pressed ? int(std::lround(float(size) * style.scale)) : size; }
};

// The look is passed by value: what a button changes reaches its children but not its siblings.
void drawWidget(Canvas& canvas, const Object& o, WidgetLook look) {
    if (!o.activeSelf()) return;
    if (o.isWidget()) {
        if (auto* b = o.getComponent<Button>()) {
            look.dim = look.dim || !b->interactable;
            // The outermost held button sets the centre. A held button inside it keeps that
            // centre, so it is not shrunk a second time.
            if (b->looksPressed() && !look.pressed) {
                const RectF r = o.screenRect();
                look.pressed = true;
                look.cx = r.centerX();
                look.cy = r.centerY();
            }
        }
        const RectF r = look.place(o.screenRect());
        if (auto* img = o.getComponent<Image>()) {
            if (img->sprite)
                canvas.drawSprite(*img->sprite, r, img->angle, look.colour(img->color));
            else
                canvas.fillRect(r, look.colour(img->color));
        }
        if (auto* t = o.getComponent<Text>(); t && !t->text.empty()) {
            const int size = look.textSize(t->size);
            if (t->shadow)
                canvas.drawTextWithShadow(t->text, r, size, look.colour(t->color), uint8_t(t->color.a * 0.6f), t->align,
                                          t->bold);
            else
                canvas.drawText(t->text, r, size, look.colour(t->color), t->align, t->bold);
        }
    }
    // Children come after their parent and so lie over it. An object that is no widget draws
    // nothing itself but still passes the look on.
    for (const auto& c : o.children()) drawWidget(canvas, *c, look);
}

/// The pictures drawWidget would draw.
void widgetSprites(const Object& o, std::vector<SpriteDraw>& out) {
    if (!o.activeSelf()) return;
    // An image without a sprite is a plain filled rectangle and needs no preparing. The rectangle
    // is the unpressed one.
    if (o.isWidget())
        if (auto* img = o.getComponent<Image>(); img && img->sprite) out.push_back({img->sprite.get(), o.screenRect()});
    for (const auto& c : o.children()) widgetSprites(*c, out);
}

}  // namespace

void Engine::render() {
    if (!display_) {
        std::string error;
        display_ = Display::createOffscreen(&error);
        if (!display_) {
            log_.write("Cannot draw: " + error);
            // Without a display the waiting screenshots count as failed and are dropped, so a
            // headless engine does not try again each frame.
            failedScreenshots_ += screenshots_.size();
            screenshots_.clear();
            return;
        }
    }
    display_->beginFrame();
    drawFrame(display_->canvas(), false);
    // Taken once everything is drawn and before present(). One that fails does not stop the
    // others.
    for (const auto& path : screenshots_) {
        std::string error;
        if (!display_->screenshot(path, &error)) {
            log_.write("Screenshot failed: " + path + ": " + error);
            ++failedScreenshots_;
        }
    }
    // Failed ones go too; a path left here would make a headless engine draw every frame.
    screenshots_.clear();
    display_->present();
}

void Engine::drawAhead(Canvas& canvas) { drawFrame(canvas, true); }

void Engine::drawFrame(Canvas& canvas, bool ahead) {
    if (scene_) {
        Camera* cam = scene_->mainCamera();
        canvas.clear(cam ? cam->background : Color{0, 0, 0, 255});
        static thread_local std::vector<SpriteRenderer*> visible;
        // The list is static to keep its memory between frames, so it still holds the last frame's
        // pointers, which may belong to a scene now gone.
        visible.clear();
        if (cam) {
            // Only what is in view, found through the render index.
            Vec3 c = cam->object().position();
            // The camera takes the body's drawn height, not its height at the last step; otherwise
            // the body would jitter against the view.
            if (Object* body = cam->drawnWith.get())
                if (auto* rb = body->getComponent<RigidBody>()) c.y = rb->drawnPosition(stepRemainder_).y;
            float hh = cam->halfHeight, hw = cam->halfWidth();
            // The index narrows by height alone; the filter below checks the width and drops
            // sprites that are missing or inactive.
            scene_->renderIndex().query(c.y - hh, c.y + hh, visible);
            visible.erase(std::remove_if(visible.begin(), visible.end(),
                                         [&](SpriteRenderer* r) {
                                             float x0, y0, x1, y1;
                                             r->bounds(x0, y0, x1, y1);
                                             return !r->sprite || x1 < c.x - hw || x0 > c.x + hw || y1 < c.y - hh ||
                                                    y0 > c.y + hh || !r->objectPtr()->activeInHierarchy();
                                         }),
                          visible.end());
            // Equal orders fall back to drawSeq, which keeps overlapping sprites from changing
            // places between frames.
            std::stable_sort(visible.begin(), visible.end(), [](SpriteRenderer* a, SpriteRenderer* b) {
                if (a->order != b->order) return a->order < b->order;
                return a->drawSeq < b->drawSeq;
            });
            const float ppu = cam->pixelsPerUnit();
            for (SpriteRenderer* r : visible) {
                const Object& o = r->object();
                Vec3 p = o.position();
                float angle = o.worldAngle();
                // A body is drawn between its last two steps.
                if (const RigidBody* rb = r->moving ? o.getComponent<RigidBody>() : nullptr) {
                    const Vec2 drawn = rb->drawnPosition(stepRemainder_);
                    p.x = drawn.x;
                    p.y = drawn.y;
                    angle = rb->drawnAngle(stepRemainder_);
                }
                // A size of 2 at scale 1.5 and 40 pixels per unit is 120 wide. A negative scale
                // still gives a positive size but turns the offset round.
                Vec2 s = o.worldScale();
                // drawScale (a squash) and the camera's drawOffset (a shake) touch the picture only.
                float w = std::fabs(r->size.x * s.x * r->drawScale.x) * ppu,
                      h = std::fabs(r->size.y * s.y * r->drawScale.y) * ppu;
                const Vec2 centre = cam->worldToScreen({p.x + r->offset.x * s.x, p.y + r->offset.y * s.y}, {c.x, c.y}) +
                                    cam->drawOffset;
                const RectF dest{centre.x - w * 0.5f, centre.y - h * 0.5f, w, h};
                // What an opaque picture drawn later hides (the sky behind the walls) is left
                // undrawn; an opaque picture's edge pixel is rounded to whole pixels, so it hides
                // from a pixel inside.
                const bool hides = std::fmod(angle, 360.0f) == 0.0f && r->tint.a == 255 && isOpaque(*r->sprite);
                // Even a quarter turn rules out hiding, because dest is the unturned rectangle.
                world_.push_back({{r->sprite.get(), dest}, angle, r->tint, hides, {}});
            }
        }
        // A scene's first frame makes its pictures all at once, sharing them between threads,
        // rather than one by one as they are drawn.
        if (ahead || preparedLoads_ != scenesLoaded_) {
            // scenesLoaded_ grows with each scene built, so a mark that differs means this scene's
            // first real frame.
            if (!ahead) preparedLoads_ = scenesLoaded_;
            std::vector<SpriteDraw> all;
            all.reserve(world_.size());
            for (const WorldDraw& d : world_) all.push_back(d.picture);
            for (const Object* root : scene_->widgetRoots()) widgetSprites(*root, all);
            canvas.prepare(all);
        }
        coverWork_.clear();
        // Kept in drawing order, since later pictures hide earlier ones and the results are
        // matched to world_ by index. The last argument below is one output pixel in logical
        // units: 0.5 at an output scale of 2.
        for (const WorldDraw& d : world_) coverWork_.push_back({d.picture.dest, d.hides});
        const std::vector<RectF> shown =
            shownParts(coverWork_, RectF{0.0f, 0.0f, float(logicalScreen().width), float(logicalScreen().height)},
                       1.0f / canvas.outputScale());
        for (size_t i = 0; i < world_.size(); ++i) world_[i].shown = shown[i];
        for (const WorldDraw& d : world_)
            canvas.drawSpritePart(*d.picture.sprite, d.picture.dest, d.shown, d.angle, d.tint);
        // Emptied for the next frame's appending, and because its sprite pointers own nothing and
        // may not outlive the scene.
        world_.clear();
        WidgetLook look;
        look.style = pressedLook_;
        for (const Object* root : scene_->widgetRoots()) drawWidget(canvas, *root, look);
    } else {
        canvas.clear(Color{0, 0, 0, 255});
    }
    // Drawn even without a scene, the last added on top. This walks the list itself, so draw()
    // must not add or remove overlays.
    for (Overlay* o : overlays_) o->draw(canvas);
}

}  // namespace eng
