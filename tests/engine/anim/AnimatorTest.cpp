/*
 * Drives Animator in fixed steps of a sixtieth of a second and checks which state it is in, how
 * far that state has played and what became of its parameters. Most tests parse a small controller
 * from inline JSON, set parameters, call update() and then look at the result, because a set
 * parameter changes the state only at the next update. The Animator holds the playback state and
 * parameter values, while the parsed controller is const and may be shared. The tests at the end
 * run the controllers from the assets directory through the sequences that gameplay uses.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/Log.h"
#include "tests/support/TestSupport.h"

namespace engine {
namespace {

// Durations below translate into whole updates at this step: 0.5 s is 30 updates, 0.25 s is 15.
// Changing it would break the frame counts that tests spell out.
constexpr float kStep = 1.0f / 60.0f;

// EXPECT is used because ASSERT cannot appear in a function that returns a value. After a failed
// parse this returns null, which Animator accepts, so the test carries on and fails on its own
// checks instead of crashing.
std::shared_ptr<const AnimatorController> parse(const std::string& json) {
    const auto result = AnimatorController::parse(json, "test.controller.json");
    EXPECT_TRUE(result) << result.error;
    return result.controller;
}

// Takes a file name relative to the assets directory in the source tree, so the tests do not
// depend on the working directory. A failure is handled as in parse().
std::shared_ptr<const AnimatorController> load(const std::string& name) {
    const auto result =
        AnimatorController::load(std::string(SORTIE_SOURCE_DIR "/assets/anim/") + name);
    EXPECT_TRUE(result) << result.error;
    return result.controller;
}

// Runs updates of kStep until `seconds` of animator time have passed; returns the states seen
// entering, in order.
std::vector<std::string> run(Animator& a, float seconds) {
    // An entry made before the call is not listed, because the flag is read only after an update.
    // A state that restarts itself counts as a new entry.
    std::vector<std::string> entered;
    // Rounding to the nearest count matters: 0.3 s divided by the step may come out just under 18,
    // and truncation would then lose a frame.
    const int frames = static_cast<int>(std::lround(seconds / kStep));
    for (int i = 0; i < frames; ++i) {
        a.update(kStep);
        // The flag describes the latest update alone, so it has to be read on every frame;
        // checking once after the loop would miss earlier entries.
        if (a.stateEnteredThisUpdate()) entered.push_back(a.currentStateName());
    }
    return entered;
}

// Keeps lines from Warning level up, so the tests can count warnings without lower-level messages
// disturbing the total.
struct LogCapture : testsupport::LogLines {
    LogCapture() : LogLines(Options{.minimum = LogLevel::Warning}) {}
};

// Locomotion on an int, an attack on a trigger from AnyState that returns by exit time.
const char* kLocomotion = R"({
  "parameters": [{"name": "AnimState", "type": "int"}, {"name": "Attack", "type": "trigger"},
                 {"name": "Dodge", "type": "trigger"}],
  "states": [{"name": "idle", "length": 1, "loop": true}, {"name": "walk", "length": 1, "loop": true},
             {"name": "run", "length": 0.5, "loop": true}, {"name": "attack", "length": 0.5},
             {"name": "dodge", "length": 0.5}],
  "transitions": [
    {"from": "AnyState", "to": "attack", "conditions": [{"parameter": "Attack"}], "duration": 0.1},
    {"from": "idle", "to": "walk", "conditions": [{"parameter": "AnimState", "mode": "Equals", "value": 1}]},
    {"from": "idle", "to": "run", "conditions": [{"parameter": "AnimState", "mode": "Equals", "value": 2}]},
    {"from": "idle", "to": "dodge", "conditions": [{"parameter": "Dodge"}]},
    {"from": "walk", "to": "idle", "conditions": [{"parameter": "AnimState", "mode": "Equals", "value": 0}]},
    {"from": "walk", "to": "run", "conditions": [{"parameter": "AnimState", "mode": "Equals", "value": 2}]},
    {"from": "run", "to": "walk", "conditions": [{"parameter": "AnimState", "mode": "Equals", "value": 1}]},
    {"from": "run", "to": "idle", "conditions": [{"parameter": "AnimState", "mode": "Equals", "value": 0}]},
    {"from": "attack", "to": "idle", "exitTime": 1},
    {"from": "dodge", "to": "idle", "exitTime": 1}
  ]})";

// Before the first update the animator is already in its default state, at time 0, with the
// entered flag set. The default is the second state here, so starting at index 0 would be noticed.
TEST(AnimatorTest, StartsInDefaultStateWithDefaults) {
    Animator a(parse(R"({"parameters": [{"name": "N", "type": "int", "default": 7},
                                        {"name": "F", "type": "float", "default": 0.5},
                                        {"name": "B", "type": "bool", "default": true},
                                        {"name": "T", "type": "trigger", "default": true}],
                        "states": [{"name": "one", "length": 1}, {"name": "two", "length": 2}],
                        "defaultState": "two"})"));
    EXPECT_EQ(a.currentStateName(), "two");
    EXPECT_TRUE(a.isName("two"));
    EXPECT_FALSE(a.isName("one"));
    EXPECT_FLOAT_EQ(a.stateLength(), 2.0f);
    EXPECT_EQ(a.normalizedTime(), 0.0f);
    EXPECT_TRUE(a.stateEnteredThisUpdate());
    EXPECT_EQ(a.getInteger("N"), 7);
    EXPECT_FLOAT_EQ(a.getFloat("F"), 0.5f);
    EXPECT_TRUE(a.getBool("B"));
    // The JSON asks for a default of true on this trigger; it parses, but the animator does not
    // apply it.
    EXPECT_FALSE(a.isTriggerSet("T")) << "triggers always start cleared";

    a.setInteger("N", 1);
    a.setFloat("F", 2.0f);
    a.setBool("B", false);
    a.setTrigger("T");
    // Reset goes back to the controller's defaults, not to zero: N returns from 1 to 7 and B from
    // false to true.
    a.resetParameters();
    EXPECT_EQ(a.getInteger("N"), 7);
    EXPECT_FLOAT_EQ(a.getFloat("F"), 0.5f);
    EXPECT_TRUE(a.getBool("B"));
    EXPECT_FALSE(a.isTriggerSet("T"));
}

TEST(AnimatorTest, IntConditionsSwitchLocomotionStates) {
    Animator a(parse(kLocomotion));
    // AnimState is 0 and no transition out of idle matches that, so this update only advances time
    // and clears the entered flag left by construction.
    a.update(kStep);
    EXPECT_TRUE(a.isName("idle"));
    EXPECT_FALSE(a.stateEnteredThisUpdate());

    struct Step {
        int animState;
        const char* expected;
    };
    // The first six steps take each direct transition between idle, walk and run once. The last
    // sets 7, which no condition mentions, so the animator stays in idle.
    for (const Step& s : {Step{1, "walk"}, Step{2, "run"}, Step{1, "walk"}, Step{0, "idle"},
                          Step{2, "run"}, Step{0, "idle"}, Step{7, "idle"}}) {
        a.setInteger("AnimState", s.animState);
        a.update(kStep);
        EXPECT_EQ(a.currentStateName(), s.expected) << "AnimState " << s.animState;
        // A second update with the same value must not move on: in walk with AnimState 1, the
        // exits ask for 0 or 2.
        a.update(kStep);
        EXPECT_EQ(a.currentStateName(), s.expected) << "stays while AnimState holds";
    }
}

TEST(AnimatorTest, AtMostOneTransitionPerUpdate) {
    Animator a(parse(kLocomotion));
    // play() skips the transitions and puts the animator straight into walk, so the update below
    // has a single int transition to take.
    a.play("walk");
    a.setInteger("AnimState", 2);
    a.update(kStep);
    EXPECT_TRUE(a.isName("run"));
    EXPECT_TRUE(a.stateEnteredThisUpdate());
    // The step that fires the transition is not carried over into the new state. Time in run
    // starts with the next update, which brings it to (1/60) / 0.5, about 0.033.
    EXPECT_EQ(a.normalizedTime(), 0.0f) << "a state entered by a transition starts at 0";
    a.update(kStep);
    EXPECT_FALSE(a.stateEnteredThisUpdate());
    EXPECT_GT(a.normalizedTime(), 0.0f);
}

// One row: a parameter type, a condition on it, the value to set and whether the transition should
// fire. The prefix of set must agree with type, as a setter of the wrong type changes nothing.
struct ConditionCase {
    const char* type;
    const char* condition;  // the condition object's members other than "parameter"
    const char* set;        // "int:N", "float:X", "bool:0/1"
    bool fires;
};

class AnimatorConditionTest : public testing::TestWithParam<ConditionCase> {};

TEST_P(AnimatorConditionTest, FiresExactlyWhenTheConditionHolds) {
    const ConditionCase& c = GetParam();
    // The controller has two states and one transition with one condition, so ending in "to"
    // depends on that condition alone. The row's text is placed after the comma that follows
    // "parameter": "P", so it must not start with a comma itself.
    Animator a(parse(std::string(R"({"parameters": [{"name": "P", "type": ")") + c.type +
                     R"("}], "states": [{"name": "from", "length": 1}, {"name": "to", "length": 1}],
                     "transitions": [{"from": "from", "to": "to", "conditions": [{"parameter": "P", )" +
                     c.condition + "}]}]}"));
    const std::string set = c.set;
    // For "int:-2" the colon is at index 3, so the value is taken from index 4 and is "-2", sign
    // included.
    const std::string value = set.substr(set.find(':') + 1);
    if (set.starts_with("int")) a.setInteger("P", std::stoi(value));
    if (set.starts_with("float")) a.setFloat("P", std::stof(value));
    if (set.starts_with("bool")) a.setBool("P", value == "1");
    // One update is enough because the transition has no exit time to wait for.
    a.update(kStep);
    EXPECT_EQ(a.isName("to"), c.fires) << c.condition << " with " << c.set;
}

// The rows come in pairs around the boundary, to show that Greater and Less are strict: with value
// 3, Greater fires at 4 but not at 3. The float boundary is 0.5 because binary floats hold it
// exactly, so the equal case really compares equal values.
INSTANTIATE_TEST_SUITE_P(
    Modes, AnimatorConditionTest,
    testing::Values(
        ConditionCase{"int", R"("mode": "Equals", "value": 3)", "int:3", true},
        ConditionCase{"int", R"("mode": "Equals", "value": 3)", "int:2", false},
        ConditionCase{"int", R"("mode": "NotEquals", "value": 3)", "int:2", true},
        ConditionCase{"int", R"("mode": "NotEquals", "value": 3)", "int:3", false},
        ConditionCase{"int", R"("mode": "Greater", "value": 3)", "int:4", true},
        ConditionCase{"int", R"("mode": "Greater", "value": 3)", "int:3", false},
        ConditionCase{"int", R"("mode": "Less", "value": -1)", "int:-2", true},
        ConditionCase{"int", R"("mode": "Less", "value": -1)", "int:-1", false},
        ConditionCase{"float", R"("mode": "Greater", "value": 0.5)", "float:0.51", true},
        ConditionCase{"float", R"("mode": "Greater", "value": 0.5)", "float:0.5", false},
        ConditionCase{"float", R"("mode": "Less", "value": 0.5)", "float:0.49", true},
        ConditionCase{"float", R"("mode": "Less", "value": 0.5)", "float:0.5", false},
        ConditionCase{"bool", R"("mode": "True")", "bool:1", true},
        ConditionCase{"bool", R"("mode": "True")", "bool:0", false},
        ConditionCase{"bool", R"("mode": "False")", "bool:0", true},
        ConditionCase{"bool", R"("mode": "False")", "bool:1", false}));

TEST(AnimatorTest, AllConditionsOfATransitionMustHold) {
    Animator a(
        parse(R"({"parameters": [{"name": "N", "type": "int"}, {"name": "B", "type": "bool"}],
        "states": [{"name": "from", "length": 1}, {"name": "to", "length": 1}],
        "transitions": [{"from": "from", "to": "to", "conditions": [
            {"parameter": "N", "mode": "Greater", "value": 0}, {"parameter": "B", "mode": "True"}]}]})"));
    // N alone satisfies the first condition while B is still false, so an animator that fired on
    // any one condition would leave "from" here.
    a.setInteger("N", 1);
    a.update(kStep);
    EXPECT_TRUE(a.isName("from"));
    a.setBool("B", true);
    a.update(kStep);
    EXPECT_TRUE(a.isName("to"));
}

TEST(AnimatorTest, TriggerIsConsumedByTheTransitionItFires) {
    Animator a(parse(kLocomotion));
    a.setTrigger("Attack");
    EXPECT_TRUE(a.isTriggerSet("Attack"));
    // The state change and the clearing of the trigger happen in this same update.
    a.update(kStep);
    EXPECT_TRUE(a.isName("attack"));
    EXPECT_FALSE(a.isTriggerSet("Attack"));
    // The duration of 0.1 s comes from the transition in the JSON. It does not delay the change:
    // attack is already current after one update.
    EXPECT_FLOAT_EQ(a.lastTransitionDuration(), 0.1f);

    // Played once: back to idle and not again.
    EXPECT_EQ(run(a, 2.0f), std::vector<std::string>{"idle"});
    EXPECT_TRUE(a.isName("idle"));
}

// Covers the two ways a pending trigger can end: it is used when a matching transition becomes
// reachable, or it is cleared by hand.
TEST(AnimatorTest, TriggerThatFiresNothingStaysSetUntilUsedOrReset) {
    Animator a(parse(kLocomotion));
    a.setInteger("AnimState", 1);
    a.update(kStep);
    ASSERT_TRUE(a.isName("walk"));

    // Only idle has a Dodge transition: the trigger waits there.
    a.setTrigger("Dodge");
    // Thirty updates pass in walk, enough to show that the trigger does not expire with time.
    run(a, 0.5f);
    EXPECT_TRUE(a.isName("walk"));
    EXPECT_TRUE(a.isTriggerSet("Dodge"));

    a.setInteger("AnimState", 0);
    // Two updates are needed since each takes one transition: this one goes from walk to idle, and
    // the next finds Dodge still set and goes from idle to dodge.
    a.update(kStep);
    EXPECT_TRUE(a.isName("idle"));
    a.update(kStep);
    EXPECT_TRUE(a.isName("dodge")) << "the waiting trigger fires once its transition is reachable";
    EXPECT_FALSE(a.isTriggerSet("Dodge"));

    // A reset trigger never fires.
    run(a, 1.0f);
    // The dodge lasts 0.5 s and returns by exit time, so the second that has just passed is enough
    // to be back in idle.
    ASSERT_TRUE(a.isName("idle"));
    a.setInteger("AnimState", 1);
    // Moves to walk first, so the trigger is set where it cannot fire and gets reset before idle
    // is reached.
    a.update(kStep);
    a.setTrigger("Dodge");
    a.resetTrigger("Dodge");
    a.setInteger("AnimState", 0);
    // If the reset had not worked, "dodge" would follow "idle" in this list.
    EXPECT_EQ(run(a, 1.0f), std::vector<std::string>{"idle"});
}

TEST(AnimatorTest, AnyStateTransitionsComeFirstAndSkipSelfUnlessAllowed) {
    // From walk both the AnyState trigger and walk's own int transition hold: AnyState wins.
    Animator a(parse(kLocomotion));
    a.setInteger("AnimState", 1);
    a.update(kStep);
    ASSERT_TRUE(a.isName("walk"));
    a.setInteger("AnimState", 2);
    a.setTrigger("Attack");
    // Walk's own transition to run holds as well, as AnimState is 2, but the AnyState one is
    // tested first and takes the update.
    a.update(kStep);
    EXPECT_TRUE(a.isName("attack"));

    // The AnyState transition to attack cannot re-enter attack: the trigger waits.
    run(a, 0.25f);
    // After 0.25 s the attack is half played, so the exit at normalised time 1 cannot interfere
    // with the next update.
    a.setTrigger("Attack");
    const float before = a.normalizedTime();
    a.update(kStep);
    EXPECT_TRUE(a.isName("attack"));
    // Growing time shows that the state went on playing. A restart would keep the same name but
    // put the time back to 0.
    EXPECT_GT(a.normalizedTime(), before);
    EXPECT_TRUE(a.isTriggerSet("Attack"));

    // With canTransitionToSelf the same trigger restarts the state.
    Animator b(parse(R"({"parameters": [{"name": "Hit", "type": "trigger"}],
        "states": [{"name": "idle", "length": 1, "loop": true}, {"name": "hit", "length": 0.5}],
        "transitions": [{"from": "AnyState", "to": "hit", "canTransitionToSelf": true,
                         "conditions": [{"parameter": "Hit"}]},
                        {"from": "hit", "to": "idle", "exitTime": 1}]})"));
    b.setTrigger("Hit");
    b.update(kStep);
    ASSERT_TRUE(b.isName("hit"));
    run(b, 0.25f);
    // 0.25 s of a 0.5 s state is 0.5. Being clearly above zero here makes the drop to 0 after the
    // second trigger meaningful.
    EXPECT_NEAR(b.normalizedTime(), 0.5f, 1e-4f);
    b.setTrigger("Hit");
    b.update(kStep);
    EXPECT_TRUE(b.isName("hit"));
    EXPECT_TRUE(b.stateEnteredThisUpdate());
    // The name does not change when a state re-enters itself, so the entered flag and the zero
    // time are what reveal the restart.
    EXPECT_EQ(b.normalizedTime(), 0.0f);
    EXPECT_FALSE(b.isTriggerSet("Hit"));
}

TEST(AnimatorTest, ExitTimeHoldsBackATransitionWhoseConditionsHold) {
    Animator a(parse(R"({"parameters": [{"name": "Go", "type": "bool"}],
        "states": [{"name": "reload", "length": 1}, {"name": "ready", "length": 1}],
        "transitions": [{"from": "reload", "to": "ready", "exitTime": 0.5,
                         "conditions": [{"parameter": "Go", "mode": "True"}]}]})"));
    a.setBool("Go", true);
    int frames = 0;
    // The cap of 100 frames keeps the loop finite if the transition never fires; the frame count
    // below then reports the failure.
    while (a.isName("reload") && frames < 100) {
        a.update(kStep);
        ++frames;
    }
    // The state is 1 s long, so normalised time 0.5 is 0.5 s, or 30 updates. Go was true from the
    // start, so only the exit time held the transition back.
    EXPECT_EQ(frames, 30) << "fires on the update that reaches normalised time 0.5";

    // Reached exit time but conditions false: waits for them, then fires at once.
    Animator b(a.controller());
    // The second animator shares the controller but not the value of Go, which is still false
    // here. Its 45 updates bring it to 0.75, past the exit time. The exit time is a lower limit
    // rather than one moment to hit, so setting Go later still works.
    run(b, 0.75f);
    EXPECT_TRUE(b.isName("reload"));
    b.setBool("Go", true);
    b.update(kStep);
    EXPECT_TRUE(b.isName("ready"));
}

TEST(AnimatorTest, OneShotReturnsOnTheFrameItEnds) {
    // 0.5 s at 1/60 s is 30 frames; summed float steps must not make it 31.
    Animator a(parse(kLocomotion));
    // play() starts at time 0, so the first update below is frame 1 of the attack.
    a.play("attack");
    // Frames 1 to 29 must remain in attack, the last of them at 29/30 of its length. The update
    // after the loop is the thirtieth and has to leave.
    for (int i = 1; i < 30; ++i) {
        a.update(kStep);
        ASSERT_TRUE(a.isName("attack")) << "frame " << i;
    }
    a.update(kStep);
    EXPECT_TRUE(a.isName("idle"));
}

TEST(AnimatorTest, NormalisedTimeCountsLoopsAndScalesWithSpeeds) {
    // A controller may leave out parameters and transitions altogether. With no way out, each
    // state runs until play() replaces it.
    Animator a(parse(R"({"states": [{"name": "loop", "length": 2, "loop": true, "speed": 0.5},
                                    {"name": "once", "length": 1}]})"));
    EXPECT_TRUE(a.stateLoops());
    run(a, 2.0f);
    EXPECT_NEAR(a.normalizedTime(), 0.5f, 1e-4f) << "2 s at speed 0.5 of a 2 s state";
    // Adds 3.2 * 0.5 / 2 = 0.8 to the 0.5 already played. The whole part of the result counts
    // finished loops and the fraction is the position in the current one.
    run(a, 3.2f);
    EXPECT_NEAR(a.normalizedTime(), 1.3f, 1e-4f) << "loops keep counting: 30 % into the second";

    // The animator's speed multiplies the state's own: 1 s at 2 * 0.5 covers 1 s of a 2 s state,
    // which adds 0.5 to 1.3.
    a.setSpeed(2.0f);
    run(a, 1.0f);
    EXPECT_NEAR(a.normalizedTime(), 1.8f, 1e-4f);

    // Paused or broken steps change nothing.
    for (float dt : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(),
                     std::numeric_limits<float>::infinity()}) {
        // Each value must leave the time as it was. A NaN or infinity added even once would stay
        // in the sum and spoil later updates.
        a.update(dt);
        EXPECT_NEAR(a.normalizedTime(), 1.8f, 1e-4f) << dt;
    }
    // A negative speed is clamped to 0, so playback stops instead of running backwards.
    a.setSpeed(-3.0f);
    EXPECT_EQ(a.speed(), 0.0f);

    // A one-shot's count goes past 1 too.
    a.setSpeed(1.0f);
    // The speed had to go back to 1 before this, because a speed of 0 would freeze the new state
    // as well.
    ASSERT_TRUE(a.play("once"));
    EXPECT_FALSE(a.stateLoops());
    run(a, 1.5f);
    // Nothing leads out of "once", so the count simply keeps rising after its end, to 1.5 for 1.5
    // s of a 1 s state.
    EXPECT_NEAR(a.normalizedTime(), 1.5f, 1e-4f);
}

TEST(AnimatorTest, LongLoopsKeepTheirFrameCount) {
    Animator a(parse(R"({"states": [{"name": "loop", "length": 1, "loop": true}]})"));
    // 36000 steps. Neighbouring floats near 600 are about 0.00006 apart, so rounding on each
    // addition in a plain float sum could add up past the tolerance below. That tolerance of 0.001
    // is also far below one step, so a single lost frame fails the test.
    for (int i = 0; i < 60 * 60 * 10; ++i) a.update(kStep);  // ten minutes
    EXPECT_NEAR(a.normalizedTime(), 600.0f, 1e-3f);
}

TEST(AnimatorTest, PlayForcesAStateAndRejectsUnknownOnes) {
    LogCapture log;
    Animator a(parse(kLocomotion));
    // Clears the entered flag set by construction, so that the check after play() shows play()
    // setting it again.
    a.update(kStep);
    // The second argument is the normalised time to start from, so run begins a quarter of the way
    // through.
    EXPECT_TRUE(a.play("run", 0.25f));
    EXPECT_TRUE(a.isName("run"));
    EXPECT_TRUE(a.stateEnteredThisUpdate());
    EXPECT_FLOAT_EQ(a.normalizedTime(), 0.25f);
    // No transition was involved in reaching this state, so the reported duration is 0.
    EXPECT_EQ(a.lastTransitionDuration(), 0.0f);

    // State names are case-sensitive. The call is repeated to show that the same unknown name does
    // not log a second time.
    EXPECT_FALSE(a.play("Run"));
    EXPECT_FALSE(a.play("Run"));
    EXPECT_TRUE(a.isName("run"));
    // A count of exactly one also shows that the successful play() above logged nothing at this
    // level.
    ASSERT_EQ(log.lines.size(), 1u) << "warned once";
    EXPECT_NE(log.lines[0].find("no state \"Run\""), std::string::npos) << log.lines[0];
}

TEST(AnimatorTest, UnknownOrMistypedParametersWarnOnceAndChangeNothing) {
    LogCapture log;
    Animator a(parse(kLocomotion));
    // Three rounds of three bad calls make nine calls but must give three lines. A misuse that
    // logged on each frame would flood the log.
    for (int i = 0; i < 3; ++i) {
        a.setInteger("AnimStat", 2);    // misspelt
        a.setTrigger("AnimState");      // wrong type
        a.setFloat("AnimState", 2.0f);  // wrong type
        a.update(kStep);
    }
    EXPECT_TRUE(a.isName("idle"));
    EXPECT_EQ(a.getInteger("AnimState"), 0);
    EXPECT_FALSE(a.hasParameter("AnimStat"));
    EXPECT_TRUE(a.hasParameter("AnimState"));
    // AnimState accounts for two of the three lines, one as a trigger and one as a float, so
    // warnings are kept apart by kind of misuse and not just by name. The order is that of the
    // first round.
    ASSERT_EQ(log.lines.size(), 3u);
    EXPECT_NE(log.lines[0].find("no parameter \"AnimStat\""), std::string::npos) << log.lines[0];
    EXPECT_NE(log.lines[1].find("\"AnimState\" is int, not trigger"), std::string::npos)
        << log.lines[1];
}

TEST(AnimatorTest, NullControllerIsHarmless) {
    LogCapture log;
    // The calls below are the ones normal code makes each frame; none may touch the missing
    // controller. Warnings are captured here but not checked.
    Animator a(nullptr);
    a.setInteger("AnimState", 1);
    a.setTrigger("Attack");
    a.update(kStep);
    EXPECT_FALSE(a.play("idle"));
    EXPECT_EQ(a.currentStateName(), "");
    // With no controller there is no state, so the index is -1, the name is empty and numeric
    // readings are 0. Code that indexes states with currentState() has to allow for -1.
    EXPECT_EQ(a.currentState(), -1);
    EXPECT_EQ(a.stateLength(), 0.0f);
    EXPECT_EQ(a.getInteger("AnimState"), 0);
}

TEST(AnimatorTest, AnimatorsSharingAControllerAreIndependent) {
    const auto controller = parse(kLocomotion);
    // Both animators hold the same controller object. Setting AnimState on the first must not
    // reach the second, which shows that values live in the animator and the controller supplies
    // only the defaults.
    Animator first(controller);
    Animator second(controller);
    first.setInteger("AnimState", 2);
    first.update(kStep);
    second.update(kStep);
    EXPECT_TRUE(first.isName("run"));
    EXPECT_TRUE(second.isName("idle"));

    // The copy takes over the current state and the parameter values, so it starts in run with
    // AnimState 2. Changing it to 0 then moves the copy alone.
    Animator copy = first;  // components are copied when objects are instantiated
    copy.setInteger("AnimState", 0);
    copy.update(kStep);
    EXPECT_TRUE(copy.isName("idle"));
    EXPECT_TRUE(first.isName("run"));
}

// The NPC's shot as its AI drives it: AnimState 3 with the Attack trigger, then SetSpeed's values.
TEST(ShippedControllerTest, NpcLocomotionFollowsAnimState) {
    Animator npc(load("npc.controller.json"));
    EXPECT_TRUE(npc.isName("idle"));
    struct Step {
        int animState;
        const char* expected;
    };
    // Starting from idle, these six steps use every direct transition between idle, walk and run
    // in the shipped asset. One update per step means that a missing one, or a detour through
    // idle, fails at once.
    for (const Step& s : {Step{2, "run"}, Step{1, "walk"}, Step{0, "idle"}, Step{1, "walk"},
                          Step{2, "run"}, Step{0, "idle"}}) {
        npc.setInteger("AnimState", s.animState);
        npc.update(kStep);
        EXPECT_EQ(npc.currentStateName(), s.expected) << "AnimState " << s.animState;
        EXPECT_TRUE(npc.stateLoops());
    }
}

TEST(ShippedControllerTest, NpcAttackPlaysOnceAndReturnsToLocomotion) {
    Animator npc(load("npc.controller.json"));
    npc.setInteger("AnimState", 2);
    npc.update(kStep);
    ASSERT_TRUE(npc.isName("run"));

    // AnimState 3 goes with the shot, but the Attack trigger is what starts it. The update below
    // must choose attack over anything the changed AnimState might allow from run.
    npc.setInteger("AnimState", 3);
    npc.setTrigger("Attack");
    npc.update(kStep);
    EXPECT_TRUE(npc.isName("attack"));
    EXPECT_FALSE(npc.stateLoops());
    EXPECT_FALSE(npc.isTriggerSet("Attack"));

    // AnimState stays 3 after the shot: the attack ends in idle, once.
    std::vector<std::string> entered = run(npc, 2.0f);
    // Exactly one entry in two seconds: with the trigger consumed, an AnimState still at 3 must
    // not start the attack again.
    EXPECT_EQ(entered, std::vector<std::string>{"idle"});

    // A shot while running on: back to run when it ends.
    npc.setTrigger("Attack");
    npc.update(kStep);
    ASSERT_TRUE(npc.isName("attack"));
    // The change arrives in the middle of the attack. It must wait until the pose ends and then
    // decide where the attack leads.
    npc.setInteger("AnimState", 2);
    run(npc, 0.3f);
    EXPECT_TRUE(npc.isName("attack")) << "locomotion does not cut the shot short";
    entered = run(npc, 0.5f);
    // The list holds run alone, so the attack goes there directly, without a frame in idle between
    // the two.
    EXPECT_EQ(entered, std::vector<std::string>{"run"});

    // A second shot during the first restarts the pose.
    npc.setTrigger("Attack");
    npc.update(kStep);
    run(npc, 0.3f);
    npc.setTrigger("Attack");
    // The check above showed that an attack is still playing after 0.3 s, so this trigger arrives
    // while attack is current and has to re-enter it.
    npc.update(kStep);
    EXPECT_TRUE(npc.isName("attack"));
    EXPECT_EQ(npc.normalizedTime(), 0.0f);
}

TEST(ShippedControllerTest, CameraShakeEndsBackInIdle) {
    Animator cam(load("camera.controller.json"));
    // This controller spells its states with capitals, and names are compared exactly.
    EXPECT_TRUE(cam.isName("Idle"));
    cam.setTrigger("Shake");
    cam.update(kStep);
    ASSERT_TRUE(cam.isName("Shake"));

    // Stops on the frame that leaves Shake, with a limit of 60 updates, or one second. A longer
    // shake, or one with no way back, fails on the next line instead of hanging.
    for (int i = 0; i < 60 && cam.isName("Shake"); ++i) cam.update(kStep);
    EXPECT_TRUE(cam.isName("Idle"));
    EXPECT_FALSE(cam.isTriggerSet("Shake"));

    // The camera controller zeroes its animated angles once normalised time passes 0.99: soon
    // after the shake, and for good.
    run(cam, 0.3f);
    // Reaching 0.99 within 18 updates limits how long Idle may be in the asset: about 0.3 s. A
    // longer Idle would put off the moment the angles are zeroed.
    EXPECT_GT(cam.normalizedTime(), 0.99f);
    run(cam, 5.0f);
    // After five more seconds the count must still be above 0.99. A time that wrapped at each loop
    // would drop below it again and again.
    EXPECT_GT(cam.normalizedTime(), 0.99f);
    EXPECT_TRUE(cam.isName("Idle"));
}

}  // namespace
}  // namespace engine
