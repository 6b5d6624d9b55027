/*
 * Turns a controller JSON file into an immutable-by-use asset whose names are resolved to indices,
 * so animators can step without string searches. load() reads the text and hands it to parse(),
 * which runs the parser and converts exceptions into an error string. The parser reads parameters,
 * then states, then transitions, because transitions refer to the first two by name. Checks made
 * here, such as positive lengths and modes that suit the parameter type, are what the runtime
 * relies on when it skips its own.
 */
#include "engine/anim/AnimatorController.h"

#include <cmath>
#include <fstream>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

namespace engine {

// Returns the same spellings the parser accepts for "type", so error messages show words the
// author can put in the asset.
const char* animParamTypeName(AnimParamType type) {
    switch (type) {
        case AnimParamType::Int:
            return "int";
        case AnimParamType::Float:
            return "float";
        case AnimParamType::Bool:
            return "bool";
        case AnimParamType::Trigger:
            return "trigger";
    }
    return "?";
}

// These strings are part of the file format: condition() compares the asset's "mode" with them, so
// changing one changes which files load.
const char* animConditionModeName(AnimConditionMode mode) {
    switch (mode) {
        case AnimConditionMode::Equals:
            return "Equals";
        case AnimConditionMode::NotEquals:
            return "NotEquals";
        case AnimConditionMode::Greater:
            return "Greater";
        case AnimConditionMode::Less:
            return "Less";
        case AnimConditionMode::True:
            return "True";
        case AnimConditionMode::False:
            return "False";
        case AnimConditionMode::Set:
            return "Set";
    }
    return "?";
}

// A linear search giving the first match, or -1. The parser also calls it on the partly filled
// list to detect duplicates, which keeps names unique in a loaded controller.
int AnimatorController::findParameter(std::string_view name) const {
    for (size_t i = 0; i < parameters_.size(); ++i)
        if (parameters_[i].name == name) return static_cast<int>(i);
    return -1;
}

// Works like findParameter(), including its use on a partly filled list while states are being
// read.
int AnimatorController::findState(std::string_view name) const {
    for (size_t i = 0; i < states_.size(); ++i)
        if (states_[i].name == name) return static_cast<int>(i);
    return -1;
}

// The result is a list of positions in the controller's transitions, in declaration order. An
// index outside the states, such as the -1 of an animator with no state, gives an empty list; it
// is static so the returned reference stays valid.
const std::vector<int>& AnimatorController::transitionsFrom(int state) const {
    static const std::vector<int> kNone;
    if (state < 0 || state >= static_cast<int>(stateTransitions_.size())) return kNone;
    return stateTransitions_[static_cast<size_t>(state)];
}

namespace {

using Json = nlohmann::json;

// Stands for every state as the source of a transition. state() refuses it as a state name so that
// "from" has one meaning.
constexpr std::string_view kAnyStateName = "AnyState";

// Thrown inside the parser only; load()/parse() turn it into the result's error.
struct LoadError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::string inQuotes(std::string_view s) {
    return "\"" + std::string(s) + "\"";
}

// A short rendering of a JSON value for "got ..." in messages.
std::string describe(const Json& v) {
    std::string s = v.dump();
    // Keeps messages short: text of 41 characters or more becomes 37 plus three dots, 40 in all.
    if (s.size() > 40) s = s.substr(0, 37) + "...";
    return std::string(v.type_name()) + " " + s;
}

// Accepts any container whose items have a name, so the same helper lists both states and
// parameters in error messages.
std::string joinNames(const auto& items) {
    std::string out;
    for (const auto& item : items) {
        if (!out.empty()) out += ", ";
        out += item.name;
    }
    return out;
}

}  // namespace

// Builds a controller in one pass and stops at the first problem by throwing LoadError, so a
// caller gets either a complete controller or none. Helpers take the JSON path of the value they
// read, which lets an error point at the exact place in the file.
class AnimatorControllerParser {
public:
    explicit AnimatorControllerParser(std::string_view source) : source_(source) {}

