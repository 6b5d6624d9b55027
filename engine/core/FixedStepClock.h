#pragma once
// Turns the real time between displayed frames into a whole number of fixed simulation steps.
// The windowed game runs the same fixed step as every headless run, so what the tests see is what
// a player gets: no frame-rate-dependent movement and no tunnelling on a slow frame. What is left
// over after the due steps is the fraction of a step the display is ahead of the simulation; the
// view draws that far between the last two steps.

#include <cstdint>

namespace engine {

class FixedStepClock {
public:
    // `step`: seconds of simulation per step (> 0). `maxStepsPerFrame`: the most steps one
    // displayed frame may run (>= 1); after a stall (a breakpoint, a dragged window, a slow
    // machine) the time beyond it is dropped rather than replayed as a burst.
    explicit FixedStepClock(double step = 1.0 / 60.0, int maxStepsPerFrame = 5);

    // Adds `realSeconds` of elapsed real time (negative counts as 0) and returns how many fixed
    // steps are due now.
    int advance(double realSeconds);

    // How far the present lies between the last step and the next one, in [0, 1).
    float alpha() const { return static_cast<float>(accumulator_ / step_); }

    double step() const { return step_; }
    int maxStepsPerFrame() const { return maxSteps_; }
    // Steps skipped by the catch-up cap since the clock started.
    std::int64_t droppedSteps() const { return dropped_; }

private:
    double step_;
    int maxSteps_;
    double accumulator_ = 0.0;
    std::int64_t dropped_ = 0;
};

}  // namespace engine
