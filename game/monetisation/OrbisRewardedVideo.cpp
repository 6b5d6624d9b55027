/*
 * Plays a rewarded video for either button and routes its result to the handler that button passed
 * in; both go through showRewarded and differ only in that member pointer.
 */
#include "game/monetisation/OrbisRewardedVideo.h"

#include "engine/core/Ref.h"
#include "engine/platform/Network.h"
#include "sdk/ads/OrbisAds.h"

namespace game {

void OrbisRewardedVideo::ShowRewardedAdForCoins() {
    showRewarded(&OrbisRewardedVideo::HandleShowResultCoins);
}

void OrbisRewardedVideo::ShowRewardedAdForDoubleReward() {
    showRewarded(&OrbisRewardedVideo::HandleShowResultDoubleReward);
}

void OrbisRewardedVideo::showRewarded(void (OrbisRewardedVideo::*handler)(sdk::ads::ShowResult)) {
    using sdk::ads::OrbisAds;
    // Without a ready video or a network the press is dropped: no callback is handed over, so
    // neither handler runs.
    if (!OrbisAds::isReady(OrbisAds::kRewardedVideoPlacement) || !engine::Network::isReachable())
        return;
    // The video may end after this component is gone (its scene unloaded).
    engine::Ref<OrbisRewardedVideo> self(this);
    sdk::ads::ShowOptions options;
    // Both captures are copies, because showRewarded may have returned long before the result
    // arrives.
    options.resultCallback = [self, handler](sdk::ads::ShowResult result) {
        if (OrbisRewardedVideo* c = self.get()) (c->*handler)(result);
    };
    OrbisAds::show(OrbisAds::kRewardedVideoPlacement, std::move(options));
}

void OrbisRewardedVideo::HandleShowResultCoins(sdk::ads::ShowResult /*result*/) {}

void OrbisRewardedVideo::HandleShowResultDoubleReward(sdk::ads::ShowResult /*result*/) {}

}  // namespace game