    std::shared_ptr<AnimatorController> parse(const Json& root, std::string defaultName) {
        auto c = std::shared_ptr<AnimatorController>(new AnimatorController());
        // Checking for an object comes first because the key lookups below need one.
        expectObject(root, "", {"name", "parameters", "states", "defaultState", "transitions"});

        c->name_ = root.contains("name") ? string(root["name"], "/name") : std::move(defaultName);

        const Json& params = array(root, "", "parameters", false);
        // Each parameter is appended before the next is read, so parameter() can spot a duplicate
        // among the earlier ones. States below work the same way.
        for (size_t i = 0; i < params.size(); ++i)
            c->parameters_.push_back(parameter(*c, params[i], "/parameters/" + std::to_string(i)));

        const Json& states = array(root, "", "states", true);
        // An animator starts in the default state whenever there are states, so an asset with none
        // is refused here rather than producing an animator that does nothing.
        if (states.empty()) fail("/states", "expected at least one state");
        for (size_t i = 0; i < states.size(); ++i)
            c->states_.push_back(state(*c, states[i], "/states/" + std::to_string(i)));

        // Can be resolved only once the states are known. "AnyState" is not accepted, as an
        // animator must start in a real state.
        if (root.contains("defaultState"))
            c->defaultState_ = stateRef(*c, root["defaultState"], "/defaultState", false);

        // One list per state, including those with no outgoing transitions, so the indexing below
        // stays in range.
        c->stateTransitions_.resize(c->states_.size());
        if (root.contains("transitions")) {
            const Json& ts = array(root, "", "transitions", false);
            for (size_t i = 0; i < ts.size(); ++i) {
                // Taken before the append, so it is the position the new transition will have.
                // Indices are added in rising order, which gives the declaration order that
                // Animator::update() uses as priority. For Idle to Walk, AnyState to Hit, Idle to
                // Run, the AnyState list is [1] and Idle's is [0, 2].
                const int index = static_cast<int>(c->transitions_.size());
                c->transitions_.push_back(
                    transition(*c, ts[i], "/transitions/" + std::to_string(i)));
                const AnimTransition& t = c->transitions_.back();
                if (t.from == kAnyState)
                    c->anyStateTransitions_.push_back(index);
                else
                    c->stateTransitions_[static_cast<size_t>(t.from)].push_back(index);
            }
        }
        return c;
    }

    // Produces text such as "npc.json: /states/0/length: missing"; an empty path, meaning the
    // root, is shown as "/". It does not return, so code after a failed check can assume the check
    // passed.
    [[noreturn]] void fail(const std::string& path, const std::string& what) const {
        throw LoadError(std::string(source_) + ": " + (path.empty() ? "/" : path) + ": " + what);
    }

private:
    // Unknown keys are errors, so a misspelt optional key such as "lenght" or "exittime" is
    // reported instead of leaving a default in place unnoticed.
    void expectObject(const Json& v, const std::string& path,
                      std::initializer_list<std::string_view> allowed) const {
        if (!v.is_object()) fail(path, "expected an object, got " + describe(v));
        for (const auto& [key, value] : v.items()) {
            // Allowed in each checked object, since JSON has no comment syntax of its own.
            if (key == "comment") continue;
            bool known = false;
            for (std::string_view a : allowed) known = known || key == a;
            if (!known) {
                std::string list;
                for (std::string_view a : allowed)
                    list += (list.empty() ? "" : ", ") + std::string(a);
                fail(path + "/" + key, "unknown key (expected one of: " + list + ")");
            }
        }
    }

    const Json& member(const Json& obj, const std::string& path, const char* key) const {
        // The test must come before the lookup: reading a missing key through operator[] on a
        // const nlohmann object is undefined behaviour.
        if (!obj.contains(key)) fail(path + "/" + key, "missing");
        return obj[key];
    }

    const Json& array(const Json& obj, const std::string& path, const char* key,
                      bool required) const {
        // Static so that the reference returned for an absent key outlives the call. Only absence
        // counts as empty; a key present with null fails the array check below.
        static const Json kEmpty = Json::array();
        if (!obj.contains(key)) {
            if (required) fail(path + "/" + key, "missing (expected an array)");
            return kEmpty;
        }
        const Json& v = obj[key];
        if (!v.is_array()) fail(path + "/" + key, "expected an array, got " + describe(v));
        return v;
    }

