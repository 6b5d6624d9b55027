#pragma once
// Rewarded videos of the video ad service's "rewardedVideo" placement, one button for coins and
// one for doubling a reward. The service is started by AdsManager, not here. The result
// handlers grant nothing: what a finished video earns is not settled yet.

#include "engine/core/Component.h"
#include "sdk/ads/AdTypes.h"

namespace game {

class OrbisRewardedVideo : public engine::Behaviour {
public:
    void ShowRewardedAdForCoins();
    void ShowRewardedAdForDoubleReward();

private:
    void HandleShowResultCoins(sdk::ads::ShowResult result);
    void HandleShowResultDoubleReward(sdk::ads::ShowResult result);
    void showRewarded(void (OrbisRewardedVideo::*handler)(sdk::ads::ShowResult));
};

}  // namespace game
