#pragma once
// The local date-time clock: 100-nanosecond ticks since 0001-01-01 00:00 local time, on the
// proleptic Gregorian calendar (the tick count that .NET's DateTime uses).
//
// Running: reads the system clock and the local time zone (TZ is honoured) at every call.
// Frozen: after setTicks() or advanceSeconds() the clock stands still and moves only by
// advanceSeconds(), so headless runs and scenarios are deterministic. useSystemTime() unfreezes.

#include <compare>
#include <cstdint>
#include <optional>

namespace engine {

struct CivilTime {
    int year = 1;               // 1..9999
    int month = 1;              // 1..12
    int day = 1;                // 1..31, valid for the month
    int hour = 0;               // 0..23
    int minute = 0;             // 0..59
    int second = 0;             // 0..59
    std::int32_t fraction = 0;  // ticks within the second, 0..9'999'999

    auto operator<=>(const CivilTime&) const = default;
};

class Clock {
public:
    static constexpr std::int64_t kTicksPerSecond = 10'000'000;
    static constexpr std::int64_t kTicksPerDay = 86'400 * kTicksPerSecond;
    static constexpr std::int64_t kMaxTicks =
        3'155'378'975'999'999'999;  // 9999-12-31 23:59:59.9999999

    static std::int64_t nowTicks();

    // Freezes the clock at `ticks` (held in 0..kMaxTicks).
    static void setTicks(std::int64_t ticks);
    // Freezes the clock at its current reading if it is running, then moves it (negative goes
    // back).
    static void advanceSeconds(double seconds);
    static void useSystemTime();
    static bool isFrozen();

    // Nothing for a field out of its range (month 13, 30 February, hour 24 ...).
    static std::optional<std::int64_t> ticksFromCivil(const CivilTime& time);
    // Ticks outside 0..kMaxTicks are held to that range.
    static CivilTime civilFromTicks(std::int64_t ticks);
};

}  // namespace engine
