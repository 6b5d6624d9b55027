/*
 * Widens each sum or product to 64 bits, then clamps it to the 32-bit range through held(). The
 * balance lives in the settings store alone, so add() reads it, changes it and writes it back.
 */
#include "game/mission/Coins.h"

#include <limits>
#include <string>

#include "engine/core/Log.h"
#include "engine/prefs/Prefs.h"
#include "game/mission/SaveKeys.h"

namespace game::coins {

namespace {

constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();

}  // namespace

std::int32_t held(std::int64_t v) {
    return static_cast<std::int32_t>(v < kMin ? kMin : v > kMax ? kMax : v);
}

std::int32_t times(std::int32_t count, std::int32_t unit) {
    return held(std::int64_t{count} * unit);  // 32 × 32 bits always fits in 64
}

std::int32_t total(std::initializer_list<std::int32_t> parts, std::string_view what) {
    std::int64_t sum = 0;  // a handful of 32-bit parts cannot overflow 64 bits
    for (const std::int32_t p : parts) sum += p;
    const std::int32_t result = held(sum);
    // A difference means held() had to clamp, which is the one case worth logging.
    if (result != sum)
        engine::Log::warning("coins: " + std::string(what) + " of " + std::to_string(sum) +
                             " is held at " + std::to_string(result));
    return result;
}

std::int32_t add(std::int64_t amount) {
    const std::int32_t before = engine::Prefs::GetInt(keys::kCoins);
    // The amount is clamped before the addition, so adding two 32-bit values cannot overflow here.
    // A balance of 2,147,483,600 plus 100 gives 2,147,483,700, which is then held at
    // 2,147,483,647.
    const std::int64_t wanted = std::int64_t{before} + held(amount);
    const std::int32_t after = held(wanted);
    if (after != wanted)
        engine::Log::warning("coins: " + std::to_string(before) + (amount < 0 ? " - " : " + ") +
                             std::to_string(amount < 0 ? -amount : amount) +
                             " passes the largest balance; the balance stays at " +
                             std::to_string(after));
    engine::Prefs::SetInt(keys::kCoins, after);
    return after;
}

}  // namespace game::coins
