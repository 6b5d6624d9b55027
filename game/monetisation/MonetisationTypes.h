#pragma once
// Registers AdsManager, DemoScript and OrbisRewardedVideo with the type registry: the scene
// fields in declared order and the operations that buttons and scenarios bind. Idempotent.
//
// AdsManager: fields isTestAds, AppID, BannerID, InterstitalID, OrbisAdID, TestBannerID,
// TestInterstitalID, NextSceneName; operations ShowBanner(string), HideBannerAd, DestroyBannerAd,
// RequestAndLoadInterstitialAd, ShowInterstitialAd, DestroyInterstitialAd, ShowOrbisAD,
// ShowOrbisAdsFirst, ShowAdmobFirst. (LoadBannerAd takes two arguments and the event handlers
// take the ad network's event arguments, so they are called from code only.)
// DemoScript: ShowInterstitial, ShowOrbisAdFirst, ShowAdmobFirst, ShowBannerSmallAtTop,
// ShowLargeBannerAtTopLeft, HideBannert, ShowOrbisAd.
// OrbisRewardedVideo: ShowRewardedAdForCoins, ShowRewardedAdForDoubleReward.

namespace game {

void registerMonetisationTypes();

}  // namespace game
