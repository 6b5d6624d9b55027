#include "engine/core/FixedStepClock.h"

#include <algorithm>
#include <cmath>

namespace engine {

FixedStepClock::FixedStepClock(double step, int maxStepsPerFrame)
    : step_(step > 0.0 ? step : 1.0 / 60.0), maxSteps_(std::max(1, maxStepsPerFrame)) {}

int FixedStepClock::advance(double realSeconds) {
    if (!(realSeconds > 0.0)) realSeconds = 0.0;  // also catches NaN
    accumulator_ += realSeconds;
    // A hair of rounding must not hold back a step that is due: 1/60 s of real time after
    // 1/60 s of steps is one more step, not one step less a nanosecond.
    const double due = std::floor(accumulator_ / step_ + 1e-9);
    if (due > maxSteps_) {
        dropped_ += static_cast<std::int64_t>(due) - maxSteps_;
        accumulator_ = 0.0;  // start afresh after a stall: no burst, no backlog
        return maxSteps_;
    }
    const int steps = static_cast<int>(due);
    accumulator_ = std::max(0.0, accumulator_ - steps * step_);
    return steps;
}

}  // namespace engine
