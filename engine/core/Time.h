#pragma once
// Game time of the current world. Headless runs step a fixed frame; scaled time is derived
// from a count of scaled frames times the step, so long runs do not drift.

#include <cstdint>

namespace engine {

struct TimeState {
    double time = 0.0;           // scaled game time, seconds
    double unscaledTime = 0.0;
    float deltaTime = 0.0f;      // scaled step of the current frame
    float unscaledDeltaTime = 0.0f;
    float smoothDeltaTime = 0.0f;
    float timeScale = 1.0f;
    double levelLoadTime = 0.0;  // `time` at the last scene activation
    std::int64_t frameCount = 0;
    double scaledSteps = 0.0;    // sum of time scales over fixed frames
    double unscaledSteps = 0.0;
};

// Static access to the current world's time, as game code reads it.
class Time {
public:
    static float time();
    static double timeAsDouble();
    static float deltaTime();
    static float unscaledDeltaTime();
    static float smoothDeltaTime();
    static float timeScale();
    static void setTimeScale(float scale);  // clamped to >= 0
    static float timeSinceLevelLoad();
    static float unscaledTime();
    static std::int64_t frameCount();
};

}  // namespace engine
