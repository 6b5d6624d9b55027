/*
 * Forwards each panel button to one AdsManager call through manager(), so a press does nothing
 * when the network is unreachable or no manager is alive.
 */
#include "game/monetisation/DemoScript.h"

#include "engine/platform/Network.h"
#include "game/monetisation/AdsManager.h"

namespace game {
namespace {

// The registered manager when it is alive and the network is reachable.
AdsManager* manager() {
    // Both conditions are looked up again at each press and nothing is cached, so the panel
    // follows a network or manager that comes and goes.
    if (!engine::Network::isReachable()) return nullptr;
    return AdsManager::Instance.get();
}

}  // namespace

void DemoScript::ShowInterstitial() {
    if (AdsManager* m = manager()) m->ShowInterstitialAd();
}

void DemoScript::ShowOrbisAdFirst() {
    if (AdsManager* m = manager()) m->ShowOrbisAdsFirst();
}

void DemoScript::ShowAdmobFirst() {
    if (AdsManager* m = manager()) m->ShowAdmobFirst();
}

void DemoScript::ShowBannerSmallAtTop() {
    if (AdsManager* m = manager()) m->ShowBanner("TopCenter");
}

void DemoScript::ShowLargeBannerAtTopLeft() {
    if (AdsManager* m = manager()) m->ShowBanner("TopLeftLarge");
}

void DemoScript::HideBannert() {
    if (AdsManager* m = manager()) m->HideBannerAd();
}

void DemoScript::ShowOrbisAd() {
    if (AdsManager* m = manager()) m->ShowOrbisAD();
}

}  // namespace game
