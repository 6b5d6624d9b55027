/*
 * Runs the asset validator over the whole fixtures folder and compares its complete report, then
 * parses small build lists given as text. Both parts collect AssetProblem values, which the first
 * compares as described lines and the second tests for errors.
 */
#include <gtest/gtest.h>

#include "DataTestTypes.h"
#include "engine/data/AssetValidator.h"
#include "engine/data/BuildList.h"

namespace datatest {
namespace {

TEST(Validator, ReportsEveryProblemOfEveryAssetOnceInAStableOrder) {
    registerDataTestTypes();
    AssetValidator validator;
    // A check supplied by the caller joins the built-in ones. findPath gives a negative index when
    // the object is missing, so a scene with "Scripts" adds nothing.
    validator.addSceneCheck([](const SceneDescription& d, AssetProblems& problems) {
        if (d.findPath("Scripts") >= 0) return;
        AssetProblem p;
        p.file = d.file;
        p.message = "no Scripts object";
        problems.push_back(p);
    });
    const std::string root = fixturesRoot();
    std::vector<std::string> got;
    for (const AssetProblem& p : validator.validate(root)) got.push_back(p.describe());
    const std::string scenes = root + "/scenes/";
    // Order counts too: scenes of the build list, then the list's own missing file, then the scene
    // outside the list, then prefabs. An extra, repeated or moved line fails the test.
    const std::vector<std::string> expected = {
        scenes + "Alpha.scene.json: no Scripts object",
        scenes + "Beta.scene.json: no Scripts object",
        scenes +
            "Broken.scene.json: Canvas/Slider: NoSuchWidget: unknown component type (not "
            "registered)",
        scenes +
            "Broken.scene.json: Other: Marker.value: expected an integer, got the string \"high\"",
        scenes +
            "Broken.scene.json: Enemy: Everything.onUse[0]: \"operation\": Target has no operation "
            "'DieFunction' (it has: Ping, SetLevel, SetVolume, SetFlag, Say)",
        scenes + "build.json: scenes: scene 'Missing' has no file " + scenes + "Missing.scene.json",
        scenes +
            "Orphan.scene.json: warning: scene file not in the build list (it cannot be loaded by "
            "name or index)",
        scenes +
            "Orphan.scene.json: warning: Lonely: Marker.enabled: not a behaviour: \"enabled\": "
            "false has no effect",
        scenes + "Orphan.scene.json: no Scripts object",
        root + "/prefabs/Bad.prefab.json: Bad: Marker.valu: unknown field (Marker has: value)",
    };
    EXPECT_EQ(got, expected);
}

TEST(BuildListFile, GivesIndicesAndRejectsAFlawedList) {
    AssetProblems problems;
    const BuildList list = BuildList::parse(R"({"scenes": ["Splash", "Menu", "GamePlayEpisode1"]})",
                                            "build.json", problems);
    EXPECT_TRUE(problems.empty());
    EXPECT_EQ(list.indexOf("Menu"), 1);
    // Look-up is case-sensitive, and a name not in the list gives -1.
    EXPECT_EQ(list.indexOf("menu"), -1);
    EXPECT_EQ(list.nameAt(2), "GamePlayEpisode1");
    // Three names occupy indices 0 to 2, so 3 is the first one outside.
    EXPECT_FALSE(list.contains(3));

    // A repeated name, an entry that is no string, a wrong key and cut-off JSON. The whole list is
    // refused, so ["A", 3] gives size 0, not 1.
    for (const char* text :
         {R"({"scenes": ["A", "A"]})", R"({"scenes": ["A", 3]})", R"({"scene": ["A"]})", "[1,"}) {
        AssetProblems p;
        const BuildList bad = BuildList::parse(text, "build.json", p);
        EXPECT_EQ(bad.size(), 0) << text;
        EXPECT_TRUE(hasErrors(p)) << text;
    }
}

}  // namespace
}  // namespace datatest
