#pragma once
// A test panel for the adverts: each button calls the registered AdsManager while the network
// is reachable. Its start-up does nothing.

#include "engine/core/Component.h"

namespace game {

class DemoScript : public engine::Behaviour {
public:
    void ShowInterstitial();          // ShowInterstitialAd
    void ShowOrbisAdFirst();          // ShowOrbisAdsFirst
    void ShowAdmobFirst();            // ShowAdmobFirst
    void ShowBannerSmallAtTop();      // ShowBanner("TopCenter")
    void ShowLargeBannerAtTopLeft();  // ShowBanner("TopLeftLarge")
    void HideBannert();               // HideBannerAd
    void ShowOrbisAd();               // ShowOrbisAD
};

}  // namespace game
