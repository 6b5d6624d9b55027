#pragma once
// The nine banner placements that AdsManager::ShowBanner takes, by name, with the ad network's
// size and screen position for each. Names are exact and case-sensitive and are compared in the
// table's order. "BottomRight" is a medium rectangle although its name has no "Large"; there is
// no small banner at the bottom right and no bottom-centre placement.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "sdk/ads/AdTypes.h"

namespace game {

struct BannerPlacement {
    const char* name;
    sdk::ads::AdSize size;
    sdk::ads::AdPosition position;
};

std::span<const BannerPlacement> bannerPlacements();
const BannerPlacement* findBannerPlacement(std::string_view name);
// The placement whose size and position these are (every placement has its own pair).
const BannerPlacement* bannerPlacementFor(sdk::ads::AdSize size, sdk::ads::AdPosition position);

// The placement name of the banner on screen (the latest if several), or none: what a player
// sees, for scenario expectations.
std::optional<std::string> bannerPlacementOnScreen();

}  // namespace game