    std::string string(const Json& v, const std::string& path) const {
        // The type test must stay on the left, because get_ref throws when the value is not a
        // string.
        if (!v.is_string() || v.get_ref<const std::string&>().empty())
            fail(path, "expected a non-empty string, got " + describe(v));
        return v.get<std::string>();
    }

    bool boolean(const Json& v, const std::string& path) const {
        if (!v.is_boolean()) fail(path, "expected true or false, got " + describe(v));
        return v.get<bool>();
    }

    // Accepts integers too, so 2 reads as 2.0. The bound is tested on the double before narrowing:
    // 1e30 fits in a float, while something like 1e39 would not.
    float number(const Json& v, const std::string& path) const {
        if (!v.is_number()) fail(path, "expected a number, got " + describe(v));
        const double d = v.get<double>();
        if (!std::isfinite(d) || std::abs(d) > 1e30) fail(path, "number out of range");
        return static_cast<float>(d);
    }

    int integer(const Json& v, const std::string& path) const {
        // Tests how the number is written, not its value: 3 passes, but 3.0 is a floating-point
        // number in JSON terms here and is refused.
        if (!v.is_number_integer()) fail(path, "expected an integer, got " + describe(v));
        const auto i = v.get<std::int64_t>();
        if (i < INT32_MIN || i > INT32_MAX) fail(path, "integer out of 32-bit range");
        return static_cast<int>(i);
    }

    AnimParameter parameter(const AnimatorController& c, const Json& v, const std::string& path) {
        expectObject(v, path, {"name", "type", "default"});
        AnimParameter p;
        p.name = string(member(v, path, "name"), path + "/name");
        if (c.findParameter(p.name) >= 0)
            fail(path + "/name", "duplicate parameter " + inQuotes(p.name));
        const Json& type = member(v, path, "type");
        const std::string typePath = path + "/type";
        // A type that is not a string matches none of the names below and so ends in the same
        // error as an unknown word.
        const std::string t = type.is_string() ? type.get<std::string>() : std::string();
        if (t == "int")
            p.type = AnimParamType::Int;
        else if (t == "float")
            p.type = AnimParamType::Float;
        else if (t == "bool")
            p.type = AnimParamType::Bool;
        else if (t == "trigger")
            p.type = AnimParamType::Trigger;
        else
            fail(typePath, "expected one of int, float, bool, trigger, got " + describe(type));
        // Read after the type, which decides both the check and the member that receives the
        // value. For an int parameter, a default of 0.5 is an error, not rounded.
        if (v.contains("default")) {
            const Json& d = v["default"];
            const std::string dPath = path + "/default";
            switch (p.type) {
                case AnimParamType::Int:
                    p.defaultValue.intValue = integer(d, dPath);
                    break;
                case AnimParamType::Float:
                    p.defaultValue.floatValue = number(d, dPath);
                    break;
                case AnimParamType::Bool:
                case AnimParamType::Trigger:
                    p.defaultValue.boolValue = boolean(d, dPath);
                    break;
            }
        }
        return p;
    }

    AnimState state(const AnimatorController& c, const Json& v, const std::string& path) {
        expectObject(v, path, {"name", "length", "loop", "speed"});
        AnimState s;
        s.name = string(member(v, path, "name"), path + "/name");
        // stateRef() tests for this name before searching the states, so a state called this could
        // not be named as a source.
        if (s.name == kAnyStateName)
            fail(path + "/name", inQuotes(kAnyStateName) + " is reserved for transitions");
        if (c.findState(s.name) >= 0) fail(path + "/name", "duplicate state " + inQuotes(s.name));
        s.length = number(member(v, path, "length"), path + "/length");
        // Animator::update() divides by the length. The test follows the conversion to float, so a
        // tiny value that rounds to 0 is refused as well, and the negated form would also catch
        // NaN.
        if (!(s.length > 0.0f)) fail(path + "/length", "expected a length in seconds > 0");
        if (v.contains("loop")) s.loop = boolean(v["loop"], path + "/loop");
        if (v.contains("speed")) {
            s.speed = number(v["speed"], path + "/speed");
            // Zero is allowed and holds the state at its current time; transitions without an exit
            // time can still leave it.
            if (s.speed < 0.0f) fail(path + "/speed", "expected a speed >= 0");
        }
        return s;
    }

