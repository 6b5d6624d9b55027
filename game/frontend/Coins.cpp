#include "game/frontend/Coins.h"

#include <algorithm>
#include <limits>

#include "engine/prefs/Prefs.h"
#include "game/mission/SaveKeys.h"

namespace game {

std::int32_t saturatedAdd(std::int32_t balance, std::int64_t delta) {
    constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
    // Both terms fit in 33 bits once delta is held to the span of an int32 pair.
    const std::int64_t d = std::clamp(delta, kMin - kMax, kMax - kMin);
    return static_cast<std::int32_t>(std::clamp(std::int64_t{balance} + d, kMin, kMax));
}

std::int32_t addCoins(std::int64_t delta) {
    const std::int32_t balance = saturatedAdd(engine::Prefs::GetInt(keys::kCoins), delta);
    engine::Prefs::SetInt(keys::kCoins, balance);
    return balance;
}

}  // namespace game
