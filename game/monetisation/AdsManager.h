#pragma once
// Owns the game's banner and interstitial adverts. One instance lives for the whole run: the
// first scene that holds one creates it, it survives every later scene change, and the rest of
// the game reaches it through Instance (callers check that it is alive). At start-up it starts
// both ad platforms and then loads NextSceneName.
//
// Banners come from the ad network at the nine named placements (BannerPlacements.h);
// interstitials come from the ad network or the video ad service, in a fixed order of
// preference per operation. Every operation runs on the main thread and reports nothing: an
// advert that cannot be shown is silently not shown.

#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "sdk/ads/AdNetwork.h"

namespace game {

class AdsManager : public engine::Behaviour {
public:
    // Declared order is the scene's field order (the two slots are runtime handles, not fields).
    bool isTestAds = false;                            // test ad units, video service test mode
    std::unique_ptr<sdk::ads::BannerView> bannerView;  // the current banner, at most one
    std::unique_ptr<sdk::ads::InterstitialAd> interstitialAd;  // the interstitial slot
    std::string AppID;                                         // ad network application id
    std::string BannerID;
    std::string InterstitalID;
    std::string OrbisAdID;  // video service game id
    std::string TestBannerID;
    std::string TestInterstitalID;
    std::string NextSceneName;                // loaded after start-up
    static engine::Ref<AdsManager> Instance;  // the registered instance

    void Start() override;

    void ShowBanner(const std::string& placementName);
    void HideBannerAd();
    void LoadBannerAd(sdk::ads::AdSize size, sdk::ads::AdPosition position);
    void DestroyBannerAd();

    void RequestAndLoadInterstitialAd();
    void ShowInterstitialAd();
    void DestroyInterstitialAd();

    void ShowOrbisAD();
    void ShowOrbisAdsFirst();
    void ShowAdmobFirst();

    // Subscribed to every banner and interstitial the manager creates; each writes one log line.
    void HandleOnAdLoaded(const sdk::ads::AdSender& sender, const sdk::ads::AdEventArgs& args);
    void HandleOnAdFailedToLoad(const sdk::ads::AdSender& sender,
                                const sdk::ads::AdEventArgs& args);
    void HandleOnAdOpened(const sdk::ads::AdSender& sender, const sdk::ads::AdEventArgs& args);
    void HandleOnAdClosed(const sdk::ads::AdSender& sender, const sdk::ads::AdEventArgs& args);
    void HandleOnAdLeavingApplication(const sdk::ads::AdSender& sender,
                                      const sdk::ads::AdEventArgs& args);

private:
    void subscribeHandlers(sdk::ads::AdObject& ad);
    bool interstitialLoaded() const;
    // Shows the loaded interstitial and at once puts a fresh, loading one in the slot.
    void showLoadedInterstitial();
};

}  // namespace game
