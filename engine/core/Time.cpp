/*
 * Forwards static calls to the TimeState of whichever world World::get() returns, so game code
 * needs no world reference.
 */
#include "engine/core/Time.h"

#include <algorithm>

#include "engine/core/World.h"

namespace engine {

float Time::time() { return static_cast<float>(World::get().time().time); }
double Time::timeAsDouble() { return World::get().time().time; }
float Time::deltaTime() { return World::get().time().deltaTime; }
float Time::unscaledDeltaTime() { return World::get().time().unscaledDeltaTime; }
float Time::smoothDeltaTime() { return World::get().time().smoothDeltaTime; }
float Time::timeScale() { return World::get().time().timeScale; }
// A negative scale becomes 0, and so does NaN, since std::max returns its first argument when the
// comparison fails.
void Time::setTimeScale(float scale) { World::get().time().timeScale = std::max(0.0f, scale); }
float Time::timeSinceLevelLoad() {
    // Subtracting in double before narrowing keeps short spans precise late in a run.
    const TimeState& t = World::get().time();
    return static_cast<float>(t.time - t.levelLoadTime);
}
float Time::unscaledTime() { return static_cast<float>(World::get().time().unscaledTime); }
std::int64_t Time::frameCount() { return World::get().time().frameCount; }

}  // namespace engine
