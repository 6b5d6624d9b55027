// The built places of a level description as the game meets them: the navigation mesh over
// floors, stairs and ramps, gaps in walls, walls without gaps, water that slows the player, and
// one clear message for each kind of mistake in a description.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "apps/sortie/Game.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/input/InputSystem.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavigationSystem.h"
#include "kit/player/PlayerWalker.h"
#include "tests/support/TestSupport.h"
#include "tools/scene-builder/SceneBuilder.h"

namespace {

using namespace engine;

// Fixtures are found from the source directory set at build time, not from the directory the tests
// run in.
const std::filesystem::path kTestData =
    std::filesystem::path(SORTIE_SOURCE_DIR) / "tools/scene-builder/testdata";

// Uses EXPECT rather than ASSERT because a function that returns a value cannot hold a fatal
// assertion. After a failed read the caller therefore goes on with whatever `level` holds, and the
// recorded message is the one to look at first.
scene_builder::Level readFixture(const std::string& name) {
    scene_builder::Level level;
    std::string error;
    const std::string text = testsupport::readFile(kTestData / name);
    EXPECT_TRUE(scene_builder::readLevel(text, name, level, error)) << error;
    return level;
}

// One game on the generated scene of testdata/places.json for the whole suite: the mesh build
// is what costs.
class BuiltPlaces : public ::testing::Test {
protected:
    // Turns the description into a scene file on disk and has the game load it, so the tests cover
    // the same path from text to world that a generated scene takes. The result is kept in
    // `loaded_` and asserted in SetUp, which makes every test of the suite fail when the load did.
    static void SetUpTestSuite() {
        dir_ = std::make_unique<testsupport::TempDir>("built-places");
        const std::filesystem::path scene = dir_->path() / "BuiltPlaces.scene.json";
        testsupport::writeFile(scene, scene_builder::buildScene(readFixture("places.json"),
                                                                "places.json", "BuiltPlaces")
                                          .dump());
        sortie::GameOptions o;
        // The game's data directory lies inside the temporary one, apart from any real player
        // data.
        o.dataDir = dir_->path() / "data";
        o.logToStderr = false;
        game_ = std::make_unique<sortie::Game>(o);
        loaded_ = game_->loadSceneFile(scene);
    }
    static void TearDownTestSuite() {
        // The game goes before the directory, since its data directory is inside it.
        game_.reset();
        dir_.reset();
    }
    // Runs before each test. A fatal failure here makes GoogleTest skip the test's body, so the
    // tests use `game_` and `mesh_` without checking them again.
    void SetUp() override {
        ASSERT_TRUE(loaded_);
        const NavigationSystem* nav = NavigationSystem::of(game_->world());
        ASSERT_NE(nav, nullptr);
        mesh_ = nav->mesh();
        ASSERT_NE(mesh_, nullptr) << "the scene has no navigation mesh";
    }

    // The fixture's one arena sits at the world's origin.
    NavPath path(Vec3 from, Vec3 to) const { return mesh_->findPath(from, to, {0.5f, 1.0f, 0.5f}); }
    // A complete status alone is not enough: the path must also end within 0.3 m of the target in
    // all three axes. A path that stops a 3 m storey below its target fails on height alone. The
    // empty check comes before `back()`, which is undefined on an empty vector.
    static bool reaches(const NavPath& p, Vec3 to) {
        return p.status == NavPathStatus::Complete && !p.corners.empty() &&
               glm::distance(p.corners.back(), to) < 0.3f;
    }

