#pragma once
// The coin balance under "Coins". Rewards add and purchases take away; a balance held near the
// limits of a 32-bit integer saturates instead of wrapping, so a large reward can never turn a
// rich player poor.

#include <cstdint>

namespace game {

// balance + delta, held to the int32 range.
std::int32_t saturatedAdd(std::int32_t balance, std::int64_t delta);

// Reads "Coins", writes it back changed by `delta` (held to the int32 range); returns the new
// balance.
std::int32_t addCoins(std::int64_t delta);

}  // namespace game
