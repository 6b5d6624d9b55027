/*
 * Keeps the table that ties each banner name to its size and position, and searches it from either
 * side: by name to place a banner, by size and position to name one already shown.
 */
#include "game/monetisation/BannerPlacements.h"

#include <array>

#include "sdk/ads/AdDevice.h"

namespace game {
namespace {

using sdk::ads::AdPosition;
using sdk::ads::AdSize;

constexpr std::array<BannerPlacement, 9> kPlacements{{
    {"TopLeft", AdSize::banner(), AdPosition::TopLeft},
    {"TopCenter", AdSize::banner(), AdPosition::Top},
    {"TopRight", AdSize::banner(), AdPosition::TopRight},
    {"BottomLeftSmall", AdSize::banner(), AdPosition::BottomLeft},
    {"BottomLeftLarge", AdSize::mediumRectangle(), AdPosition::BottomLeft},
    {"BottomRight", AdSize::mediumRectangle(), AdPosition::BottomRight},
    {"TopCenterLarge", AdSize::mediumRectangle(), AdPosition::Top},
    {"TopRightLarge", AdSize::mediumRectangle(), AdPosition::TopRight},
    {"TopLeftLarge", AdSize::mediumRectangle(), AdPosition::TopLeft},
}};

}  // namespace

// The span and the pointers returned below refer to this constant table, so they stay valid for
// the whole run and nobody frees them.
std::span<const BannerPlacement> bannerPlacements() {
    return kPlacements;
}

const BannerPlacement* findBannerPlacement(std::string_view name) {
    for (const BannerPlacement& p : kPlacements)
        if (name == p.name) return &p;
    return nullptr;
}

// A medium rectangle at Top gives "TopCenterLarge"; a pair that is not in the table gives null.
const BannerPlacement* bannerPlacementFor(AdSize size, AdPosition position) {
    for (const BannerPlacement& p : kPlacements)
        if (p.size == size && p.position == position) return &p;
    return nullptr;
}

std::optional<std::string> bannerPlacementOnScreen() {
    std::vector<sdk::ads::BannerOnScreen> shown = sdk::ads::AdDevice::get().visibleBanners();
    if (shown.empty()) return std::nullopt;
    const BannerPlacement* p = bannerPlacementFor(shown.back().size, shown.back().position);
    // "(unnamed)" keeps a visible banner with an unlisted pair apart from no banner at all.
    return p ? std::optional<std::string>(p->name) : std::optional<std::string>("(unnamed)");
}

}  // namespace game
