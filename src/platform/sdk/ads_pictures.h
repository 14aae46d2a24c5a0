#pragma once
// The simulated advert network's pictures: the banner, the full-screen advert and the rewarded
// video with its countdown and close button. Built once (the canvas caches a texture per sprite).

#include <cstdint>

#include "platform/render/canvas.h"
#include "platform/render/sprite.h"

namespace eng::ads {

/// What a full-screen advert on screen shows, in whole microseconds of game time.
struct FullScreenView {
    bool video = false;       ///< a rewarded video (else an interstitial)
    bool earned = false;      ///< the video's reward was granted
    int64_t countdownUs = 0;  ///< the video's time left
    int64_t closeInUs = 0;    ///< time left before the close button shows
    int64_t videoUs = 0;      ///< a whole video's length
};

class AdPictures {
public:
    AdPictures();
    void drawBanner(Canvas& canvas, RectF r) const;
    void drawFullScreen(Canvas& canvas, const FullScreenView& s) const;

private:
    SpriteRef bannerBack, badge, openButton, interstitialBack, videoBack, star, playIcon, closeDisc;
};

}  // namespace eng::ads
