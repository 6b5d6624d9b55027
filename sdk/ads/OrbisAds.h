#pragma once
// The video ad service: placements that play a full-screen video advert, served from our house
// adverts. The default placement plays a skippable video in place of an interstitial;
// "rewardedVideo" is the one a game rewards.
//
//   OrbisAds::initialize(gameId, testMode);
//   if (OrbisAds::isReady("rewardedVideo"))
//       OrbisAds::show("rewardedVideo", ShowOptions{[](ShowResult r) { ... }});
//
// Placements become ready a short time after initialisation while the network is reachable,
// and again a short time after each of their videos ends. A video plays for a set time
// (Finished) unless the player skips it (Skipped); a show that cannot play (not initialised, not
// ready, no network, another advert on screen) reports Failed. The result callback is called
// exactly once, on the main thread during AdDevice::update(), never inside show().

#include <string>
#include <string_view>

#include "sdk/ads/AdTypes.h"

namespace sdk::ads {

class OrbisAds {
public:
    static constexpr const char* kDefaultPlacement = "video";
    static constexpr const char* kRewardedVideoPlacement = "rewardedVideo";

    // The first call with a non-empty id wins; later calls change nothing. An empty id is
    // refused with an error line.
    static void initialize(const std::string& gameId, bool testMode);
    static bool isInitialized();
    static bool testMode();

    static bool isReady();  // the default placement
    static bool isReady(std::string_view placement);
    static void show();  // the default placement, no callback
    static void show(std::string_view placement);
    static void show(std::string_view placement, ShowOptions options);
};

}  // namespace sdk::ads
