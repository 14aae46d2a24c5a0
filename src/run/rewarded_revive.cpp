// The rewarded revive: a video watched to its reward gives the lost run back with one life.

#include "names/cues.h"
#include "platform/storage/prefs.h"
#include "platform/world/engine.h"
#include "run/topkontrolleri.h"
#include "save/keys.h"

void Topkontrolleri::Ödüllüreklamıoluşturveyükle() {
    ödüllüreklam = std::make_shared<eng::ads::RewardedAd>(ödüllüreklamid);
    // The SDK raises the reward on its own thread: the handler only hands it to the main thread.
    ödüllüreklam->OnUserEarnedReward([self = eng::Ref<Topkontrolleri>(this), queue = &engine().mainThread()](
                                         eng::ads::RewardedAd* sender, const eng::ads::Reward& args) {
        queue->post([self, sender, args] {
            if (Topkontrolleri* t = self.get()) t->videoizlendifonksiyonu(sender, args);
        });
    });
    eng::ads::AdRequest istek = ödüllüreklamisteği();
    ödüllüreklam->LoadAd(istek);
}

eng::ads::AdRequest Topkontrolleri::ödüllüreklamisteği() { return eng::ads::AdRequestBuilder().Build(); }

void Topkontrolleri::ödüllüreklamıgöster() {
    if (!ödüllüreklam || !ödüllüreklam->IsLoaded()) return;
    ödüllüreklam->Show();
    if (reklamizlesimgebutonu) reklamizlesimgebutonu->setInteractable(true);
    if (reklamizleyazıbutonu) reklamizleyazıbutonu->setInteractable(true);
}

void Topkontrolleri::videoizlendifonksiyonu(eng::ads::RewardedAd* sender, const eng::ads::Reward& args) {
    // One life, whatever kind and amount the SDK reports.
    (void)sender;
    (void)args;
    ödül();
}

void Topkontrolleri::ödül() {
    if (ölümsonrasıekran) ölümsonrasıekran->setActive(false);
    başlangıçhakkı = 1;
    engine().prefs().setInt(keys::başlangıçhakkı, 1);
    if (Top) {
        // From rest: whatever the ball was doing when the run ended is over.
        Top->setVelocity({0.0f, 0.0f});
        Top->setAngularVelocity(0.0f);
        Top->setSimulated(true);
    }
    if (reklamizlesimgebutonu) reklamizlesimgebutonu->setInteractable(false);
    if (reklamizleyazıbutonu) reklamizleyazıbutonu->setInteractable(false);
    engine().cues().emit(cues::revive, 1.0f, object().position());
}
