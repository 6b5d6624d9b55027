/*
 * Checks how controller JSON becomes an AnimatorController, and how bad input is reported. One
 * test parses a full document and reads back parameters, states and transitions; another leaves
 * out the optional root keys to see their fallbacks. A parameterised test then feeds in a table of
 * broken documents, mostly built by splicing one fault into the valid fragments below, and
 * compares the error text. The last tests go through load() with real paths: a missing file, a
 * directory, and the assets in the source tree. A result converts to false on failure, with a null
 * controller and the reason in error.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "engine/anim/AnimatorController.h"

namespace engine {
namespace {

// A valid controller to break one piece at a time. Placeholders: PARAMS, STATES, TRANSITIONS.
std::string controllerJson(const std::string& params, const std::string& states,
                           const std::string& transitions, const std::string& extra = "") {
    // The first three arguments are the insides of JSON arrays, without brackets, so an empty
    // string gives an empty array. The extra text lands after the closing bracket of transitions
    // and must bring its own leading comma: passing , "defaultState": "walk" yields
    // ..."transitions": [], "defaultState": "walk"}.
    return R"({"parameters": [)" + params + R"(], "states": [)" + states +
           R"(], "transitions": [)" + transitions + "]" + extra + "}";
}

// One parameter of each type, so a condition case can pick the type whose rules it wants to break.
// Renaming one means changing the table too, since expected errors quote these names.
const std::string kParams =
    R"({"name": "AnimState", "type": "int"}, {"name": "Attack", "type": "trigger"},
       {"name": "Speed", "type": "float"}, {"name": "Grounded", "type": "bool"})";
// The order matters: idle is index 0 and so the fallback default state, and the unknown-state
// errors are expected to list "idle, run" in this sequence.
const std::string kStates =
    R"({"name": "idle", "length": 1, "loop": true}, {"name": "run", "length": 0.5, "loop": true})";

// The document mixes spelled-out and omitted keys, so both the parsed values and the defaults are
// seen. A "comment" key is accepted at the root and inside a condition, although other unknown
// keys are errors in the table further down.
TEST(AnimatorControllerTest, ParsesEveryFieldOfTheFormat) {
    const std::string json = R"({
      "name": "soldier",
      "comment": "comments are allowed anywhere",
      "parameters": [
        {"name": "AnimState", "type": "int", "default": 2},
        {"name": "Speed", "type": "float", "default": 1.5},
        {"name": "Grounded", "type": "bool", "default": true},
        {"name": "Attack", "type": "trigger"}
      ],
      "states": [
        {"name": "idle", "length": 2.0, "loop": true},
        {"name": "run", "length": 0.5, "loop": true, "speed": 1.25},
        {"name": "attack", "length": 0.6}
      ],
      "defaultState": "run",
      "transitions": [
        {"from": "AnyState", "to": "attack", "canTransitionToSelf": true,
         "conditions": [{"parameter": "Attack"}]},
        {"from": "idle", "to": "run", "duration": 0.25, "conditions": [
          {"parameter": "AnimState", "mode": "NotEquals", "value": 0},
          {"parameter": "Speed", "mode": "Greater", "value": 0.5},
          {"parameter": "Grounded", "mode": "True", "comment": "only on the ground"}]},
        {"from": "attack", "to": "idle", "exitTime": 0.9}
      ]
    })";
    const auto result = AnimatorController::parse(json, "soldier.controller.json");
    // This has to be an ASSERT: a failed parse leaves the controller null and the next line
    // dereferences it. The size checks below are ASSERTs for the same reason, as they guard the
    // indexing that follows.
    ASSERT_TRUE(result) << result.error;
    const AnimatorController& c = *result.controller;

    EXPECT_EQ(c.name(), "soldier");
    ASSERT_EQ(c.parameters().size(), 4u);
    // A default is stored in the member that matches the parameter's type, so each check reads a
    // different member of defaultValue.
    EXPECT_EQ(c.parameters()[0].defaultValue.intValue, 2);
    EXPECT_FLOAT_EQ(c.parameters()[1].defaultValue.floatValue, 1.5f);
    EXPECT_TRUE(c.parameters()[2].defaultValue.boolValue);
    EXPECT_EQ(c.parameters()[3].type, AnimParamType::Trigger);

    ASSERT_EQ(c.states().size(), 3u);
    EXPECT_FLOAT_EQ(c.states()[1].speed, 1.25f);
    // The attack state has no "loop" key, so this pins the default: a state plays once unless it
    // says otherwise.
    EXPECT_FALSE(c.states()[2].loop);
    // Both sides are state indices. "run" is second in the list, so a parser that ignored
    // "defaultState" and fell back to index 0 would fail here.
    EXPECT_EQ(c.defaultState(), c.findState("run"));

    ASSERT_EQ(c.transitions().size(), 3u);
    const AnimTransition& any = c.transitions()[0];
    // AnyState is not an entry in states(); a transition from it carries the constant kAnyState
    // where others carry a state index.
    EXPECT_EQ(any.from, kAnyState);
    EXPECT_TRUE(any.canTransitionToSelf);
    ASSERT_EQ(any.conditions.size(), 1u);
    // The trigger condition gives no "mode" in the JSON. The parser fills in Set, the mode for
    // triggers.
    EXPECT_EQ(any.conditions[0].mode, AnimConditionMode::Set);

    const AnimTransition& toRun = c.transitions()[1];
    EXPECT_FLOAT_EQ(toRun.duration, 0.25f);
    // Neither "exitTime" nor "hasExitTime" is given for this transition, so it depends on its
    // conditions alone.
    EXPECT_FALSE(toRun.hasExitTime);
    ASSERT_EQ(toRun.conditions.size(), 3u);
    EXPECT_EQ(toRun.conditions[1].mode, AnimConditionMode::Greater);
    // The compared value follows the parameter's type as well: Speed is a float, so 0.5 is found
    // in floatValue.
    EXPECT_FLOAT_EQ(toRun.conditions[1].floatValue, 0.5f);

    const AnimTransition& back = c.transitions()[2];
    EXPECT_TRUE(back.hasExitTime) << "an exitTime alone implies hasExitTime";
    EXPECT_FLOAT_EQ(back.exitTime, 0.9f);

    // These lists hold indices into transitions(), grouped by source. Transition 0 starts at
    // AnyState, so it shows up here and not under idle or attack. The run state is only a target,
    // of transition 1, and gets an empty list.
    EXPECT_EQ(c.anyStateTransitions(), std::vector<int>{0});
    EXPECT_EQ(c.transitionsFrom(c.findState("idle")), std::vector<int>{1});
    EXPECT_EQ(c.transitionsFrom(c.findState("attack")), std::vector<int>{2});
    EXPECT_TRUE(c.transitionsFrom(c.findState("run")).empty());
}

TEST(AnimatorControllerTest, NameDefaultsToFileStemAndDefaultStateToFirst) {
    // The extra argument is left out, so the root has neither "name" nor "defaultState". The path
    // then supplies the name: the directories and the whole ".controller.json" ending are dropped,
    // not just ".json", which leaves "guard".
    const auto result = AnimatorController::parse(controllerJson(kParams, kStates, ""),
                                                  "assets/anim/guard.controller.json");
    ASSERT_TRUE(result) << result.error;
    EXPECT_EQ(result.controller->name(), "guard");
    EXPECT_EQ(result.controller->defaultState(), 0);
}

// One row of the error table. The what text is used twice, in failure messages and as the
// generated test name, so it must stay unique even after punctuation and spaces become
// underscores.
struct BadAsset {
    const char* what;
    std::string json;
    std::string expectedError;  // substring of the one-line error
};

class AnimatorControllerErrorTest : public testing::TestWithParam<BadAsset> {};

// Checks the shape of an error as well as its content: no controller, the source name in front,
// and a single line. Expected texts can be fragments because they are searched for anywhere in the
// message.
TEST_P(AnimatorControllerErrorTest, ReportsSourcePathAndExpectation) {
    const BadAsset& bad = GetParam();
    const auto result = AnimatorController::parse(bad.json, "bad.controller.json");
    ASSERT_FALSE(result) << bad.what;
    EXPECT_EQ(result.controller, nullptr);
    EXPECT_TRUE(result.error.starts_with("bad.controller.json: ")) << result.error;
    EXPECT_NE(result.error.find(bad.expectedError), std::string::npos)
        << bad.what << "\n  got: " << result.error;
    // Several inputs span lines and the JSON parser adds its own message, so this guards against a
    // line break from either reaching the log.
    EXPECT_EQ(result.error.find('\n'), std::string::npos) << "one line: " << result.error;
}

// The source state and the Attack condition are valid, so the target name is the one thing that
// can be rejected.
std::string transitionTo(const std::string& to) {
    return R"({"from": "idle", "to": ")" + to + R"(", "conditions": [{"parameter": "Attack"}]})";
}

// Locations in the messages are slash-separated paths with zero-based indices, so
// /transitions/0/conditions/0/value is the value of the first condition of the first transition. A
// row should hold one fault: the negative duration row also sets exitTime to 1, or it would break
// the rule that a transition needs a condition or an exit time. That rule looks at the effective
// setting, so exitTime 1 with hasExitTime false is rejected too. The range row uses 4294967296,
// which is 2 to the power 32 and cannot fit in 32 bits.
INSTANTIATE_TEST_SUITE_P(
    BadAssets, AnimatorControllerErrorTest,
    testing::Values(
        BadAsset{"syntax error", R"({"states": [)", "invalid JSON: parse error at line 1"},
        BadAsset{"empty text", "", "invalid JSON"},
        BadAsset{"root not an object", "[1, 2]", "bad.controller.json: /: expected an object"},
        BadAsset{"no states", controllerJson(kParams, "", ""), "/states: expected at least one"},
        BadAsset{"states missing", R"({"parameters": []})", "/states: missing"},
        BadAsset{"states not an array", R"({"states": {"name": "idle"}})",
                 "/states: expected an array, got object"},
        BadAsset{"unknown root key", controllerJson(kParams, kStates, "", R"(, "defualtState": 1)"),
                 "/defualtState: unknown key"},
        BadAsset{"unknown target state", controllerJson(kParams, kStates, transitionTo("Runn")),
                 R"(/transitions/0/to: unknown state "Runn" (states: idle, run))"},
        BadAsset{"unknown source state",
                 controllerJson(kParams, kStates, R"({"from": "Any", "to": "run", "exitTime": 1})"),
                 R"(/transitions/0/from: unknown state "Any" (states: idle, run, or AnyState))"},
        BadAsset{"unknown default state",
                 controllerJson(kParams, kStates, "", R"(, "defaultState": "walk")"),
                 R"(/defaultState: unknown state "walk")"},
        BadAsset{"unknown parameter in a condition",
                 controllerJson(kParams, kStates,
                                R"({"from": "idle", "to": "run", "conditions": [
                                    {"parameter": "AnimStat", "mode": "Equals", "value": 1}]})"),
                 R"(/transitions/0/conditions/0/parameter: unknown parameter "AnimStat")"},
        BadAsset{
            "bad parameter type",
            controllerJson(R"({"name": "AnimState", "type": "integer"})", kStates, ""),
            R"(/parameters/0/type: expected one of int, float, bool, trigger, got string "integer")"},
        BadAsset{
            "int default not an integer",
            controllerJson(R"({"name": "AnimState", "type": "int", "default": 1.5})", kStates, ""),
            "/parameters/0/default: expected an integer, got number 1.5"},
        BadAsset{"duplicate parameter",
                 controllerJson(R"({"name": "A", "type": "int"}, {"name": "A", "type": "bool"})",
                                kStates, ""),
                 R"(/parameters/1/name: duplicate parameter "A")"},
        BadAsset{
            "duplicate state",
            controllerJson(kParams,
                           R"({"name": "idle", "length": 1}, {"name": "idle", "length": 2})", ""),
            R"(/states/1/name: duplicate state "idle")"},
        BadAsset{"state named AnyState",
                 controllerJson(kParams, R"({"name": "AnyState", "length": 1})", ""),
                 "/states/0/name: \"AnyState\" is reserved"},
        BadAsset{"zero length", controllerJson(kParams, R"({"name": "idle", "length": 0})", ""),
                 "/states/0/length: expected a length in seconds > 0"},
        BadAsset{"length as string",
                 controllerJson(kParams, R"({"name": "idle", "length": "fast"})", ""),
                 "/states/0/length: expected a number, got string \"fast\""},
        BadAsset{"negative speed",
                 controllerJson(kParams, R"({"name": "idle", "length": 1, "speed": -1})", ""),
                 "/states/0/speed: expected a speed >= 0"},
        BadAsset{"loop not a bool",
                 controllerJson(kParams, R"({"name": "idle", "length": 1, "loop": 1})", ""),
                 "/states/0/loop: expected true or false, got number 1"},
        BadAsset{
            "mode that does not fit the type",
            controllerJson(kParams, kStates,
                           R"({"from": "idle", "to": "run", "conditions": [
                                    {"parameter": "Grounded", "mode": "Greater", "value": 1}]})"),
            R"(/transitions/0/conditions/0/mode: expected one of True, False for bool parameter "Grounded", got string "Greater")"},
        BadAsset{"float condition with Equals",
                 controllerJson(kParams, kStates,
                                R"({"from": "idle", "to": "run", "conditions": [
                                    {"parameter": "Speed", "mode": "Equals", "value": 1}]})"),
                 "expected one of Greater, Less for float parameter \"Speed\""},
        BadAsset{"int condition without a value",
                 controllerJson(kParams, kStates,
                                R"({"from": "idle", "to": "run", "conditions": [
                                    {"parameter": "AnimState", "mode": "Equals"}]})"),
                 "/transitions/0/conditions/0/value: missing"},
        BadAsset{"int condition with a fractional value",
                 controllerJson(kParams, kStates,
                                R"({"from": "idle", "to": "run", "conditions": [
                                    {"parameter": "AnimState", "mode": "Less", "value": 0.5}]})"),
                 "/transitions/0/conditions/0/value: expected an integer"},
        BadAsset{"bool condition without a mode",
                 controllerJson(kParams, kStates,
                                R"({"from": "idle", "to": "run", "conditions": [
                                    {"parameter": "Grounded"}]})"),
                 "/transitions/0/conditions/0/mode: missing (expected one of: True, False)"},
        BadAsset{"trigger condition with a value",
                 controllerJson(kParams, kStates,
                                R"({"from": "idle", "to": "run", "conditions": [
                                    {"parameter": "Attack", "value": 1}]})"),
                 "/transitions/0/conditions/0/value: a trigger condition takes no value"},
        BadAsset{"transition that would fire every update",
                 controllerJson(kParams, kStates, R"({"from": "idle", "to": "run"})"),
                 "/transitions/0: a transition needs at least one condition or an exit time"},
        BadAsset{
            "exit time switched off and no conditions",
            controllerJson(kParams, kStates,
                           R"({"from": "idle", "to": "run", "exitTime": 1, "hasExitTime": false})"),
            "/transitions/0: a transition needs"},
        BadAsset{
            "negative exit time",
            controllerJson(kParams, kStates, R"({"from": "idle", "to": "run", "exitTime": -1})"),
            "/transitions/0/exitTime: expected a normalised time >= 0"},
        BadAsset{
            "negative duration",
            controllerJson(kParams, kStates,
                           R"({"from": "idle", "to": "run", "exitTime": 1, "duration": -0.1})"),
            "/transitions/0/duration: expected seconds >= 0"},
        BadAsset{"canTransitionToSelf on a state transition",
                 controllerJson(kParams, kStates,
                                R"({"from": "idle", "to": "idle", "exitTime": 1,
                                    "canTransitionToSelf": true})"),
                 "/transitions/0/canTransitionToSelf: applies only to transitions from AnyState"},
        BadAsset{"misspelt transition key",
                 controllerJson(kParams, kStates, R"({"from": "idle", "to": "run", "exitTme": 1})"),
                 "/transitions/0/exitTme: unknown key"},
        BadAsset{"condition not an object",
                 controllerJson(kParams, kStates,
                                R"({"from": "idle", "to": "run", "conditions": ["Attack"]})"),
                 "/transitions/0/conditions/0: expected an object, got string \"Attack\""},
        BadAsset{
            "integer out of range",
            controllerJson(R"({"name": "A", "type": "int", "default": 4294967296})", kStates, ""),
            "/parameters/0/default: integer out of 32-bit range"}),
    [](const testing::TestParamInfo<BadAsset>& info) {
        // GoogleTest accepts only letters, digits and underscores in a parameterised test name,
        // and rejects duplicates. "int default not an integer" becomes
        // "int_default_not_an_integer".
        std::string name;
        // The cast to unsigned char is needed because std::isalnum is undefined for negative
        // values, which a plain char can hold.
        for (const char* p = info.param.what; *p; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

// The path takes the place of the source name in the error, with the same "path: reason" form as
// parse errors.
TEST(AnimatorControllerTest, MissingFileIsAnErrorNamingTheFile) {
    const auto result = AnimatorController::load("/nonexistent/dir/x.controller.json");
    EXPECT_FALSE(result);
    EXPECT_EQ(result.error, "/nonexistent/dir/x.controller.json: cannot open file");

    // On some platforms a directory can be opened as a stream and fails only when read, so it gets
    // its own check. It must be reported as unopenable, not as invalid JSON from empty text. The
    // macro is a string literal, joined to the next one by the compiler.
    const auto dir = AnimatorController::load(SORTIE_SOURCE_DIR "/assets/anim");
    EXPECT_FALSE(dir);
    EXPECT_NE(dir.error.find("cannot open file"), std::string::npos) << dir.error;
}

TEST(AnimatorControllerTest, ShippedAssetsLoad) {
    // Add the stem of a new asset here to have it checked. The name must equal the stem, whether
    // it is written in the asset or derived from the path.
    for (const char* file : {"npc", "camera"}) {
        const auto result = AnimatorController::load(
            std::string(SORTIE_SOURCE_DIR "/assets/anim/") + file + ".controller.json");
        // A failure ends the test at the first bad asset, since the next line needs a controller;
        // the error already names the path.
        ASSERT_TRUE(result) << result.error;
        EXPECT_EQ(result.controller->name(), file);
    }
}

}  // namespace
}  // namespace engine