    static inline std::unique_ptr<testsupport::TempDir> dir_;
    static inline std::unique_ptr<sortie::Game> game_;
    static inline bool loaded_ = false;
    // Borrowed from the navigation system of `game_`, not owned. GoogleTest makes a new fixture
    // object for each test, so SetUp fetches it again.
    const NavMesh* mesh_ = nullptr;
};

const Vec3 kSpawn{20.0f, 0.0f, -25.0f};

// All the paths start from one point on the ground, so reaching a high target shows that the
// flights, ramps and decks on the way join up in the mesh. The stair building's three targets
// share x and z and differ in height alone: 0, 3 and 6 m.
TEST_F(BuiltPlaces, StairsAndRampsCarryTheMeshFromTheGroundToTheUpperFloorsAndTheRoof) {
    struct Case {
        const char* what;
        Vec3 to;
    };
    const Case cases[] = {
        {"the stair building's ground floor", {-17.0f, 0.0f, 7.0f}},
        {"its upper floor", {-17.0f, 3.0f, 7.0f}},
        {"its roof, up the last flight", {-17.0f, 6.0f, 7.0f}},
        {"the ramp building's upper floor", {-17.0f, 3.0f, -25.0f}},
        {"the far end of the walkway, up the ramp", {10.0f, 3.0f, -9.0f}},
        {"the end of the corridor", {25.0f, 0.0f, 19.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const NavPath p = path(kSpawn, c.to);
        // The printed height of the last corner tells on which level a failed path ended. It is
        // also 0 when the path has no corners, so read it together with the status.
        EXPECT_TRUE(reaches(p, c.to)) << "status " << static_cast<int>(p.status) << ", ends at "
                                      << (p.corners.empty() ? Vec3(0.0f) : p.corners.back()).y;
    }
}

TEST_F(BuiltPlaces, ADoorGapIsWalkedThroughAndAWallWithoutOneIsWalkedAround) {
    // Into the stair building: the door on its south side is the only way.
    const Vec3 outside{-18.2f, 0.0f, -2.0f}, inside{-18.2f, 0.0f, 3.0f};
    const NavPath door = path(outside, inside);
    EXPECT_TRUE(reaches(door, inside));
    // The straight line is 5 m, which leaves 3 m for swerving to the door.
    EXPECT_LT(door.length(), 8.0f);

    // Across the wall with a gap at x -20..-18: through the gap, not round the wall's end.
    const Vec3 south{-25.0f, 0.0f, -7.0f}, north{-25.0f, 0.0f, -3.0f};
    const NavPath gap = path(south, north);
    ASSERT_TRUE(reaches(gap, north));
    // The wall stands at z -5. By the middle of the gap, at x -19, the way is twice the root of 6²
    // + 2², about 12.6 m, so 16 allows some slack.
    EXPECT_LT(gap.length(), 16.0f);
    // Length alone would not prove which way the path went, so one of its corners must lie in the
    // opening itself.
    const bool throughGap = std::any_of(gap.corners.begin(), gap.corners.end(), [](Vec3 c) {
        return c.x > -20.0f && c.x < -18.0f && std::abs(c.z + 5.0f) < 1.0f;
    });
    EXPECT_TRUE(throughGap);
    // The straight line north is blocked, so the detour through the gap was really forced by the
    // wall.
    EXPECT_TRUE(mesh_->raycast(south, north).hit);

    // Across the wall without one: round its east end at x -1, some 60 m.
    const Vec3 below{-25.0f, 0.0f, -12.0f}, above{-25.0f, 0.0f, -8.0f};
    EXPECT_TRUE(mesh_->raycast(below, above).hit);
    const NavPath around = path(below, above);
    ASSERT_TRUE(reaches(around, above));
    // From x -25 to the wall's end at x -1 and back is 24 m each way, at least 48 in all. A hole
    // anywhere well short of that end would bring the path under 45.
    EXPECT_GT(around.length(), 45.0f);

    // The closed room is not on the mesh at all: nothing leads in.
    EXPECT_FALSE(reaches(path(kSpawn, {15.0f, 0.0f, 15.0f}), {15.0f, 0.0f, 15.0f}));
}

// Looks the props up by the names the fixture gives them, so it checks that both name and tag
// survive the trip through the scene file.
TEST_F(BuiltPlaces, PropsCarryTheTagsTheCameraLooksThrough) {
    for (const auto& [name, tag] : {std::pair{"Crate", "Usable"}, std::pair{"Lamp", "NoHitMark"}}) {
        const GameObject* prop = game_->world().find(name);
        ASSERT_NE(prop, nullptr) << name;
        EXPECT_TRUE(prop->compareTag(tag)) << name;
    }
}

// Runs last in the suite: it moves the player.
TEST_F(BuiltPlaces, WaterSlowsThePlayerWadingIntoIt) {
    GameObject* player = game_->world().find("FPS Player");
    ASSERT_NE(player, nullptr);
    auto* walker = player->getComponent<kit::PlayerWalker>();
    ASSERT_NE(walker, nullptr);
    // Forward is along +z here, so a difference in z is the distance walked.
    auto z = [&] { return player->transform().position().z; };
    // Queues full forward input for a number of frames and runs exactly as many, so successive
    // calls make one unbroken walk.
    auto walk = [&](int frames) {
        game_->input().scripted().axis("Vertical", 1.0f, frames);
        for (int i = 0; i < frames; ++i) game_->frame();
    };
    // Up to speed on dry ground (the pool starts 10 m ahead), then one second's walk.
    walk(30);
    EXPECT_FALSE(walker->inWater);
    const float dry0 = z();
    walk(60);
    const float dry = z() - dry0;
    // Guards the comparison at the end: a player stuck on dry ground would make the ratio
    // meaningless.
    EXPECT_GT(dry, 3.5f);
    EXPECT_FALSE(walker->inWater);

    int frames = 0;
    // Goes one frame at a time to stop on the first frame of swimming, and gives up after 240
    // frames so that a missed pool cannot hang the test.
    for (; frames < 240 && !walker->swimming; ++frames) walk(1);
    ASSERT_TRUE(walker->swimming) << "never got into the water, at z " << z();
    walk(20);  // down to the water's pace
    const float wet0 = z();
    walk(60);
    const float wet = z() - wet0;
    // Still in the water after the measured second, so the distance was not partly walked on the
    // far bank.
    EXPECT_TRUE(walker->inWater);
    EXPECT_GT(wet, 0.5f);
    // The water must cost more than a fifth of the pace: with 5 m walked on dry ground, less than
    // 4 m is allowed here.
    EXPECT_LT(wet, dry * 0.8f) << "dry " << dry << " m/s, in the water " << wet << " m/s";
}

// ---- mistakes in a description

TEST(LevelShapesRead, EachMistakeGetsOneMessageNamingItsPlace) {
    struct Case {
        const char* shape;  // one mission key and its value
        const char* message;
    };
    // The numbers break one rule apiece. On a 4 m wall, a gap of 2 m at 3 ends at 5. Gaps at 1 and
    // 2, both 2 m wide, cover 1 to 3 and 2 to 4. Water centred on x 18 and 6 m wide reaches 21,
    // past the arena's half size of 20. A ramp rising 3 m over 3 m is at 45 degrees. The door in
    // the east wall clashes with stairs the description does not mention, because east is their
    // default side.
    const Case cases[] = {
        {R"("walls": [{"from": [0, 0], "to": [4, 0], "gaps": [[3, 2]]}])",
         "m.json: missions[0].walls[0].gaps[0]: the gap runs past the wall's end"},
        {R"("walls": [{"from": [0, 0], "to": [9, 0], "gaps": [[1, 2], [2, 2]]}])",
         "missions[0].walls[0].gaps[1]: the gap overlaps another gap"},
        {R"("walls": [{"from": [0, 0], "to": [9, 0], "height": 2, "gaps": [[1, 2, 1, 3]]}])",
         "missions[0].walls[0].gaps[0]: the gap must have 0 <= sill < top"},
        {R"("walls": [{"from": [0, 0], "to": [40, 0]}])",
         "missions[0].walls[0].to: lies outside the arena's floor"},
        {R"("buildings": [{"at": [0, 0], "size": [8, 5], "floors": 2}])",
         "missions[0].buildings[0].size: the stairs need a building at least"},
        {R"("buildings": [{"at": [0, 0], "size": [8, 8], "floors": 2, "ramps": true}])",
         "missions[0].buildings[0].ramps: the building is too shallow for ramps"},
        {R"("buildings": [{"at": [0, 0], "size": [8, 10], "doors": [["up", 1, 1]]}])",
         "missions[0].buildings[0].doors[0][0]: expected \"north\", \"south\", \"east\" or "
         "\"west\""},
        {R"("buildings": [{"at": [0, 0], "size": [8, 10], "windows": [["north", 1, 1, 1]]}])",
         "missions[0].buildings[0].windows[0][1]: the building has floors 0..0"},
        {R"("buildings": [{"at": [0, 0], "size": [8, 10], "doors": [["east", 9, 2]]}])",
         "missions[0].buildings[0].doors[0]: the gap runs past the wall's end"},
        {R"("buildings": [{"at": [0, 0], "size": [8, 10], "floors": 2, "doors": [["east", 3, 2]]}])",
         "missions[0].buildings[0].doors: a door in the east wall opens onto the stairs"},
        {R"("buildings": [{"at": [0, 0], "size": [8, 10], "stairs": "north"}])",
         "missions[0].buildings[0].stairs: stairs run along the east or the west wall"},
        {R"("buildings": [{"at": [0, 0], "size": [8, 10], "roof": false, "roofAccess": true}])",
         "missions[0].buildings[0].roofAccess: the building has no roof"},
        {R"("ramps": [{"from": [0, 0], "to": [0, 3], "y": [0, 3]}])",
         "missions[0].ramps[0]: the ramp is steeper than 32 degrees"},
        {R"("walkways": [{"from": [0, 0], "to": [0, 3]}])", "missions[0].walkways[0]: no \"y\""},
        {R"("water": [{"at": [18, 0], "size": [6, 6]}])",
         "missions[0].water[0]: lies outside the arena's floor"},
        {R"("props": [{"at": [0, 0], "size": [1, 1, 1], "tag": "usable"}])",
         "missions[0].props[0].tag: expected \"Usable\" or \"NoHitMark\""},
        {R"("corridors": [{"from": [0, 0], "to": [0, 8], "gaps": [["up", 1, 1]]}])",
         "missions[0].corridors[0].gaps[0]: expected [\"left\" or \"right\", along, width]"},
        {R"("buildings": [{"at": [0, 0], "size": [8, 10], "colour": 1}])",
         "missions[0].buildings[0]: unknown key \"colour\""},
    };
    for (const Case& c : cases) {
        // The rest of the mission is valid, so the shape under test is the one thing to refuse.
        // The 40 by 40 floor puts the arena's edges at -20 and 20.
        const std::string text = std::string(R"({"scene": "M", "missions": [{"floor": [40, 40], )"
                                             R"("spawn": [0, -15], "enemies": [], )") +
                                 c.shape + "}]}";
        scene_builder::Level level;
        std::string error;
        EXPECT_FALSE(scene_builder::readLevel(text, "m.json", level, error)) << c.shape;
        // Searches for a part of the message, since most of the expected texts leave out the file
        // name or the tail.
        EXPECT_NE(error.find(c.message), std::string::npos)
            << c.shape << "\n  said: " << error << "\n  want: " << c.message;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
}

TEST(LevelShapesRead, ABuildingBecomesWallsWithItsGapsStepsSlabsAndARoof) {
    const std::string text =
        R"({"scene": "M", "missions": [{"floor": [40, 40], "spawn": [0, -15], "enemies": [],
            "buildings": [{"at": [0, 0], "size": [8, 10], "floors": 2, "storey": 3,
                           "doors": [["south", 3, 2]]}]}]})";
    scene_builder::Level level;
    std::string error;
    ASSERT_TRUE(scene_builder::readLevel(text, "m.json", level, error)) << error;
    const std::string scene = scene_builder::buildScene(level, "m.json", level.scene).dump();
    // Counts pieces by the start of their names in the scene's text. The opening quote pins the
    // match to the start of a string, and the space after a number keeps "Flight 1 " from matching
    // a tenth flight.
    auto count = [&](const std::string& needle) {
        int n = 0;
        for (std::size_t at = scene.find(needle); at != std::string::npos;
             at = scene.find(needle, at + 1))
            ++n;
        return n;
    };
    // The door cuts the ground floor's south wall into two pieces and a lintel.
    EXPECT_EQ(count("\"Building 1 F0 South "), 3);
    // The door belongs to floor 0. There the 8 m wall leaves 3 m on either side of the gap and a
    // lintel above 2.2 m, while the wall upstairs stays in one piece.
    EXPECT_EQ(count("\"Building 1 F1 South "), 1);
    // Fifteen 0.2 m steps up to the 3 m floor; no second flight without roof access.
    EXPECT_EQ(count("\"Building 1 Flight 1 Step "), 15);
    EXPECT_EQ(count("\"Building 1 Flight 2 "), 0);
    // The upper floor is cut round the stairwell; the roof is whole.
    EXPECT_GE(count("\"Building 1 Floor 1 "), 3);
    // The description says nothing of a roof, so this also checks that `roof` is on by default.
    EXPECT_EQ(count("\"Building 1 Roof "), 1);
}

}  // namespace
