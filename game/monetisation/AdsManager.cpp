/*
 * Shows banner and interstitial ads through two ad SDKs and keeps a single instance alive across
 * scenes. Start initialises the SDKs, requests the first interstitial and moves on to the next
 * scene. At most one banner and one interstitial object are held at a time, each replaced as a
 * whole when a new one is requested. Ad events come back through handlers bound to a weak
 * reference, and these only write to the log.
 */
#include "game/monetisation/AdsManager.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/platform/Network.h"
#include "game/frontend/SceneLoad.h"
#include "game/monetisation/BannerPlacements.h"
#include "sdk/ads/OrbisAds.h"

namespace game {

using sdk::ads::AdEventArgs;
using sdk::ads::AdEventKind;
using sdk::ads::AdSender;

engine::Ref<AdsManager> AdsManager::Instance;

void AdsManager::Start() {
    if (Instance) {
        // A later copy (its scene loaded again): it goes at the end of the frame, which also
        // stops its scene load before that loads anything. The steps below still run.
        world().destroy(gameObject());
    } else {
        Instance = this;
        world().dontDestroyOnLoad(gameObject());
    }

    // The ad network is initialised before the first request to it. Offline, this block is skipped
    // and the scene load below still goes ahead, so a missing connection does not hold up the
    // game.
    if (engine::Network::isReachable()) {
        sdk::ads::AdNetwork::initialize(AppID);
        RequestAndLoadInterstitialAd();
        sdk::ads::OrbisAds::initialize(OrbisAdID, isTestAds);
    }

    StartSceneLoad(*this, SceneTarget::named(NextSceneName));
}

// ---- banners

void AdsManager::ShowBanner(const std::string& placementName) {
    // An unknown placement name is ignored, and a banner already on screen then stays as it is.
    if (!engine::Network::isReachable()) return;
    if (const BannerPlacement* p = findBannerPlacement(placementName))
        LoadBannerAd(p->size, p->position);
}

// Only hides: the object is kept until DestroyBannerAd or the next LoadBannerAd.
void AdsManager::HideBannerAd() {
    if (!engine::Network::isReachable()) return;
    if (bannerView) bannerView->hide();
}

// The old banner is destroyed first, so two never overlap. Handlers are subscribed before loadAd
// so that no early event is missed; RequestAndLoadInterstitialAd keeps the same order.
void AdsManager::LoadBannerAd(sdk::ads::AdSize size, sdk::ads::AdPosition position) {
    const std::string& unit = isTestAds ? TestBannerID : BannerID;
    if (bannerView) {
        bannerView->destroy();
        bannerView.reset();
    }
    bannerView = std::make_unique<sdk::ads::BannerView>(unit, size, position);
    subscribeHandlers(*bannerView);
    bannerView->loadAd(sdk::ads::AdRequest{});
}

void AdsManager::DestroyBannerAd() {
    if (!bannerView) return;
    bannerView->destroy();
    bannerView.reset();
}

// ---- interstitials

void AdsManager::RequestAndLoadInterstitialAd() {
    const std::string& unit = isTestAds ? TestInterstitalID : InterstitalID;
    if (interstitialAd) {
        interstitialAd->destroy();
        interstitialAd.reset();
    }
    interstitialAd = std::make_unique<sdk::ads::InterstitialAd>(unit);
    subscribeHandlers(*interstitialAd);
    interstitialAd->loadAd(sdk::ads::AdRequest{});
}

void AdsManager::DestroyInterstitialAd() {
    if (!interstitialAd) return;
    interstitialAd->destroy();
    interstitialAd.reset();
}

bool AdsManager::interstitialLoaded() const {
    return interstitialAd && interstitialAd->isLoaded();
}

// Callers must have checked interstitialLoaded, as the pointer is used untested. The next ad is
// requested straight after the show so that it has time to load before the following call.
void AdsManager::showLoadedInterstitial() {
    interstitialAd->show();
    RequestAndLoadInterstitialAd();
}

// Has no fallback: when no interstitial is loaded, the call does nothing.
void AdsManager::ShowInterstitialAd() {
    if (interstitialLoaded()) showLoadedInterstitial();
}

// Shows at most one ad per call; OrbisAds is asked only when no interstitial is loaded.
// ShowOrbisAdsFirst is the same with the order reversed.
void AdsManager::ShowAdmobFirst() {
    if (!engine::Network::isReachable()) return;
    if (interstitialLoaded())
        showLoadedInterstitial();
    else if (sdk::ads::OrbisAds::isReady())
        sdk::ads::OrbisAds::show();
}

void AdsManager::ShowOrbisAdsFirst() {
    if (!engine::Network::isReachable()) return;
    if (sdk::ads::OrbisAds::isReady())
        sdk::ads::OrbisAds::show();
    else if (interstitialLoaded())
        showLoadedInterstitial();
}

void AdsManager::ShowOrbisAD() {
    if (engine::Network::isReachable() && sdk::ads::OrbisAds::isReady()) sdk::ads::OrbisAds::show();
}

// ---- events

void AdsManager::subscribeHandlers(sdk::ads::AdObject& ad) {
    using Handler = void (AdsManager::*)(const AdSender&, const AdEventArgs&);
    // The handlers may outlive this component on a shown interstitial: they hold a weak reference.
    engine::Ref<AdsManager> self(this);
    // Turns a member function into a callback. Both self and h are captured by value, so the
    // callback stays valid after this function returns, and an event that arrives once the
    // component is gone is dropped.
    auto bind = [self](Handler h) {
        return [self, h](const AdSender& sender, const AdEventArgs& args) {
            if (AdsManager* m = self.get()) (m->*h)(sender, args);
        };
    };
    ad.subscribe(AdEventKind::Loaded, bind(&AdsManager::HandleOnAdLoaded));
    ad.subscribe(AdEventKind::FailedToLoad, bind(&AdsManager::HandleOnAdFailedToLoad));
    ad.subscribe(AdEventKind::Opening, bind(&AdsManager::HandleOnAdOpened));
    ad.subscribe(AdEventKind::Closed, bind(&AdsManager::HandleOnAdClosed));
    ad.subscribe(AdEventKind::LeavingApplication, bind(&AdsManager::HandleOnAdLeavingApplication));
}

void AdsManager::HandleOnAdLoaded(const AdSender&, const AdEventArgs&) {
    engine::Log::info("HandleAdLoaded event received");
}

// Logs the reason only; no new request is started from here.
void AdsManager::HandleOnAdFailedToLoad(const AdSender&, const AdEventArgs& args) {
    engine::Log::info("HandleFailedToReceiveAd event received with message: " + args.message);
}

void AdsManager::HandleOnAdOpened(const AdSender&, const AdEventArgs&) {
    engine::Log::info("HandleAdOpened event received");
}

void AdsManager::HandleOnAdClosed(const AdSender&, const AdEventArgs&) {
    engine::Log::info("HandleAdClosed event received");
}

void AdsManager::HandleOnAdLeavingApplication(const AdSender&, const AdEventArgs&) {
    engine::Log::info("HandleAdLeavingApplication event received");
}

}  // namespace game
