#include "game/frontend/Coins.h"

#include <algorithm>
#include <limits>

#include "game/mission/Coins.h"

namespace game {

std::int32_t saturatedAdd(std::int32_t balance, std::int64_t delta) {
    constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
    // Both terms fit in 33 bits once delta is held to the span of an int32 pair.
    const std::int64_t d = std::clamp(delta, kMin - kMax, kMax - kMin);
    return static_cast<std::int32_t>(std::clamp(std::int64_t{balance} + d, kMin, kMax));
}

std::int32_t addCoins(std::int64_t delta) {
    return coins::add(delta);  // the one place that writes the balance, and logs a saturation
}

}  // namespace game