    // Turns a state name into its index. Since all states are read before this is called, a
    // transition may name states in any order. The transition's "from" is the one use that permits
    // AnyState.
    int stateRef(const AnimatorController& c, const Json& v, const std::string& path,
                 bool allowAny) const {
        const std::string name = string(v, path);
        if (allowAny && name == kAnyStateName) return kAnyState;
        const int index = c.findState(name);
        if (index < 0)
            fail(path, "unknown state " + inQuotes(name) + " (states: " + joinNames(c.states_) +
                           (allowAny ? ", or AnyState" : "") + ")");
        return index;
    }

    AnimCondition condition(const AnimatorController& c, const Json& v, const std::string& path) {
        expectObject(v, path, {"parameter", "mode", "value"});
        AnimCondition cond;
        const std::string name = string(member(v, path, "parameter"), path + "/parameter");
        cond.parameter = c.findParameter(name);
        if (cond.parameter < 0)
            fail(path + "/parameter", "unknown parameter " + inQuotes(name) +
                                          " (parameters: " + joinNames(c.parameters_) + ")");
        const AnimParameter& p = c.parameters_[static_cast<size_t>(cond.parameter)];

        using M = AnimConditionMode;
        // The allowed modes follow from how Animator::conditionHolds() reads values: it picks the
        // member mostly by mode, so a mode that does not suit the type would test the wrong one.
        std::vector<M> allowed;
        switch (p.type) {
            case AnimParamType::Int:
                allowed = {M::Equals, M::NotEquals, M::Greater, M::Less};
                break;
            case AnimParamType::Float:
                // No equality for floats: the runtime's Equals and NotEquals compare intValue.
                allowed = {M::Greater, M::Less};
                break;
            case AnimParamType::Bool:
                allowed = {M::True, M::False};
                break;
            case AnimParamType::Trigger:
                allowed = {M::Set};
                break;
        }
        std::string allowedList;
        for (M m : allowed)
            allowedList +=
                (allowedList.empty() ? "" : ", ") + std::string(animConditionModeName(m));

        // A trigger has a single possible mode, so it may be left out; for the other types the
        // choice changes the meaning and must be written.
        if (!v.contains("mode")) {
            if (p.type != AnimParamType::Trigger)
                fail(path + "/mode", "missing (expected one of: " + allowedList + ")");
            cond.mode = M::Set;
        } else {
            const Json& mode = v["mode"];
            bool found = false;
            for (M m : allowed) {
                if (mode.is_string() && mode.get<std::string>() == animConditionModeName(m)) {
                    cond.mode = m;
                    found = true;
                }
            }
            if (!found)
                fail(path + "/mode", "expected one of " + allowedList + " for " +
                                         animParamTypeName(p.type) + " parameter " +
                                         inQuotes(p.name) + ", got " + describe(mode));
        }

        // Int and float modes compare against a number, so one is required. For bools and triggers
        // the mode says everything, and a "value" is refused rather than ignored.
        const bool needsValue = p.type == AnimParamType::Int || p.type == AnimParamType::Float;
        if (needsValue) {
            const Json& value = member(v, path, "value");
            if (p.type == AnimParamType::Int)
                cond.intValue = integer(value, path + "/value");
            else
                cond.floatValue = number(value, path + "/value");
        } else if (v.contains("value")) {
            fail(path + "/value",
                 std::string("a ") + animParamTypeName(p.type) + " condition takes no value");
        }
        return cond;
    }

