/*
 * Converts between local calendar time and a single 64-bit tick count, and can replace the running
 * reading with a stored one. Readers take no lock: they look at a flag and, when it is set, at the
 * stored ticks. Setters serialise on a mutex. A running reading goes from the system clock through
 * local calendar fields into ticksFromCivil().
 */
#include "engine/platform/Clock.h"

#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>

namespace engine {
namespace {

using std::chrono::days;
using std::chrono::sys_days;
using std::chrono::year_month_day;

const sys_days kEpoch{std::chrono::year{1} / 1 / 1};

std::atomic<bool> gFrozen{false};
// Meaningful only while gFrozen is set.
std::atomic<std::int64_t> gFrozenTicks{0};
std::mutex gWriteMutex;  // setters read-modify-write

std::int64_t clampTicks(std::int64_t t) {
    return std::clamp<std::int64_t>(t, 0, Clock::kMaxTicks);
}

// Goes through the local calendar fields, so the count follows the wall clock and repeats an hour
// when daylight saving ends.
std::int64_t systemTicks() {
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    ::tzset();  // pick up a TZ change
    tm local{};
    ::localtime_r(&ts.tv_sec, &local);
    CivilTime c;
    c.year = local.tm_year + 1900;
    c.month = local.tm_mon + 1;
    c.day = local.tm_mday;
    c.hour = local.tm_hour;
    c.minute = local.tm_min;
    c.second = std::min(local.tm_sec, 59);  // a leap second reads as :59
    // Nanoseconds to ticks: at most 999'999'999 / 100 = 9'999'999, just inside the range
    // ticksFromCivil() accepts.
    c.fraction = static_cast<std::int32_t>(ts.tv_nsec / 100);
    return Clock::ticksFromCivil(c).value_or(0);
}

}  // namespace

std::int64_t Clock::nowTicks() {
    // Acquire pairs with the release in the setters: whoever sees the flag also sees the ticks
    // stored before it.
    if (gFrozen.load(std::memory_order_acquire))
        return gFrozenTicks.load(std::memory_order_relaxed);
    return systemTicks();
}

void Clock::setTicks(std::int64_t ticks) {
    std::lock_guard lock(gWriteMutex);
    gFrozenTicks.store(clampTicks(ticks), std::memory_order_relaxed);
    gFrozen.store(true, std::memory_order_release);
}

void Clock::advanceSeconds(double seconds) {
    std::lock_guard lock(gWriteMutex);
    // Read under the lock, so that two threads advancing at once both count.
    const std::int64_t base = gFrozen.load(std::memory_order_relaxed)
                                  ? gFrozenTicks.load(std::memory_order_relaxed)
                                  : systemTicks();
    // Clamped while still a double, since casting an out-of-range value to an integer is
    // undefined. Base and delta each stay near 3.2e18, so their sum fits in 64 bits.
    const double delta =
        std::clamp(std::round(seconds * static_cast<double>(kTicksPerSecond)),
                   -static_cast<double>(kMaxTicks), static_cast<double>(kMaxTicks));
    gFrozenTicks.store(clampTicks(base + static_cast<std::int64_t>(delta)),
                       std::memory_order_relaxed);
    gFrozen.store(true, std::memory_order_release);
}

void Clock::useSystemTime() {
    std::lock_guard lock(gWriteMutex);
    gFrozen.store(false, std::memory_order_release);
}

bool Clock::isFrozen() {
    return gFrozen.load(std::memory_order_acquire);
}

std::optional<std::int64_t> Clock::ticksFromCivil(const CivilTime& t) {
    if (t.year < 1 || t.year > 9999 || t.month < 1 || t.month > 12 || t.hour < 0 || t.hour > 23 ||
        t.minute < 0 || t.minute > 59 || t.second < 0 || t.second > 59 || t.fraction < 0 ||
        t.fraction >= kTicksPerSecond)
        return std::nullopt;
    const year_month_day ymd{std::chrono::year{t.year},
                             std::chrono::month{static_cast<unsigned>(t.month)},
                             std::chrono::day{static_cast<unsigned>(std::max(t.day, 0))}};
    // ok() knows month lengths and leap years: 29 February passes for 2024 and fails for 2023.
    if (t.day < 1 || !ymd.ok()) return std::nullopt;
    const std::int64_t dayCount = (sys_days{ymd} - kEpoch).count();
    const std::int64_t secondOfDay = (t.hour * 60 + t.minute) * 60 + t.second;
    // 0001-01-02 00:00:01 gives 1 * 864'000'000'000 + 1 * 10'000'000 = 864'010'000'000.
    return dayCount * kTicksPerDay + secondOfDay * kTicksPerSecond + t.fraction;
}

CivilTime Clock::civilFromTicks(std::int64_t ticks) {
    ticks = clampTicks(ticks);
    const std::int64_t dayCount = ticks / kTicksPerDay;
    std::int64_t rest = ticks % kTicksPerDay;
    const year_month_day ymd{kEpoch + days{dayCount}};
    CivilTime c;
    c.year = static_cast<int>(ymd.year());
    c.month = static_cast<int>(static_cast<unsigned>(ymd.month()));
    c.day = static_cast<int>(static_cast<unsigned>(ymd.day()));
    // Peels off the smallest unit first; each division leaves the rest in the next larger unit.
    c.fraction = static_cast<std::int32_t>(rest % kTicksPerSecond);
    rest /= kTicksPerSecond;
    c.second = static_cast<int>(rest % 60);
    rest /= 60;
    c.minute = static_cast<int>(rest % 60);
    c.hour = static_cast<int>(rest / 60);
    return c;
}

}  // namespace engine
