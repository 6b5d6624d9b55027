/*
 * Checks how a clock turns uneven real frame times into whole fixed steps. Each advance() returns
 * the steps now due and carries the remainder forward, which alpha() reports as a fraction of a
 * step. Steps beyond the limit given at construction are discarded and counted, so a long stall
 * can't pile up work.
 */
#include "engine/core/FixedStepClock.h"

#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

namespace engine {
namespace {

constexpr double kStep = 1.0 / 60.0;

struct ClockCase {
    const char* name;
    std::vector<double> frames;  // real seconds between displayed frames
    int steps;                   // steps due over all of them
    float alpha;                 // where the last frame lies between steps
    std::int64_t dropped;
};

TEST(FixedStepClock, TurnsRealFrameTimesIntoWholeFixedSteps) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // In the stall case 0.5 s owes 30 steps: 5 run, 25 are dropped, and the next frame adds one,
    // making 6. In the slow case 2.5 steps run as 2 and leave an alpha of 0.5.
    const ClockCase cases[] = {
        {"one display frame a step", {kStep, kStep, kStep}, 3, 0.0f, 0},
        {"a 120 Hz display steps every other frame", {kStep / 2, kStep / 2, kStep / 2}, 1, 0.5f, 0},
        {"a slow frame runs the steps it owes", {2.5 * kStep}, 2, 0.5f, 0},
        {"a stall is capped and its backlog dropped", {0.5, kStep}, 6, 0.0f, 25},
        {"negative and NaN times count as none", {-1.0, nan, kStep}, 1, 0.0f, 0},
    };
    for (const ClockCase& c : cases) {
        FixedStepClock clock(kStep, 5);
        int steps = 0;
        for (double f : c.frames) steps += clock.advance(f);
        EXPECT_EQ(steps, c.steps) << c.name;
        EXPECT_NEAR(clock.alpha(), c.alpha, 1e-4) << c.name;
        EXPECT_EQ(clock.droppedSteps(), c.dropped) << c.name;
    }
}

TEST(FixedStepClock, AMinuteOfDisplayFramesIsExactlyAMinuteOfSteps) {
    // Frame times as an uneven display delivers them must not drift against the step.
    FixedStepClock clock(kStep, 5);
    // One cycle is 0.0663 s, so 900 cycles make 59.67 s, or 3580 whole steps. No frame owes more
    // than two, so the limit of 5 never drops any.
    const double frames[] = {0.016, 0.017, 0.0168, 0.0165};
    long long steps = 0;
    double real = 0.0;
    for (int i = 0; i < 3600; ++i) {
        steps += clock.advance(frames[i % 4]);
        real += frames[i % 4];
    }
    EXPECT_EQ(steps, static_cast<long long>(std::floor(real / kStep + 1e-9)));
    EXPECT_GE(clock.alpha(), 0.0f);
    EXPECT_LT(clock.alpha(), 1.0f);
}

}  // namespace
}  // namespace engine
