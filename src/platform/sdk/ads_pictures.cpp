/*
 * Builds the sprites of the simulated adverts once, in the constructor, and then lays them out
 * with text on the canvas it is given, back to front. Drawing changes no state here: what varies
 * from frame to frame, such as the countdown and the reward, comes in with the FullScreenView. The
 * banner is placed relative to its rectangle, while the full-screen pictures stand at fixed places
 * on a logical screen 540 wide: the play icon, for one, leaves 150 on either side of its 240.
 */
#include "platform/sdk/ads_pictures.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/sdk/ads.h"

namespace eng::ads {

AdPictures::AdPictures() {
    SpriteLayer l;
    l.shape = Shape::Box;
    l.fill = rgb(0x6a11cb);
    l.pattern = Pattern::Stripes;
    l.patternColor = rgb(0x9b4dff, 150);
    l.patternScale = 5.0f;
    // The ratio comes from the banner's area, so drawing into a rectangle of other proportions
    // stretches the stripes.
    bannerBack = makeSprite(l, bannerArea().w / bannerArea().h, 512);

    SpriteLayer b;
    b.shape = Shape::RoundedBox;
    b.cornerRadius = 0.3f;
    b.fill = rgb(0xffc93c);
    b.outline = rgb(0xffffff, 160);
    b.outlineWidth = 0.06f;
    // One sprite serves two places: 2.0 lies between the banner's 56 x 36 (about 1.56) and the
    // full-screen 140 x 56 (2.5).
    badge = makeSprite(b, 2.0f, 128);

    SpriteLayer o = b;
    o.fill = rgb(0x34c759);
    o.pattern = Pattern::VGradient;
    o.patternColor = rgb(0x7ee08f);
    // 2.6 fits the 114 x 44 button in drawBanner (about 2.59), so the rounded corners keep their
    // shape.
    openButton = makeSprite(o, 2.6f, 128);

    SpriteLayer i;
    i.shape = Shape::Box;
    i.fill = rgb(0x6a11cb);
    i.pattern = Pattern::VGradient;
    i.patternColor = rgb(0x2575fc);
    SpriteLayer dots = i;
    // The fill is fully transparent, so the gradient layer underneath shows between the sparkles;
    // vdots inherits this for the video.
    dots.fill = rgb(0xffffff, 0);
    dots.pattern = Pattern::Sparkles;
    dots.patternColor = rgb(0xffffff, 90);
    dots.patternScale = 6.0f;
    interstitialBack = makeSprite({i, dots}, float(logicalScreen().width) / float(logicalScreen().height), 256);

    SpriteLayer v = i;
    v.fill = rgb(0xdd2476);
    v.patternColor = rgb(0xff8a3d);
    SpriteLayer vdots = dots;
    vdots.pattern = Pattern::Dots;
    vdots.patternColor = rgb(0xffffff, 45);
    vdots.patternScale = 10.0f;
    videoBack = makeSprite({v, vdots}, float(logicalScreen().width) / float(logicalScreen().height), 256);

    SpriteLayer s;
    s.shape = Shape::Star;
    s.fill = rgb(0xffc93c);
    s.outline = rgb(0xffffff, 200);
    s.outlineWidth = 0.04f;
    s.pattern = Pattern::RadialGlow;
    s.patternColor = rgb(0xfff3b0);
    star = makeSprite(s, 1.0f, 256);

    SpriteLayer disc;
    disc.shape = Shape::Circle;
    disc.fill = rgb(0xffffff, 235);
    SpriteLayer tri;
    tri.shape = Shape::Triangle;
    // The triangle spans 0.36 to 0.74 across and 0.28 to 0.72 down, so its middle is (0.55, 0.5),
    // a little off the disc's centre.
    tri.x = 0.36f;
    tri.y = 0.28f;
    tri.w = 0.38f;
    tri.h = 0.44f;
    tri.rotationDeg = 90.0f;
    tri.fill = rgb(0xdd2476);
    playIcon = makeSprite({disc, tri}, 1.0f, 256);

    SpriteLayer c;
    c.shape = Shape::Circle;
    c.fill = rgb(0x10131f, 200);
    c.outline = rgb(0xffffff, 230);
    c.outlineWidth = 0.07f;
    closeDisc = makeSprite(c, 1.0f, 128);
}

// The texts hang from the left edge and the button from the right: the text boxes end at 402 and
// the button starts at r.w - 128, so they stay apart from a width of 530 up.
void AdPictures::drawBanner(Canvas& canvas, RectF r) const {
    const Color white = rgb(0xffffff);
    canvas.drawSprite(*bannerBack, r, 0.0f, white);
    canvas.fillRect({r.x, r.y, r.w, 3.0f}, rgb(0xffc93c));
    canvas.drawSprite(*badge, {r.x + 12.0f, r.y + 22.0f, 56.0f, 36.0f}, 0.0f, white);
    canvas.drawText("Ad", {r.x + 12.0f, r.y + 22.0f, 56.0f, 36.0f}, 22, rgb(0x10131f), TextAlign::Center, true);
    canvas.drawText("Test Ad", {r.x + 82.0f, r.y + 8.0f, 320.0f, 38.0f}, 30, white, TextAlign::Left, true);
    canvas.drawText("A simulated banner for testing", {r.x + 82.0f, r.y + 44.0f, 320.0f, 28.0f}, 17, rgb(0xe9dcff),
                    TextAlign::Left, false);
    RectF open{r.x + r.w - 128.0f, r.y + 18.0f, 114.0f, 44.0f};
    canvas.drawSprite(*openButton, open, 0.0f, white);
    canvas.drawText("Open", open, 22, white, TextAlign::Center, true);
}

void AdPictures::drawFullScreen(Canvas& canvas, const FullScreenView& s) const {
    const Color white = rgb(0xffffff);
    const RectF screenRect{0.0f, 0.0f, float(logicalScreen().width), float(logicalScreen().height)};
    const bool video = s.video;
    canvas.drawSprite(video ? *videoBack : *interstitialBack, screenRect, 0.0f, white);

    canvas.drawSprite(*badge, {24.0f, 28.0f, 140.0f, 56.0f}, 0.0f, white);
    canvas.drawText("Test Ad", {24.0f, 28.0f, 140.0f, 56.0f}, 26, rgb(0x10131f), TextAlign::Center, true);

    if (video) {
        canvas.drawSprite(*playIcon, {150.0f, 240.0f, 240.0f, 240.0f}, 0.0f, white);
        canvas.drawText("Rewarded video", {0.0f, 540.0f, screenRect.w, 80.0f}, 52, white, TextAlign::Center, true);
        RectF bar{60.0f, 700.0f, 420.0f, 18.0f};
        float total = float(s.videoUs);
        // An earned reward fills the bar whatever the countdown says; otherwise videoUs must be
        // above zero for the division. With 7.5 s left of 30 s, done is 0.75 and the bar 315 of
        // its 420 wide.
        float done = s.earned ? 1.0f : 1.0f - float(s.countdownUs) / total;
        canvas.fillRect(bar, rgb(0x10131f, 140));
        canvas.fillRect({bar.x, bar.y, bar.w * std::clamp(done, 0.0f, 1.0f), bar.h}, rgb(0xffc93c));
        std::string line;
        if (s.earned) {
            line = "Reward earned!";
        } else {
            // Rounded up, so 4.2 s left reads "5 s" and 0 appears only once the countdown has run
            // out.
            int secs = int(std::ceil(double(s.countdownUs) / 1e6));
            line = "Reward in " + std::to_string(secs) + " s";
        }
        canvas.drawText(line, {0.0f, 620.0f, screenRect.w, 60.0f}, 34, white, TextAlign::Center, true);
        canvas.drawText(s.earned ? "Close the advert to go on" : "Closing early gives no reward",
                        {0.0f, 740.0f, screenRect.w, 40.0f}, 22, rgb(0xffe3ef), TextAlign::Center, false);
    } else {
        canvas.drawSprite(*star, {130.0f, 220.0f, 280.0f, 280.0f}, 0.0f, white);
        canvas.drawText("Test Ad", {0.0f, 540.0f, screenRect.w, 90.0f}, 72, white, TextAlign::Center, true);
        canvas.drawText("Full-screen advert", {0.0f, 630.0f, screenRect.w, 50.0f}, 34, white, TextAlign::Center, true);
        canvas.drawText("A simulated advert. Close it to go on.", {0.0f, 690.0f, screenRect.w, 40.0f}, 22,
                        rgb(0xdfe8ff), TextAlign::Center, false);
    }

    if (s.closeInUs > 0) {
        // Until the close button shows, the seconds left stand faintly in its place.
        canvas.drawSprite(*closeDisc, closeButtonArea(), 0.0f, rgb(0xffffff, 90));
        const int secs = int(std::ceil(double(s.closeInUs) / 1e6));
        canvas.drawText(std::to_string(secs), closeButtonArea(), 30, rgb(0xffffff, 160), TextAlign::Center, true);
        // Leaving here keeps the bright disc and the cross from covering the waiting number.
        return;
    }
    canvas.drawSprite(*closeDisc, closeButtonArea(), 0.0f, white);
    canvas.drawText("\xC3\x97", closeButtonArea(), 52, white, TextAlign::Center, true);  // U+00D7
}

}  // namespace eng::ads
