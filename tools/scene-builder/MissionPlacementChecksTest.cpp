// `sortie validate` on gameplay scenes made from small descriptions: a clean one passes, and each
// broken one gets the error of its own fault.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/data/SceneLoader.h"
#include "engine/runtime/WorldServices.h"
#include "engine/ui/UiTypes.h"
#include "game/GameTypes.h"
#include "game/mission/MissionChecks.h"
#include "game/mission/MissionPlacementChecks.h"
#include "tests/support/TestSupport.h"
#include "tools/scene-builder/SceneBuilder.h"

namespace {

using namespace engine;

const std::filesystem::path kSource(SORTIE_SOURCE_DIR);

// The scene a description under testdata/validate makes.
std::string sceneOf(const std::string& name) {
    scene_builder::Level level;
    std::string error;
    const std::string text =
        testsupport::readFile(kSource / "tools/scene-builder/testdata/validate" / name);
    EXPECT_TRUE(scene_builder::readLevel(text, name, level, error)) << error;
    return scene_builder::buildScene(level, name, level.scene).dump();
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// Every error of both gameplay checks, one a line.
std::string errors(const std::string& sceneText) {
    registerUiTypes();
    registerWorldTypes();
    game::registerGameTypes();
    AssetProblems parse;
    ParseOptions options;
    options.assetsRoot = kSource / "assets";
    const SceneDescription d = parseSceneText(sceneText, "Fixture.scene.json", parse, options);
    EXPECT_TRUE(d.ok) << summarizeProblems(parse);
    AssetProblems found;
    game::checkMissionScene(d, found);
    game::checkMissionPlacements(d, options.assetsRoot, found);
    std::string out;
    for (const AssetProblem& p : found)
        if (p.isError()) out += p.describe() + "\n";
    return out;
}

TEST(MissionPlacementChecks, CleanMissionsPass) {
    EXPECT_EQ(errors(sceneOf("clean.json")), "");  // a wave, an enemy upstairs
    EXPECT_EQ(errors(sceneOf("two_missions.json")), "");
}

TEST(MissionPlacementChecks, EachBrokenSceneGetsTheErrorOfItsFault) {
    const std::string clean = sceneOf("clean.json");
    struct Case {
        const char* what;
        std::string scene;
        const char* error;
    };
    const Case cases[] = {
        {"an enemy in a room without a door", sceneOf("enemy_off_mesh.json"),
         "Levels/Mission0/Wave1/Soldier2: Die: an enemy of mission 0 at (8.00, 0.00, 8.00) is "
         "off the navigation mesh"},
        {"a spawn point pressed into a wall", sceneOf("spawn_off_mesh.json"),
         "PlayerPositionOfLevels/Spawn1: GameStat.PlayerPositionOfLevels: the spawn point of "
         "mission 1 at (150.00, 0.00, -19.90) is off the navigation mesh"},
        {"a prop named like the mission controller's object", sceneOf("shared_name.json"),
         "Scripts: a second object named \"Scripts\" (the first is Arenas/Arena0/Scripts)"},
        // Mission 1's enemy stands in mission 0's arena: on the mesh, but not where its player is.
        {"an enemy out of reach of its mission's spawn",
         replaced(sceneOf("two_missions.json"), "\"position\": [4, 0, 5]",
                  "\"position\": [-146, 0, 5]"),
         "Levels/Mission1/Soldier1: Die: an enemy of mission 1 at (4.00, 0.00, 5.00) cannot be "
         "walked to from the mission's spawn point (150.00, 0.00, -15.00)"},
        {"a total one above the enemies placed",
         replaced(clean, "\"LevelEnemies\": [3]", "\"LevelEnemies\": [4]"),
         "mission 0 totals 4 enemies but its objects hold 3 death handlers"},
        // The wave is still under the mission object, but no death shows it.
        {"a wave that no death releases",
         replaced(clean, "\"WaveFlag\": true", "\"WaveFlag\": false"),
         "mission 0 totals 3 enemies but its objects hold 2 death handlers"},
    };
    for (const Case& c : cases) {
        const std::string found = errors(c.scene);
        EXPECT_NE(found.find(c.error), std::string::npos)
            << c.what << "\n  found: " << found << "  want: " << c.error;
        // One fault, one error.
        EXPECT_EQ(std::count(found.begin(), found.end(), '\n'), 1) << c.what << "\n" << found;
    }
}

}  // namespace
