#pragma once
// The runtime of one animator: parameter values, the current base-layer state and its normalised
// time, driven by an AnimatorController shared with other animators. No poses are computed here;
// the renderer (windowed builds) and the game read the state name and time.
//
// update(dt), in this order:
//   1. The "entered this update" flag is cleared.
//   2. The current state's normalised time advances by dt × state speed × animator speed ÷ length.
//      It keeps counting past 1 for every state: for a looping state the integer part is the
//      number of completed loops (1.3 = 30 % into the second loop); a one-shot holds its last
//      pose while the count goes on, so "normalisedTime >= 1" means it has played through.
//   3. Transitions are evaluated: AnyState transitions first, then those leaving the current
//      state, each group in declaration order. The first whose conditions all hold, and whose
//      exit time (if it has one) has been reached (normalised time >= exitTime), fires; at most one
//      fires per update. An AnyState transition to the current state is skipped unless it
//      canTransitionToSelf.
//   4. Firing consumes (resets) the triggers named in that transition's conditions, switches to
//      the destination with normalised time 0 and raises the "entered" flag. The crossfade
//      duration is recorded but not blended.
// A trigger that fires nothing stays set until a transition consumes it or resetTrigger().
// update() with dt <= 0 (paused) or a non-finite dt changes nothing but the entered flag.
//
// Unknown parameter names and setters of the wrong type log one warning per name and change
// nothing; getters then read 0 / false.

#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/AnimatorController.h"

namespace engine {

class Animator {
public:
    // Starts in the controller's default state with default parameter values. A null controller
    // gives an animator with no states (names read "", every call is harmless).
    explicit Animator(std::shared_ptr<const AnimatorController> controller);

    const std::shared_ptr<const AnimatorController>& controller() const { return controller_; }

    // --- Parameters
    void setInteger(std::string_view name, int value);
    void setFloat(std::string_view name, float value);
    void setBool(std::string_view name, bool value);
    void setTrigger(std::string_view name);
    void resetTrigger(std::string_view name);
    int getInteger(std::string_view name) const;
    float getFloat(std::string_view name) const;
    bool getBool(std::string_view name) const;
    bool isTriggerSet(std::string_view name) const;
    bool hasParameter(std::string_view name) const;
    // Parameters back to their defaults, triggers cleared; the state is kept.
    void resetParameters();

    // --- Playback
    void update(float dt);
    // Forces a state from the given normalised time (no transition, no triggers consumed).
    // Returns false and logs a warning when the controller has no such state.
    bool play(std::string_view stateName, float normalizedTime = 0.0f);
    // Multiplies every state's speed (default 1; negative values are taken as 0).
    void setSpeed(float speed);
    float speed() const { return speed_; }

    // --- Current base-layer state
    const std::string& currentStateName() const;
    int currentState() const { return current_; }  // index into controller states, -1 if none
    bool isName(std::string_view stateName) const { return currentStateName() == stateName; }
    float normalizedTime() const { return static_cast<float>(normalizedTime_); }
    float stateLength() const;  // seconds of one pass of the current state, 0 if none
    bool stateLoops() const;
    // True when the current state was entered by the last update() (a transition), or by
    // play() or construction since then.
    bool stateEnteredThisUpdate() const { return entered_; }
    // Crossfade seconds of the transition that entered the current state (0 after play()).
    float lastTransitionDuration() const { return lastTransitionDuration_; }

private:
    // Index of a parameter of the given type, or -1 after warning once about the name.
    int lookup(std::string_view name, AnimParamType type, const char* op) const;
    bool conditionHolds(const AnimCondition& c) const;
    bool canFire(const AnimTransition& t) const;
    void fire(const AnimTransition& t);
    void warnOnce(const std::string& message) const;

    std::shared_ptr<const AnimatorController> controller_;
    std::vector<AnimParamValue> values_;  // parallel to the controller's parameters
    int current_ = -1;
    double normalizedTime_ = 0.0;  // double: long loops must not lose frame steps
    float speed_ = 1.0f;
    float lastTransitionDuration_ = 0.0f;
    bool entered_ = false;
    mutable std::set<std::string, std::less<>> warned_;  // messages already logged
};

}  // namespace engine
