#include "ads/reklam.h"

#include "platform/world/engine.h"

std::weak_ptr<reklam> reklam::reklamsınıfı;

reklam::reklam() : bannerid(eng::ads::kTestBannerUnitId), tamekranid(eng::ads::kTestInterstitialUnitId) {}

void reklam::creation() {
    if (auto registered = reklamsınıfı.lock(); registered && !registered->gone()) {
        // The registered instance stays the only one; this one takes no further part.
        removeSelf();
        return;
    }
    auto self = std::static_pointer_cast<reklam>(shared_from_this());
    reklamsınıfı = self;
    motor = &engine();
    // Its engine holds it from now on (the one before goes), and takes it along when it goes.
    engine().keep("reklam", std::move(self));
}

void reklam::startUp() { Tamekranreklamistek(); }

void reklam::Tamekranreklamistek() {
    tamekranreklam = std::make_shared<eng::ads::InterstitialAd>(tamekranid);
    eng::ads::AdRequest istek = eng::ads::AdRequestBuilder().Build();
    tamekranreklam->LoadAd(istek);
}

void reklam::Banneristek() {
    // A new banner each time; an earlier one is left as it is.
    bannerreklam =
        std::make_shared<eng::ads::BannerView>(bannerid, eng::ads::AdSize::FullWidth(), eng::ads::AdPosition::Bottom);
    eng::ads::AdRequest istek = eng::ads::AdRequestBuilder().Build();
    bannerreklam->LoadAd(istek);
    bannerreklam->Show();
}

void reklam::Bannerkaldır() {
    if (bannerreklam) bannerreklam->Hide();
}

void reklam::Tamekranreklamgöster() {
    if (tamekranreklam && tamekranreklam->IsLoaded()) {
        tamekranreklam->Show();
        return;
    }
    if (motor) motor->log().write("Tam ekran reklam yüklenemedi");
}
