// The scenario runner as a tester sees it: what it reports, and where.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "AppTestTypes.h"
#include "apps/sortie/Game.h"
#include "apps/sortie/Scenario.h"
#include "sdk/analytics/AnalyticsDevice.h"

namespace apptest {
namespace {

// Runs short scripts through the scenario runner against the fixture assets and checks the counts
// it returns and the text it prints. The `run` helper builds a new runner for each script, names
// the script `t.scn` and returns the result with the captured output as one `Outcome`. The tests
// separate a failed expectation, which is counted while the script goes on, from an error, which
// aborts it. The last test drives a `Game` directly instead and checks that its event records are
// kept only on request.
struct Outcome {
    sortie::ScenarioResult result;
    std::string output;
};

// `baseDir` is the folder the scenario counts as lying in and can differ per call, while the
// game's assets always come from the fixtures.
Outcome run(const std::string& text, const std::filesystem::path& baseDir = fixtureAssets()) {
    registerAppTestTypes();
    std::ostringstream out;
    sortie::GameOptions o;
    o.assetsDir = fixtureAssets();
    o.logToStderr = false;
    sortie::ScenarioRunner runner(out, o);
    Outcome r;
    r.result = runner.runText(text, "t.scn", baseDir);
    r.output = out.str();
    return r;
}

TEST(ScenarioRunner, DrivesWidgetsAndChecksWhatAPlayerSees) {
    // A `#` followed by a space starts a comment, even after a step, but `#TestCounter` further
    // down has to reach its step as an argument. The label reads 0 after loading, so the 4 comes
    // from the two clicks on AddButton alone.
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
    // One for each `expect` line; the other steps are not counted. A runner that silently skipped
    // a check would still report no failures but would miss this number.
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
    // A preference that was never written reads as 0.
    EXPECT_NE(r.output.find("t.scn:3: expected Coins = 5 got 0\n"), std::string::npos) << r.output;
}

TEST(ScenarioRunner, StopsAtAnErrorNamingTheLine) {
    struct Case {
        const char* text;
        // Matched as a substring, so a case can leave out the part of a message that holds a
        // machine's own path.
        const char* message;
    };
    // Kept in a named string because `Case` stores only a pointer into it, which must stay valid
    // through the loop. 300 characters exceed the usual 255-byte limit for one path component, so
    // the lookup fails with a system error instead of "no such file".
    const std::string tooLong = "load-file " + std::string(300, 'n') + "/x.scene.json\n";
    // The integer cases sit one step outside the 32-bit range: 2147483648 is one above the
    // maximum, -2147483649 one below the minimum. The frame limit of 5184000 is 60 times the 86400
    // allowed for seconds. At time scale 0 scaled time stands still, so `seconds` could never
    // finish and has to be refused.
    const std::vector<Case> cases = {
        {"frames 1\nfly away\n", "t.scn:2: error: unknown step 'fly'"},
        {"frames x\n", "t.scn:1: error: usage: frames N"},
        {"expect text \"unterminated\n", "t.scn:1: error: unterminated quote"},
        {"load Panel\nclick Canvas/Nope\n", "t.scn:2: error: click: 'Canvas' has no child 'Nope'"},
        {"load Panel\ncall @Scripts TestCounter.Add\n",
         "t.scn:2: error: call: TestCounter.Add takes an argument (int)"},
        {"load Panel\nset @Scripts TestCounter.count abc\n",
         "t.scn:2: error: set TestCounter.count: expected a int, got 'abc'"},
        {"timescale 0\nseconds 1\n", "t.scn:2: error: seconds: the time scale is 0"},
        {"load Nowhere\n", "t.scn:1: error: load: scene 'Nowhere' did not become active"},
        {"expect wobble 3\n", "t.scn:1: error: unknown condition 'wobble'"},
        {"load Panel\nset @Scripts TestCounter.count 2147483648\n",
         "t.scn:2: error: set TestCounter.count: '2147483648' is outside the range of a int"},
        {"load Panel\ncall @Scripts TestCounter.Add -2147483649\n",
         "t.scn:2: error: call: '-2147483649' is not a 32-bit int"},
        {"frames 99999999999\n", "t.scn:1: error: frames: 99999999999 is more than 5184000"},
        {"seconds 1e9\n", "t.scn:1: error: seconds: 1e9 is more than 86400"},
        {"realseconds 100000\n", "t.scn:1: error: realseconds: 100000 is more than 86400"},
        {"until scene Menu within 1e30\n", "t.scn:1: error: until: bad limit '1e30'"},
        {"input hold Fire 9999999999\n", "t.scn:1: error: usage: input tap ACTION"},
        {"load-file missing.scene.json\n", "missing.scene.json': no such file"},
        {"load-file scenes\n", "is not a regular file"},
        {tooLong.c_str(), "File name too long"},
    };
    for (const Case& c : cases) {
        const Outcome r = run(c.text);
        EXPECT_TRUE(r.result.aborted) << c.text;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << "got: " << r.output;
    }
}

TEST(ScenarioRunner, UntilRunsFramesUntilTheConditionHoldsOrFailsAtItsLimit) {
    // No step asks for Target: the Start scene moves there by itself while `until` runs frames.
    const Outcome ok = run("load Start\nuntil scene Target within 1\nexpect active @Arrived true\n");
    EXPECT_EQ(ok.result.failures, 0) << ok.output;
    const Outcome late = run("load Panel\nuntil scene Target within 0.5\n");
    // A condition that times out counts as a failed expectation, and its message gives the scene
    // last seen and the limit.
    EXPECT_EQ(late.result.failures, 1);
    EXPECT_NE(late.output.find("t.scn:2: expected scene Target got scene Panel after 0.5 s"), std::string::npos)
        << late.output;
}

TEST(ScenarioRunner, EachScenarioStartsWithAnEmptyStoreAndTimeScaleHoldsSeconds) {
    EXPECT_EQ(run("prefs int Coins 3\n").result.failures, 0);
    // Coins reads 0 although the run before stored 3.
    const Outcome r = run("expect pref int Coins 0\nframes 2\ntimescale 0.5\nseconds 1\nexpect timescale 0.5\n");
    EXPECT_EQ(r.result.failures, 0) << r.output;
}

TEST(ScenarioRunner, LoadFileLooksInTheScenariosFolderOnly) {
    const Outcome here = run("load-file scenes/Panel.scene.json\nexpect scene Panel\n");
    EXPECT_EQ(here.result.failures, 0) << here.output;

    // The same relative path from another folder: the working directory holds the file, the
    // scenario's folder does not.
    const std::filesystem::path before = std::filesystem::current_path();
    // The working directory belongs to the whole process, so it is put back before the checks to
    // leave later tests unaffected.
    std::filesystem::current_path(fixtureAssets());
    const Outcome elsewhere =
        run("load-file scenes/Panel.scene.json\n", fixtureAssets() / "scenes");
    std::filesystem::current_path(before);
    EXPECT_TRUE(elsewhere.result.aborted);
    // The doubled `scenes/scenes` shows that the path was joined to the scenario's folder; a
    // lookup from the working directory would have found the file.
    EXPECT_NE(elsewhere.output.find("t.scn:1: error: load-file: '" +
                                    (fixtureAssets() / "scenes/scenes/Panel.scene.json").string() +
                                    "': no such file"),
              std::string::npos)
        << elsewhere.output;
}

TEST(ScenarioRunner, AcceptsAByteOrderMarkAndEchoesAnOverLongLineShortened) {
    // The three bytes are the UTF-8 byte order mark. A hex escape takes in every hex digit after
    // it, so this works because `l` is not one; a first step starting with a to f would need the
    // literal split in two.
    const Outcome bom = run("\xEF\xBB\xBFload Panel\nexpect scene Panel\n");
    EXPECT_EQ(bom.result.failures, 0) << bom.output;
    EXPECT_EQ(bom.result.expectations, 1);

    const Outcome longLine = run("fly" + std::string(100000, 'y') + "\n");
    EXPECT_TRUE(longLine.result.aborted);
    EXPECT_TRUE(longLine.output.starts_with("t.scn:1: error: unknown step 'flyyy"))
        << longLine.output;
    // The offending line has 100003 characters, so the whole message staying under 300 proves the
    // echo was cut.
    EXPECT_LT(longLine.output.size(), 300u);
    EXPECT_NE(longLine.output.find("more characters"), std::string::npos) << longLine.output;
}

// `sortie play` runs for hours: what scenarios keep for their checks must not grow there.
TEST(Game, PlayKeepsNoEventListThatGrowsWithEveryMission) {
    // `mkdtemp` overwrites the six X's in place, so it needs a writable buffer and the X's must
    // stay last.
    std::string dir = (std::filesystem::temp_directory_path() / "sortie-records-XXXXXX").string();
    ASSERT_NE(::mkdtemp(dir.data()), nullptr);
    // The pass with records on comes first as a control: it shows that the event is really logged,
    // so the 0 in the second pass means it was dropped. It also shows that the second game does
    // not inherit the first one's count.
    for (const bool keep : {true, false}) {
        sortie::GameOptions o;
        o.assetsDir = fixtureAssets();
        o.dataDir = dir;
        o.logToStderr = false;
        o.keepRecords = keep;
        sortie::Game game(o);
        sdk::analytics::Analytics::logEvent("Start_Mode_1_Level_1");
        EXPECT_EQ(sdk::analytics::AnalyticsDevice::eventCount(), keep ? 1 : 0) << keep;
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace apptest
