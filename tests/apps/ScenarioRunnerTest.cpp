// The scenario runner as a tester sees it: what it reports, and where.
#include <gtest/gtest.h>

#include <sstream>

#include "AppTestTypes.h"
#include "apps/sortie/Scenario.h"

namespace apptest {
namespace {

struct Outcome {
    sortie::ScenarioResult result;
    std::string output;
};

Outcome run(const std::string& text) {
    registerAppTestTypes();
    std::ostringstream out;
    sortie::GameOptions o;
    o.assetsDir = fixtureAssets();
    o.logToStderr = false;
    sortie::ScenarioRunner runner(out, o);
    Outcome r;
    r.result = runner.runText(text, "t.scn");
    r.output = out.str();
    return r;
}

TEST(ScenarioRunner, DrivesWidgetsAndChecksWhatAPlayerSees) {
    const Outcome r = run(R"(# a comment line
load Panel
click Canvas/AddButton
click Canvas/Locked          # not interactable: nothing happens
click Canvas/AddButton
expect text Canvas/Label "4"
expect field @Scripts TestCounter.count 4
expect field @Scripts TestCounter.label Label
expect interactable Canvas/Locked false
expect active Canvas/Hidden/Inner false
expect active @Inner false
expect text @Scripts:TestCounter.label "4"
call @Scripts TestCounter.Add 3
set @Scripts TestCounter.count 10
expect field #TestCounter TestCounter.count 10
expect count Canvas/AddButton 1
prefs int Coins 4800
prefs string Selected_Episode "Episode1"
expect pref int Coins 4800
expect pref string Selected_Episode "Episode1"
expect scene Panel
)");
    EXPECT_EQ(r.output, "");
    EXPECT_EQ(r.result.failures, 0);
    EXPECT_EQ(r.result.expectations, 12);
}

TEST(ScenarioRunner, ReportsEachFailedExpectationWithItsLineAndGoesOn) {
    const Outcome r = run("load Panel\n"
                      "expect text Canvas/Label \"7\"\n"
                      "expect pref int Coins 5\n"
                      "expect scene Panel\n");
    EXPECT_EQ(r.result.failures, 2);
    EXPECT_FALSE(r.result.aborted);
    EXPECT_NE(r.output.find("t.scn:2: expected \"7\" got \"0\"\n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("t.scn:3: expected Coins = 5 got 0\n"), std::string::npos) << r.output;
}

TEST(ScenarioRunner, StopsAtAnErrorNamingTheLine) {
    struct Case {
        const char* text;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"frames 1\nfly away\n", "t.scn:2: error: unknown step 'fly'"},
        {"frames x\n", "t.scn:1: error: usage: frames N"},
        {"expect text \"unterminated\n", "t.scn:1: error: unterminated quote"},
        {"load Panel\nclick Canvas/Nope\n", "t.scn:2: error: click: 'Canvas' has no child 'Nope'"},
        {"load Panel\ncall @Scripts TestCounter.Add\n", "t.scn:2: error: call: TestCounter.Add takes an argument (int)"},
        {"load Panel\nset @Scripts TestCounter.count abc\n", "t.scn:2: error: set TestCounter.count: expected a int, got 'abc'"},
        {"timescale 0\nseconds 1\n", "t.scn:2: error: seconds: the time scale is 0"},
        {"load Nowhere\n", "t.scn:1: error: load: scene 'Nowhere' did not become active"},
        {"expect wobble 3\n", "t.scn:1: error: unknown condition 'wobble'"},
    };
    for (const Case& c : cases) {
        const Outcome r = run(c.text);
        EXPECT_TRUE(r.result.aborted) << c.text;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << "got: " << r.output;
    }
}

TEST(ScenarioRunner, UntilRunsFramesUntilTheConditionHoldsOrFailsAtItsLimit) {
    const Outcome ok = run("load Start\nuntil scene Target within 1\nexpect active @Arrived true\n");
    EXPECT_EQ(ok.result.failures, 0) << ok.output;
    const Outcome late = run("load Panel\nuntil scene Target within 0.5\n");
    EXPECT_EQ(late.result.failures, 1);
    EXPECT_NE(late.output.find("t.scn:2: expected scene Target got scene Panel after 0.5 s"), std::string::npos)
        << late.output;
}

TEST(ScenarioRunner, EachScenarioStartsWithAnEmptyStoreAndTimeScaleHoldsSeconds) {
    EXPECT_EQ(run("prefs int Coins 3\n").result.failures, 0);
    const Outcome r = run("expect pref int Coins 0\nframes 2\ntimescale 0.5\nseconds 1\nexpect timescale 0.5\n");
    EXPECT_EQ(r.result.failures, 0) << r.output;
}

}  // namespace
}  // namespace apptest
