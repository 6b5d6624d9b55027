/*
 * Runs a state machine over a controller it shares and does not modify: callers set parameters by
 * name, and each update() moves the current state's clock, then takes at most one transition.
 * Values sit in an array ordered like the controller's parameters, so lookup() resolves names at
 * the public calls while conditions use stored indices. update() tests candidates with canFire()
 * and passes the first match to fire(). These helpers do not check for a null controller; they
 * rely on update() having found a current state first.
 */
#include "engine/anim/Animator.h"

#include <cmath>

#include "engine/core/Log.h"

namespace engine {
namespace {

// Float steps summed over a one-shot's frames land a hair under 1.0; an exit time of 1 must
// still fire on the frame the clip ends.
constexpr double kExitTimeEpsilon = 1e-6;

// Needs static storage because currentStateName() returns a reference to it.
const std::string kNoState;

}  // namespace

// Parameters are filled first so that values_ matches the controller's list before a condition can
// index it. Without a controller or states, current_ stays -1 and update() stops early.
Animator::Animator(std::shared_ptr<const AnimatorController> controller)
    : controller_(std::move(controller)) {
    if (!controller_) return;
    resetParameters();
    if (!controller_->states().empty()) {
        current_ = controller_->defaultState();
        entered_ = true;
    }
}

// The whole message is the key, so one unknown name used in both setFloat and getFloat logs twice,
// while the same call repeated each frame logs once.
void Animator::warnOnce(const std::string& message) const {
    if (!warned_.insert(message).second) return;
    Log::warning("animator \"" + (controller_ ? controller_->name() : std::string()) +
                 "\": " + message);
}

int Animator::lookup(std::string_view name, AnimParamType type, const char* op) const {
    const int index = controller_ ? controller_->findParameter(name) : -1;
    if (index < 0) {
        warnOnce(std::string(op) + ": no parameter \"" + std::string(name) + "\"");
        return -1;
    }
    const AnimParamType actual = controller_->parameters()[static_cast<size_t>(index)].type;
    // Each setter writes the member for its own type, so a mismatch must stop here or the value
    // would land where conditions do not read it.
    if (actual != type) {
        warnOnce(std::string(op) + ": parameter \"" + std::string(name) + "\" is " +
                 animParamTypeName(actual) + ", not " + animParamTypeName(type));
        return -1;
    }
    return index;
}

void Animator::setInteger(std::string_view name, int value) {
    if (const int i = lookup(name, AnimParamType::Int, "setInteger"); i >= 0)
        values_[static_cast<size_t>(i)].intValue = value;
}

void Animator::setFloat(std::string_view name, float value) {
    if (const int i = lookup(name, AnimParamType::Float, "setFloat"); i >= 0)
        values_[static_cast<size_t>(i)].floatValue = value;
}

void Animator::setBool(std::string_view name, bool value) {
    if (const int i = lookup(name, AnimParamType::Bool, "setBool"); i >= 0)
        values_[static_cast<size_t>(i)].boolValue = value;
}

// Triggers are not counted: setting one twice before an update still allows a single firing.
void Animator::setTrigger(std::string_view name) {
    if (const int i = lookup(name, AnimParamType::Trigger, "setTrigger"); i >= 0)
        values_[static_cast<size_t>(i)].boolValue = true;
}

void Animator::resetTrigger(std::string_view name) {
    if (const int i = lookup(name, AnimParamType::Trigger, "resetTrigger"); i >= 0)
        values_[static_cast<size_t>(i)].boolValue = false;
}

int Animator::getInteger(std::string_view name) const {
    const int i = lookup(name, AnimParamType::Int, "getInteger");
    return i >= 0 ? values_[static_cast<size_t>(i)].intValue : 0;
}

float Animator::getFloat(std::string_view name) const {
    const int i = lookup(name, AnimParamType::Float, "getFloat");
    return i >= 0 ? values_[static_cast<size_t>(i)].floatValue : 0.0f;
}

bool Animator::getBool(std::string_view name) const {
    const int i = lookup(name, AnimParamType::Bool, "getBool");
    return i >= 0 && values_[static_cast<size_t>(i)].boolValue;
}

bool Animator::isTriggerSet(std::string_view name) const {
    const int i = lookup(name, AnimParamType::Trigger, "isTriggerSet");
    return i >= 0 && values_[static_cast<size_t>(i)].boolValue;
}

bool Animator::hasParameter(std::string_view name) const {
    return controller_ && controller_->findParameter(name) >= 0;
}

void Animator::resetParameters() {
    values_.clear();
    if (!controller_) return;
    for (const AnimParameter& p : controller_->parameters()) {
        AnimParamValue v = p.defaultValue;
        // The asset may give a trigger a default of true; it starts cleared all the same.
        if (p.type == AnimParamType::Trigger) v.boolValue = false;
        values_.push_back(v);
    }
}

// The index needs no range check because the controller parser resolved it from a declared
// parameter. Equality can read intValue alone since the parser allows those modes just for ints.
bool Animator::conditionHolds(const AnimCondition& c) const {
    const AnimParamValue& v = values_[static_cast<size_t>(c.parameter)];
    const bool isFloat =
        controller_->parameters()[static_cast<size_t>(c.parameter)].type == AnimParamType::Float;
    switch (c.mode) {
        case AnimConditionMode::Equals:
            return v.intValue == c.intValue;
        case AnimConditionMode::NotEquals:
            return v.intValue != c.intValue;
        case AnimConditionMode::Greater:
            return isFloat ? v.floatValue > c.floatValue : v.intValue > c.intValue;
        case AnimConditionMode::Less:
            return isFloat ? v.floatValue < c.floatValue : v.intValue < c.intValue;
        case AnimConditionMode::True:
        case AnimConditionMode::Set:
            return v.boolValue;
        case AnimConditionMode::False:
            return !v.boolValue;
    }
    return false;
}

bool Animator::canFire(const AnimTransition& t) const {
    // Time is a running total, so an exit time once passed stays passed: with exitTime 0.5, a
    // condition that turns true at 1.2 fires at once, not at 1.5. The margin lets 0.9999995 count
    // as 1.
    if (t.hasExitTime && normalizedTime_ + kExitTimeEpsilon < static_cast<double>(t.exitTime))
        return false;
    for (const AnimCondition& c : t.conditions)
        if (!conditionHolds(c)) return false;
    return true;
}

void Animator::fire(const AnimTransition& t) {
    for (const AnimCondition& c : t.conditions) {
        if (controller_->parameters()[static_cast<size_t>(c.parameter)].type ==
            AnimParamType::Trigger)
            values_[static_cast<size_t>(c.parameter)].boolValue = false;
    }
    current_ = t.to;
    // Overshoot is dropped: leaving at 1.05 starts the next state at 0, not 0.05.
    normalizedTime_ = 0.0;
    lastTransitionDuration_ = t.duration;
    entered_ = true;
}

void Animator::update(float dt) {
    entered_ = false;
    if (current_ < 0 || !std::isfinite(dt) || dt <= 0.0f) return;

    const AnimState& state = controller_->states()[static_cast<size_t>(current_)];
    // With dt 0.5, state speed 2, animator speed 1 and length 4, time grows by 0.25. The parser
    // requires length > 0, so the division is defined. An animator speed of 0 adds nothing, yet
    // transitions are still checked.
    normalizedTime_ += static_cast<double>(dt) * state.speed * speed_ / state.length;

    const auto& transitions = controller_->transitions();
    for (int index : controller_->anyStateTransitions()) {
        const AnimTransition& t = transitions[static_cast<size_t>(index)];
        // Without this skip, an AnyState transition on a bool that stays true would restart its
        // target at each update and hold it at time 0.
        if (t.to == current_ && !t.canTransitionToSelf) continue;
        if (canFire(t)) {
            fire(t);
            return;
        }
    }
    for (int index : controller_->transitionsFrom(current_)) {
        const AnimTransition& t = transitions[static_cast<size_t>(index)];
        if (canFire(t)) {
            fire(t);
            return;
        }
    }
}

bool Animator::play(std::string_view stateName, float normalizedTime) {
    const int index = controller_ ? controller_->findState(stateName) : -1;
    if (index < 0) {
        warnOnce("play: no state \"" + std::string(stateName) + "\"");
        return false;
    }
    current_ = index;
    // NaN, infinite and negative start times become 0; values above 1 are kept as passes already
    // completed.
    normalizedTime_ = std::isfinite(normalizedTime) && normalizedTime > 0.0f ? normalizedTime : 0.0;
    lastTransitionDuration_ = 0.0f;
    entered_ = true;
    return true;
}

void Animator::setSpeed(float speed) {
    // NaN or infinity would otherwise spread into normalizedTime_ and stay there.
    speed_ = std::isfinite(speed) && speed > 0.0f ? speed : 0.0f;
}

const std::string& Animator::currentStateName() const {
    if (current_ < 0) return kNoState;
    return controller_->states()[static_cast<size_t>(current_)].name;
}

float Animator::stateLength() const {
    return current_ < 0 ? 0.0f : controller_->states()[static_cast<size_t>(current_)].length;
}

bool Animator::stateLoops() const {
    return current_ >= 0 && controller_->states()[static_cast<size_t>(current_)].loop;
}

}  // namespace engine
