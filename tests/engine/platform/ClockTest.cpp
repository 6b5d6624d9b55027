/*
 * Checks the conversion between calendar fields and tick counts, and then the process-wide clock
 * that hands out such counts. Ticks start at 0 on 1 January of year 1 and run at ten million a
 * second. The conversion tests need no setup, as they work on fixed values. The clock tests share
 * static state: setting or advancing the clock freezes it, so their fixture returns it to system
 * time after each one.
 */
#include "engine/platform/Clock.h"

#include <gtest/gtest.h>
#include <time.h>

#include "PlatformTestSupport.h"

namespace {

using engine::CivilTime;
using engine::Clock;

// A calendar time and its tick count, checked in both directions so that an error in one
// conversion cannot hide behind the same error in the other.
struct KnownDate {
    CivilTime civil;
    std::int64_t ticks;
};

// Reference values from an independent proleptic Gregorian implementation.
const KnownDate kKnownDates[] = {
    {{1, 1, 1, 0, 0, 0, 0}, 0},
    {{2000, 1, 1, 0, 0, 0, 0}, 630822816000000000},
    {{1970, 1, 1, 0, 0, 0, 0}, 621355968000000000},
    {{2000, 2, 29, 12, 34, 56, 7890000}, 630874244967890000},  // leap day of a century leap year
    {{1900, 3, 1, 0, 0, 0, 0}, 599317056000000000},            // 1900 has no 29 February
    {{1600, 2, 29, 6, 0, 0, 0}, 504646200000000000},
    {{2024, 12, 31, 23, 59, 59, 9999999}, 638712863999999999},
    {{9999, 12, 31, 23, 59, 59, 9999999}, Clock::kMaxTicks},
};

TEST(Clock, CivilTimesConvertToKnownTickCountsAndBack) {
    for (const KnownDate& d : kKnownDates) {
        // The result is an optional compared directly with a number: an empty one is simply
        // unequal, so a rejected date fails the check without being dereferenced.
        EXPECT_EQ(Clock::ticksFromCivil(d.civil), d.ticks)
            << d.civil.year << "-" << d.civil.month << "-" << d.civil.day;
        EXPECT_EQ(Clock::civilFromTicks(d.ticks), d.civil) << d.ticks;
    }
    // Consecutive days across a month end and a year end.
    EXPECT_EQ(*Clock::ticksFromCivil({2023, 3, 1}) - *Clock::ticksFromCivil({2023, 2, 28}),
              Clock::kTicksPerDay);
    // 2024 has a 29 February between these two dates, hence two days where the same dates in 2023
    // are one day apart.
    EXPECT_EQ(*Clock::ticksFromCivil({2024, 3, 1}) - *Clock::ticksFromCivil({2024, 2, 28}),
              2 * Clock::kTicksPerDay);
    EXPECT_EQ(*Clock::ticksFromCivil({2025, 1, 1}) -
                  *Clock::ticksFromCivil({2024, 12, 31, 23, 59, 59, 9999999}),
              1);
}

TEST(Clock, InvalidCivilFieldsGiveNothing) {
    // Each row puts one field out of range, and the trailing fields left out take their defaults.
    // Some days are wrong just for their month or year: 29 February fails in 2023 and in 1900, and
    // 31 fails in April. Hour 24 and second 60 are refused too, not carried into the next day or
    // minute.
    const CivilTime invalid[] = {
        {0, 1, 1},
        {10000, 1, 1},
        {2023, 0, 1},
        {2023, 13, 1},
        {2023, 1, 0},
        {2023, 1, 32},
        {2023, 2, 29},
        {1900, 2, 29},
        {2023, 4, 31},
        {2023, 1, 1, 24},
        {2023, 1, 1, -1},
        {2023, 1, 1, 0, 60},
        {2023, 1, 1, 0, 0, 60},
        {2023, 1, 1, 0, 0, 0, 10000000},
        {2023, 1, 1, 0, 0, 0, -1},
    };
    for (const CivilTime& c : invalid)
        EXPECT_FALSE(Clock::ticksFromCivil(c).has_value())
            << c.year << "-" << c.month << "-" << c.day << " " << c.hour << ":" << c.minute << ":"
            << c.second;
}

TEST(Clock, TicksOutsideTheCalendarAreHeldToIt) {
    // Unlike bad calendar fields, which give nothing, ticks out of range are clamped: -5 becomes
    // tick 0, midnight on the first day, and a count past the end becomes the last representable
    // tick.
    EXPECT_EQ(Clock::civilFromTicks(-5), (CivilTime{1, 1, 1}));
    EXPECT_EQ(Clock::civilFromTicks(INT64_MAX), Clock::civilFromTicks(Clock::kMaxTicks));
}

class ClockOverride : public ::testing::Test {
protected:
    // The clock is static, so a frozen time would otherwise leak into whichever test runs next.
    void TearDown() override { Clock::useSystemTime(); }
};

TEST_F(ClockOverride, ASetClockStandsStillAndMovesOnlyWhenAdvanced) {
    const std::int64_t start = *Clock::ticksFromCivil({2024, 5, 1, 23, 59, 30});
    Clock::setTicks(start);
    EXPECT_TRUE(Clock::isFrozen());
    EXPECT_EQ(Clock::nowTicks(), start);
    EXPECT_EQ(Clock::nowTicks(), start);
    // 23:59:30 plus 30.5 s passes midnight by half a second, which is 5,000,000 ticks into 2 May.
    Clock::advanceSeconds(30.5);
    EXPECT_EQ(Clock::civilFromTicks(Clock::nowTicks()), (CivilTime{2024, 5, 2, 0, 0, 0, 5000000}));
    // One day and half a second back from 00:00:00.5 on 2 May lands exactly on midnight of 1 May,
    // which shows that fractions survive the steps without drift.
    Clock::advanceSeconds(-86400.0 - 0.5);
    EXPECT_EQ(Clock::civilFromTicks(Clock::nowTicks()), (CivilTime{2024, 5, 1}));
    // Time is held at tick 0 from below, both when it is set directly and when it is stepped back.
    Clock::setTicks(-1);
    EXPECT_EQ(Clock::nowTicks(), 0);
    Clock::advanceSeconds(-1.0);
    EXPECT_EQ(Clock::nowTicks(), 0);
}

TEST_F(ClockOverride, AdvancingARunningClockFreezesItAtTheCurrentTimePlusTheStep) {
    const std::int64_t before = Clock::nowTicks();
    Clock::advanceSeconds(3600.0);
    EXPECT_TRUE(Clock::isFrozen());
    // The clock ran on between the first reading and the freeze, so the difference is at least the
    // hour and may be slightly more. The upper bound leaves a minute for a slow machine.
    const std::int64_t moved = Clock::nowTicks() - before;
    EXPECT_GE(moved, 3600 * Clock::kTicksPerSecond);
    EXPECT_LT(moved, 3660 * Clock::kTicksPerSecond);
}

// The running clock reads local time: the same instant under two time zones differs by the offset.
TEST_F(ClockOverride, TheRunningClockFollowsTheLocalTimeZone) {
    std::int64_t utc = 0;
    std::int64_t east3 = 0;
    {
        // With a zero offset local time equals UTC, so the clock can be compared with what
        // gmtime_r gives for the same moment.
        platform_test::ScopedEnv tz("TZ", "UTC0");
        utc = Clock::nowTicks();
        const time_t now = ::time(nullptr);
        tm g{};
        ::gmtime_r(&now, &g);
        // In tm the year counts from 1900 and the month from 0, while CivilTime takes both as
        // written on a calendar.
        const std::int64_t expected = *Clock::ticksFromCivil(
            {g.tm_year + 1900, g.tm_mon + 1, g.tm_mday, g.tm_hour, g.tm_min, g.tm_sec});
        EXPECT_LT(std::llabs(utc - expected), 5 * Clock::kTicksPerSecond);
    }
    {
        // The tzset call after this block runs once TZ has been put back, so the C library returns
        // to the outer zone and later tests do not inherit this one.
        platform_test::ScopedEnv tz("TZ", "XYZ-3");  // POSIX form: three hours east of UTC
        east3 = Clock::nowTicks();
    }
    ::tzset();
    // The two readings are taken moments apart, so the difference is three hours, 10,800 s, give
    // or take five seconds.
    const std::int64_t offset = east3 - utc;
    EXPECT_GT(offset, (3 * 3600 - 5) * Clock::kTicksPerSecond);
    EXPECT_LT(offset, (3 * 3600 + 5) * Clock::kTicksPerSecond);
    EXPECT_FALSE(Clock::isFrozen());
}

}  // namespace
