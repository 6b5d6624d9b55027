/*
 * Describes four component types to the engine's type registry, pairing a text name with each
 * member pointer. Fields are the values a scene sets; operations are the calls that buttons and
 * scenarios bind by name. Each add() takes a callback that fills a TypeBuilder for its class. The
 * whole set runs inside one static initialiser, so the first call does the work and later calls
 * find it done.
 */
#include "game/monetisation/MonetisationTypes.h"

#include "engine/core/TypeRegistry.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/monetisation/AdsManager.h"
#include "game/monetisation/DailyRewardSystem.h"
#include "game/monetisation/DemoScript.h"
#include "game/monetisation/OrbisRewardedVideo.h"

namespace game {

void registerMonetisationTypes() {
    // A function-local static is initialised once, even if two threads arrive together. The
    // lambda's body is the registration; its result only gives the static a value.
    static const bool registered = [] {
        engine::TypeRegistry& r = engine::TypeRegistry::instance();
        // The strings are the binding names: a member may be renamed in C++ while its string
        // stays, but changing a string, even a spelling such as "InterstitalID", cuts off whatever
        // was bound to it.
        r.add<AdsManager>("AdsManager", [](engine::TypeBuilder<AdsManager>& b) {
            b.field("isTestAds", &AdsManager::isTestAds)
                .field("AppID", &AdsManager::AppID)
                .field("BannerID", &AdsManager::BannerID)
                .field("InterstitalID", &AdsManager::InterstitalID)
                .field("OrbisAdID", &AdsManager::OrbisAdID)
                .field("TestBannerID", &AdsManager::TestBannerID)
                .field("TestInterstitalID", &AdsManager::TestInterstitalID)
                .field("NextSceneName", &AdsManager::NextSceneName)
                .op("ShowBanner", &AdsManager::ShowBanner)
                .op("HideBannerAd", &AdsManager::HideBannerAd)
                .op("DestroyBannerAd", &AdsManager::DestroyBannerAd)
                .op("RequestAndLoadInterstitialAd", &AdsManager::RequestAndLoadInterstitialAd)
                .op("ShowInterstitialAd", &AdsManager::ShowInterstitialAd)
                .op("DestroyInterstitialAd", &AdsManager::DestroyInterstitialAd)
                .op("ShowOrbisAD", &AdsManager::ShowOrbisAD)
                .op("ShowOrbisAdsFirst", &AdsManager::ShowOrbisAdsFirst)
                .op("ShowAdmobFirst", &AdsManager::ShowAdmobFirst);
        });
        // "ShowOrbisAdFirst" here and "ShowOrbisAdsFirst" on AdsManager are separate operations on
        // separate types; the panel's one calls the manager's.
        r.add<DemoScript>("DemoScript", [](engine::TypeBuilder<DemoScript>& b) {
            b.op("ShowInterstitial", &DemoScript::ShowInterstitial)
                .op("ShowOrbisAdFirst", &DemoScript::ShowOrbisAdFirst)
                .op("ShowAdmobFirst", &DemoScript::ShowAdmobFirst)
                .op("ShowBannerSmallAtTop", &DemoScript::ShowBannerSmallAtTop)
                .op("ShowLargeBannerAtTopLeft", &DemoScript::ShowLargeBannerAtTopLeft)
                .op("HideBannert", &DemoScript::HideBannert)
                .op("ShowOrbisAd", &DemoScript::ShowOrbisAd);
        });
        r.add<OrbisRewardedVideo>(
            "OrbisRewardedVideo", [](engine::TypeBuilder<OrbisRewardedVideo>& b) {
                b.op("ShowRewardedAdForCoins", &OrbisRewardedVideo::ShowRewardedAdForCoins)
                    .op("ShowRewardedAdForDoubleReward",
                        &OrbisRewardedVideo::ShowRewardedAdForDoubleReward);
            });
        // LastRewardOpen is left out because Start reads it from the settings store. RewardNum is
        // listed, but Start replaces a scene value with the stored one.
        r.add<DailyRewardSystem>(
            "DailyRewardSystem", [](engine::TypeBuilder<DailyRewardSystem>& b) {
                b.field("RewardTimer", &DailyRewardSystem::RewardTimer)
                    .field("RewardButton", &DailyRewardSystem::RewardButton)
                    .field("GetButtons", &DailyRewardSystem::GetButtons)
                    .field("ReceivedImages", &DailyRewardSystem::ReceivedImages)
                    .field("WaitForSeconds", &DailyRewardSystem::WaitForSeconds)
                    .field("RewardNum", &DailyRewardSystem::RewardNum)
                    .op("RewardClick", &DailyRewardSystem::RewardClick)
                    .op("CheckButtons", &DailyRewardSystem::CheckButtons)
                    .op("AddReward", &DailyRewardSystem::AddReward);
            });
        return true;
    }();
    (void)registered;
}

}  // namespace game
