#pragma once
// Coin arithmetic that cannot wrap. The balance is a 32-bit int in the settings store; a reward
// added to a balance near 2,147,483,647 (or a count of kills times its reward) would wrap to a
// large negative number, so every sum here is done in 64 bits and held to the int range, and
// the log says when it had to hold. Everything that pays or charges coins goes through add().

#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace game::coins {

inline constexpr std::int32_t kMaxCoins = 2147483647;

// `v` held to the range of a 32-bit int.
std::int32_t held(std::int64_t v);

// count × unit (a kill count times its reward), held.
std::int32_t times(std::int32_t count, std::int32_t unit);

// The parts of a reward added up, held; `what` names the sum in the log line if it had to hold.
std::int32_t total(std::initializer_list<std::int32_t> parts, std::string_view what);

// Coins ← Coins + amount (negative to charge), read and written through the settings store.
// A result beyond the int range stays at its limit and is logged. Returns the new balance.
std::int32_t add(std::int64_t amount);

}  // namespace game::coins
