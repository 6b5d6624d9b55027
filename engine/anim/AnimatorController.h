#pragma once
// Animator controllers as data: parameters, states and the transitions between them, loaded from
// a JSON asset (assets/anim/*.controller.json). One controller is shared, read-only, by every
// Animator that plays it; the per-instance state (parameter values, current state, time) lives in
// Animator.
//
// Asset format (every key not marked optional is required; "comment" is allowed in any object):
//   {
//     "name": "npc",                                  // optional, defaults to the file stem
//     "parameters": [ {"name": "AnimState", "type": "int", "default": 0},
//                     {"name": "Attack", "type": "trigger"} ],    // "default" optional
//     "states": [ {"name": "idle", "length": 1.0, "loop": true, "speed": 1.0} ],
//                                                     // loop (false) and speed (1) optional
//     "defaultState": "idle",                         // optional, defaults to the first state
//     "transitions": [
//       { "from": "idle" | "AnyState", "to": "walk",
//         "conditions": [ {"parameter": "AnimState", "mode": "Equals", "value": 1} ],
//         "hasExitTime": false, "exitTime": 1.0,     // normalised time of the source state
//         "duration": 0.1,                           // crossfade seconds, recorded only
//         "canTransitionToSelf": false } ]           // AnyState transitions only
//   }
// Condition modes by parameter type: int Equals/NotEquals/Greater/Less (integer "value"); float
// Greater/Less (number "value"); bool True/False; trigger Set (the mode may be left out).
// "hasExitTime" defaults to whether "exitTime" is given; "exitTime" defaults to 1.
// A transition needs at least one condition or an exit time: one with neither would fire at
// every update.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class AnimParamType : std::uint8_t { Int, Float, Bool, Trigger };

// "int", "float", "bool" or "trigger": the spelling of the asset format.
const char* animParamTypeName(AnimParamType type);

// A parameter value; only the member of the parameter's type is meaningful (triggers use
// boolValue: true while set).
struct AnimParamValue {
    int intValue = 0;
    float floatValue = 0.0f;
    bool boolValue = false;
};

struct AnimParameter {
    std::string name;
    AnimParamType type = AnimParamType::Int;
    AnimParamValue defaultValue;
};

struct AnimState {
    std::string name;
    float length = 1.0f;  // seconds of one pass at speed 1; > 0
    bool loop = false;    // whether the pose repeats; normalised time counts on either way
    float speed = 1.0f;   // playback rate; >= 0
};

enum class AnimConditionMode : std::uint8_t { Equals, NotEquals, Greater, Less, True, False, Set };

const char* animConditionModeName(AnimConditionMode mode);

struct AnimCondition {
    int parameter = 0;  // index into AnimatorController::parameters()
    AnimConditionMode mode = AnimConditionMode::Set;
    int intValue = 0;      // threshold of int conditions
    float floatValue = 0;  // threshold of float conditions
};

// `from` of a transition that may leave any state.
inline constexpr int kAnyState = -1;

struct AnimTransition {
    int from = kAnyState;                   // state index, or kAnyState
    int to = 0;                             // state index
    std::vector<AnimCondition> conditions;  // all must hold
    bool hasExitTime = false;
    float exitTime = 1.0f;  // fires only once the source state's normalised time reaches this
    float duration = 0.0f;  // crossfade seconds: recorded; the runtime switches at once
    bool canTransitionToSelf = false;  // AnyState transitions: may re-enter the current state
};

class AnimatorController;

// Result of loading: a controller, or one line saying what is wrong and where.
struct AnimatorControllerLoadResult {
    std::shared_ptr<const AnimatorController> controller;  // null when loading failed
    std::string error;  // "<source>: <JSON pointer>: <what was expected>"

    explicit operator bool() const { return controller != nullptr; }
};

class AnimatorController {
public:
    // Reads and validates an asset. Never throws; failures come back in the result's error.
    static AnimatorControllerLoadResult load(const std::filesystem::path& file);
    // The same for JSON text; `source` names it in error messages.
    static AnimatorControllerLoadResult parse(std::string_view json, std::string_view source);

    const std::string& name() const { return name_; }
    const std::vector<AnimParameter>& parameters() const { return parameters_; }
    const std::vector<AnimState>& states() const { return states_; }
    const std::vector<AnimTransition>& transitions() const { return transitions_; }
    int defaultState() const { return defaultState_; }

    // Index by exact name, or -1.
    int findParameter(std::string_view name) const;
    int findState(std::string_view name) const;

    // Transition indices in declaration order: those from AnyState, and those leaving `state`.
    const std::vector<int>& anyStateTransitions() const { return anyStateTransitions_; }
    const std::vector<int>& transitionsFrom(int state) const;

private:
    friend class AnimatorControllerParser;
    AnimatorController() = default;

    std::string name_;
    std::vector<AnimParameter> parameters_;
    std::vector<AnimState> states_;
    std::vector<AnimTransition> transitions_;
    int defaultState_ = 0;
    std::vector<int> anyStateTransitions_;
    std::vector<std::vector<int>> stateTransitions_;  // per state
};

}  // namespace engine