    AnimTransition transition(const AnimatorController& c, const Json& v, const std::string& path) {
        expectObject(v, path,
                     {"from", "to", "conditions", "hasExitTime", "exitTime", "duration",
                      "canTransitionToSelf"});
        AnimTransition t;
        t.from = stateRef(c, member(v, path, "from"), path + "/from", true);
        t.to = stateRef(c, member(v, path, "to"), path + "/to", false);
        const Json& conds = array(v, path, "conditions", false);
        for (size_t i = 0; i < conds.size(); ++i)
            t.conditions.push_back(
                condition(c, conds[i], path + "/conditions/" + std::to_string(i)));

        // Giving "exitTime" turns the exit time on, unless "hasExitTime" says otherwise. So
        // exitTime 0.9 alone makes the transition wait for 0.9, while adding hasExitTime false
        // stores 0.9 but canFire() ignores it.
        t.hasExitTime = v.contains("exitTime");
        if (v.contains("hasExitTime"))
            t.hasExitTime = boolean(v["hasExitTime"], path + "/hasExitTime");
        if (v.contains("exitTime")) {
            t.exitTime = number(v["exitTime"], path + "/exitTime");
            if (t.exitTime < 0.0f) fail(path + "/exitTime", "expected a normalised time >= 0");
        }
        if (v.contains("duration")) {
            t.duration = number(v["duration"], path + "/duration");
            if (t.duration < 0.0f) fail(path + "/duration", "expected seconds >= 0");
        }
        if (v.contains("canTransitionToSelf")) {
            t.canTransitionToSelf =
                boolean(v["canTransitionToSelf"], path + "/canTransitionToSelf");
            // Refused even when false, because the runtime consults the flag just for AnyState
            // transitions; an ordinary one may name its own state as target without it.
            if (t.from != kAnyState)
                fail(path + "/canTransitionToSelf", "applies only to transitions from AnyState");
        }
        // With neither, canFire() would be true at once, and the source state would be left on its
        // first update with a positive step.
        if (t.conditions.empty() && !t.hasExitTime)
            fail(path, "a transition needs at least one condition or an exit time");
        return t;
    }

    // A view, not a copy: the caller's text must outlive the parser. parse() meets this by using a
    // temporary parser within one expression.
    std::string_view source_;
};

// Reports failure through the result: on error the message is set and the controller is left
// unassigned, since that assignment happens after the whole parse succeeds.
AnimatorControllerLoadResult AnimatorController::parse(std::string_view json,
                                                       std::string_view source) {
    AnimatorControllerLoadResult result;
    try {
        Json root;
        try {
            root = Json::parse(json.begin(), json.end());
        } catch (const Json::parse_error& e) {
            // Keep nlohmann's "at line L, column C" but drop its exception id prefix.
            std::string what = e.what();
            if (const auto pos = what.find("] ");
                what.starts_with("[json.exception") && pos != std::string::npos)
                what = what.substr(pos + 2);
            throw LoadError(std::string(source) + ": invalid JSON: " + what);
        }
        // Fallback name for an asset without "name": the file name cut at its first dot, so
        // "anim/npc.controller.json" gives "npc". A name that begins with a dot is kept whole, as
        // cutting it would leave nothing.
        std::string stem = std::filesystem::path(std::string(source)).filename().string();
        if (const auto dot = stem.find('.'); dot != std::string::npos && dot > 0) stem.resize(dot);
        result.controller = AnimatorControllerParser(source).parse(root, stem);
    } catch (const LoadError& e) {
        result.error = e.what();
    } catch (const std::exception& e) {
        // Not expected (the parser checks types before reading); still never escape.
        result.error = std::string(source) + ": " + e.what();
    }
    return result;
}

AnimatorControllerLoadResult AnimatorController::load(const std::filesystem::path& file) {
    std::error_code ec;
    std::ifstream in;
    // The error_code overload reports a failed check without throwing, and the test keeps
    // directories from being opened as files. Both cases end in the same "cannot open file"
    // result.
    if (std::filesystem::is_regular_file(file, ec)) in.open(file, std::ios::binary);
    if (!in.is_open()) {
        AnimatorControllerLoadResult result;
        result.error = file.string() + ": cannot open file";
        return result;
    }
    std::ostringstream text;
    // An empty file leaves the text empty, and parse() then reports invalid JSON.
    text << in.rdbuf();
    return parse(text.str(), file.string());
}

}  // namespace engine
