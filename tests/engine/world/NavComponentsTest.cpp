// Navigation agents on a mesh: placement on enable, walking to a destination with the object
// following, the stopped flag and time scale 0; scene meshes baked on the loader's worker and
// cached.

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include <unistd.h>

#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "engine/data/AssetValidator.h"
#include "engine/data/SceneManager.h"
#include "engine/math/Math.h"
#include "engine/nav/NavBuilder.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavigationSystem.h"
#include "tests/engine/world/WorldTestFixture.h"
#include "tests/support/TestSupport.h"

namespace engine::worldtest {
namespace {

// A 20 x 20 m floor around the origin, built once.
const NavMeshData& floorMesh() {
    static const NavMeshData data = [] {
        NavGeometry g;
        const Vec3 v[4] = {{-10, 0, -10}, {-10, 0, 10}, {10, 0, 10}, {10, 0, -10}};
        // The two triangles share the diagonal 0-2 and are wound to face up: (0, 0, 20) x (20, 0,
        // 20) = (0, 400, 0).
        const std::uint32_t idx[6] = {0, 1, 2, 0, 2, 3};
        g.addTriangles(v, idx);
        NavBuildResult r = buildNavMesh(g, NavBuildSettings{});
        // EXPECT and not ASSERT, because ASSERT returns without a value and this lambda has to
        // return the mesh data.
        EXPECT_TRUE(r.ok()) << r.message;
        return r.data;
    }();
    return data;
}

// Gives each test its own world with the shared floor already set as its mesh, so an agent made by
// agentAt has something to be placed on the moment it is enabled.
class AgentTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        nav_ = NavigationSystem::of(world());
        ASSERT_TRUE(nav_);
        ASSERT_TRUE(nav_->setMesh(floorMesh()));
    }

    // The object stands at p before the component is added, so p alone decides whether the agent
    // finds the mesh on enabling.
    NavMeshAgent& agentAt(const Vec3& p) { return object("Agent", p).addComponent<NavMeshAgent>(); }

    NavigationSystem* nav_ = nullptr;
};

TEST_F(AgentTest, EnablingPlacesTheAgentWhenTheMeshIsNear) {
    NavMeshAgent& near = agentAt({1, 0.5f, 1});
    EXPECT_TRUE(near.isOnNavMesh());
    EXPECT_NEAR(near.transform().position().y, 0.0f, 0.15f);  // snapped down onto the mesh

    // Half a metre above the floor was close enough to snap; 5 m is not. The component stays
    // enabled all the same, but off the mesh it refuses destinations.
    NavMeshAgent& high = agentAt({1, 5, 1});
    EXPECT_TRUE(high.enabled());
    EXPECT_FALSE(high.isOnNavMesh());
    EXPECT_FALSE(high.setDestination({5, 0, 5}));

    // Disable and enable again, as a spawner does after moving it.
    high.setEnabled(false);
    // Moved while disabled: it is the enabling afterwards that looks for the mesh from the new
    // position.
    high.transform().setPosition({2, 0, 2});
    high.setEnabled(true);
    EXPECT_TRUE(high.isOnNavMesh());

    near.setEnabled(false);
    EXPECT_FALSE(near.isOnNavMesh());
    // A disabled agent leaves the count, so only the re-enabled one remains.
    EXPECT_EQ(nav_->agentCount(), 1u);
}

TEST_F(AgentTest, WalksToItsDestinationFacingTheWayAndHoldsWhenStopped) {
    NavMeshAgent& agent = agentAt({-5, 0, -5});
    agent.speed = 4.0f;
    ASSERT_TRUE(agent.setDestination({5, 0, 5}));
    // Accepting a destination does not mean having a path: the request stays pending until
    // stepping has worked it out.
    EXPECT_TRUE(agent.pathPending());
    step(30);
    EXPECT_TRUE(agent.hasPath());
    EXPECT_FALSE(agent.pathPending());
    EXPECT_GT(math::magnitude(agent.velocity()), 1.0f);
    // The route from (-5, -5) to (5, 5) runs along the diagonal. A dot product above 0.95 means
    // facing within about 18 degrees of it.
    const Vec3 heading = math::normalized(Vec3(1, 0, 1));
    EXPECT_GT(math::dot(agent.transform().forward(), heading), 0.95f);

    // Stopped: the object holds still; the path is kept.
    agent.isStopped = true;
    // Two steps let the agent come to rest before its position is taken as the reference.
    step(2);
    const Vec3 held = agent.transform().position();
    step(20);
    EXPECT_LT(math::distance(agent.transform().position(), held), 1e-3f);
    EXPECT_TRUE(agent.hasPath());

    // Time scale 0 holds a walking agent as well.
    agent.isStopped = false;
    step(5);
    world().time().timeScale = 0.0f;
    const Vec3 paused = agent.transform().position();
    step(20);
    // Compared exactly, unlike the stopped case: with no game time passing the position must not
    // change at all.
    EXPECT_EQ(agent.transform().position(), paused);
    world().time().timeScale = 1.0f;

    int frames = 0;
    // A pending path counts as still under way. The route is about 14.1 m, some 3.5 s at 4 m/s, so
    // 600 steps (10 s) leave ample room, and the limit turns an agent that never arrives into a
    // failure instead of an endless loop.
    while ((agent.hasPath() || agent.pathPending()) && frames < 600) {
        step();
        ++frames;
    }
    EXPECT_LT(frames, 600);
    EXPECT_LT(math::distance(agent.transform().position(), Vec3(5, 0, 5)), 0.2f);
    EXPECT_FLOAT_EQ(agent.remainingDistance(), 0.0f);
}

TEST_F(AgentTest, AFullCrowdGrowsAndItsAgentsKeepTheirPlacesAndDestinations) {
    // The first agents walk towards the far side; the one past the crowd's first size makes it
    // grow in the middle of their walk.
    std::vector<NavMeshAgent*> walkers;
    // Starting places run from x -8 to 7.5 in steps of 0.5 and then repeat, so any agents beyond
    // 32 share a place with an earlier one. A radius of 0.2 lets neighbours in the row stand
    // without overlapping.
    for (int i = 0; i < NavigationSystem::kInitialAgents; ++i) {
        NavMeshAgent& a = agentAt({-8.0f + 0.5f * static_cast<float>(i % 32), 0, -8});
        a.radius = 0.2f;
        // From z -8 the target is z 6, still well inside the floor's edge at 10.
        ASSERT_TRUE(a.setDestination(a.transform().position() + Vec3(0, 0, 14)));
        walkers.push_back(&a);
    }
    step(20);
    // Taken just before the growth and compared straight after it with no step between, so any
    // difference comes from the growth itself.
    std::vector<Vec3> before;
    for (NavMeshAgent* a : walkers) before.push_back(a->transform().position());

    NavMeshAgent& extra = agentAt({0, 0, 8});
    EXPECT_TRUE(extra.isOnNavMesh());
    // One agent too many doubles the capacity, while the agent count rises by just one.
    EXPECT_EQ(nav_->crowd()->capacity(), 2 * NavigationSystem::kInitialAgents);
    EXPECT_EQ(nav_->crowd()->agentCount(), NavigationSystem::kInitialAgents + 1);
    for (std::size_t i = 0; i < walkers.size(); ++i) {
        EXPECT_TRUE(walkers[i]->isOnNavMesh()) << i;
        EXPECT_LT(math::distance(walkers[i]->transform().position(), before[i]), 0.05f) << i;
        // before[i] already includes 20 steps of walking, so this point lies beyond the real
        // target by the distance covered. The 1 m tolerance allows for that.
        EXPECT_LT(math::distance(walkers[i]->destination(), before[i] + Vec3(0, 0, 14)), 1.0f) << i;
    }
    // Keeping the destination is not enough: the walkers must also go on moving, from z -8 to past
    // z 4 on the way to 6.
    step(300);
    for (std::size_t i = 0; i < walkers.size(); ++i)
        EXPECT_GT(walkers[i]->transform().position().z, 4.0f) << i;
}

TEST_F(AgentTest, CodeMovingTheObjectWarpsTheAgent) {
    NavMeshAgent& agent = agentAt({0, 0, 0});
    // A position set from outside is noticed by the next step. warp() below needs no step and
    // moves the object along with the agent at once.
    agent.transform().setPosition({4, 0, -3});
    step();
    EXPECT_LT(math::distance(agent.nextPosition(), Vec3(4, 0, -3)), 0.05f);
    EXPECT_TRUE(agent.warp({-6, 0, 2}));
    EXPECT_LT(math::distance(agent.transform().position(), Vec3(-6, 0, 2)), 0.05f);
}

TEST_F(AgentTest, CodeTurningTheObjectKeepsTheAgentWalking) {
    NavMeshAgent& agent = agentAt({-5, 0, 0});
    agent.speed = 4.0f;
    // Leaves the rotation to the test; otherwise the agent would turn the object towards its path
    // as well.
    agent.updateRotation = false;
    ASSERT_TRUE(agent.setDestination({5, 0, 0}));
    step(20);
    // The speed to compare with after the turns. All 30 steps cover at most 2 m of the 10 m route,
    // so slowing down to arrive plays no part.
    const float speed = math::magnitude(agent.velocity());
    ASSERT_GT(speed, 1.0f);
    // A soldier turning to aim every frame: a rotation is no teleport.
    for (int i = 0; i < 10; ++i) {
        agent.transform().setEulerAngles({0, 30.0f * static_cast<float>(i), 0});
        step();
    }
    EXPECT_GT(math::magnitude(agent.velocity()), speed * 0.9f);
}

// ---------------------------------------------------------------- scene bakes

// Reads its agent while the scene's objects come to life, as an NPC does when enabled.
class MeshProbe : public Behaviour {
public:
    // Recorded at enable time because a check after the load could not tell an agent placed at
    // once from one placed late. It starts false, so an OnEnable that never ran fails the test
    // too.
    bool onMeshAtEnable = false;
    void OnEnable() override {
        NavMeshAgent* agent = getComponent<NavMeshAgent>();
        onMeshAtEnable = agent && agent->isOnNavMesh();
    }
};

// Scene files in a scratch directory; the cache lives beside them.
class SceneBakeTest : public testing::Test {
protected:
    void SetUp() override {
        // Process id and test name keep tests that run side by side out of each other's scenes and
        // cache.
        dir_ = std::filesystem::temp_directory_path() /
               ("sortie-world-nav-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that was cut short may have left a directory with the same name, and an old cache
        // in it would spoil the check that the first load bakes.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_ / "scenes");
        // Scenes name components by type, so the probe has to be registered before one is loaded.
        TypeRegistry::instance().add<MeshProbe>("MeshProbe");
        world_ = std::make_unique<World>();
        // The scene manager first: navigation attaches to it.
        world_->setService(std::make_shared<SceneManager>(*world_, dir_, BuildList{}));
        WorldServicesConfig config = testConfig();
        config.navCacheDir = dir_ / "navcache";
        installWorldServices(*world_, config);
    }
    void TearDown() override {
        // The world goes first, since its services were set up with paths inside this directory.
        world_.reset();
        std::filesystem::remove_all(dir_);
    }

    std::filesystem::path writeScene(const std::string& name, const std::string& json) {
        const std::filesystem::path file = dir_ / "scenes" / (name + ".scene.json");
        // The temporary stream closes at the end of the statement, so the whole text is in the
        // file before the path is returned.
        std::ofstream(file) << json;
        return file;
    }

    // Steps the world to carry the load forward. A load still unfinished after ten steps returns
    // false, just like one that failed.
    bool load(const std::filesystem::path& file) {
        std::shared_ptr<AsyncOperation> op =
            world_->service<SceneManager>()->loadSceneFileAsync(file);
        for (int i = 0; i < 10 && !op->isDone(); ++i) world_->stepFixed(kStep);
        return op->isDone() && !op->failed();
    }

    NavigationSystem& nav() { return *NavigationSystem::of(*world_); }

    std::filesystem::path dir_;
    std::unique_ptr<World> world_;
};

// A floor box, a crate (Obstacle), a trigger zone (not walkable geometry) and an NPC agent.
constexpr const char* kLevel = R"({
  "scene": "Level",
  "settings": {"navigation": {"agentRadius": 0.4, "cellSize": 0.2}},
  "objects": [
    {"name": "Floor", "position": [0, -0.5, 0],
     "components": [{"type": "BoxCollider", "fields": {"size": [20, 1, 20]}}]},
    {"name": "Crate", "layer": 13, "position": [0, 1, 0],
     "components": [{"type": "BoxCollider", "fields": {"size": [2, 2, 2]}}]},
    {"name": "Zone", "layer": 12, "position": [5, 1, 5],
     "components": [{"type": "BoxCollider", "fields": {"isTrigger": true, "size": [3, 2, 3]}}]},
    {"name": "Npc", "position": [-5, 0, -5],
     "components": [{"type": "NavMeshAgent"}, {"type": "MeshProbe"}]}
  ]
})";

TEST_F(SceneBakeTest, WorkerBuildsTheMeshBeforeObjectsAndTheCacheServesTheNextLoad) {
    const std::filesystem::path file = writeScene("Level", kLevel);
    ASSERT_TRUE(load(file));
    ASSERT_TRUE(nav().hasMesh());
    EXPECT_FALSE(nav().lastBake().result.fromCache);
    // The floor box is 1 m high with its centre at y -0.5, so its top is at y 0. The crate covers
    // -1 to 1 in x and z, which blocks the origin.
    EXPECT_TRUE(nav().isOnMesh({-5, 0, -5}));
    EXPECT_TRUE(nav().isOnMesh({5, 0, 5}));   // under the trigger zone
    EXPECT_FALSE(nav().isOnMesh({0, 0, 0}));  // inside the crate's footprint
    GameObject* npc = world_->find("Npc");
    ASSERT_TRUE(npc);
    EXPECT_TRUE(npc->getComponent<MeshProbe>()->onMeshAtEnable);
    // The straight line between these points runs through the crate. An unobstructed path would
    // have two corners, its start and end, so a third shows a bend.
    const NavPath path = Navigation::findPath({-5, 0, 0}, {5, 0, 0});
    ASSERT_EQ(path.status, NavPathStatus::Complete);
    EXPECT_GT(path.corners.size(), 2u);  // around the crate

    // The same file with the same settings: the mesh now comes from the cache, and it must still
    // be ready before the agent is enabled.
    ASSERT_TRUE(load(file));
    EXPECT_TRUE(nav().hasMesh());
    EXPECT_TRUE(nav().lastBake().result.fromCache);
    EXPECT_EQ(nav().cache()->stats().hits, 1);
    EXPECT_TRUE(world_->find("Npc")->getComponent<MeshProbe>()->onMeshAtEnable);
}

TEST_F(SceneBakeTest, ScenesWithoutWalkableGeometryOrWithBakeOffHaveNoMesh) {
    // Starts from a scene that has a mesh, so the first case also shows that loading a new scene
    // drops the old one.
    ASSERT_TRUE(load(writeScene("Level", kLevel)));
    ASSERT_TRUE(nav().hasMesh());
    struct Case {
        const char* name;
        const char* json;
    };
    // Three ways to end up without a mesh: no colliders, a trigger as the only collider, and a
    // solid floor with baking turned off.
    const Case cases[] = {
        {"Menu",
         R"({"scene": "Menu", "objects": [{"name": "Npc", "components": [{"type": "NavMeshAgent"}]}]})"},
        {"Triggers", R"({"scene": "Triggers", "objects": [{"name": "Zone", "components": [
            {"type": "BoxCollider", "fields": {"isTrigger": true, "size": [20, 1, 20]}}]}]})"},
        {"NoBake", R"({"scene": "NoBake", "settings": {"navigation": {"bake": false}}, "objects": [
            {"name": "Floor", "components": [{"type": "BoxCollider", "fields": {"size": [20, 1, 20]}}]}]})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(load(writeScene(c.name, c.json)));
        EXPECT_FALSE(nav().hasMesh());
        EXPECT_FALSE(Navigation::isOnMesh({0, 0, 0}));
        // Only Menu has an Npc; its agent must come to life without a mesh and simply stay off it.
        if (GameObject* npc = world_->find("Npc")) {
            EXPECT_FALSE(npc->getComponent<NavMeshAgent>()->isOnNavMesh());
        }
    }
}

TEST_F(SceneBakeTest, MeshCollidersAreWalkable) {
    ASSERT_TRUE(load(writeScene("Mesh", R"({"scene": "Mesh", "objects": [
        {"name": "Ground", "layer": 20, "position": [0, 1, 0], "components": [{"type": "MeshCollider", "fields": {
            "vertices": [[-8, 0, -8], [-8, 0, 8], [8, 0, 8], [8, 0, -8]], "indices": [0, 1, 2, 0, 2, 3]}}]}]})")));
    ASSERT_TRUE(nav().hasMesh());
    // The vertices are at local y 0 and the object at y 1, so finding the surface at 1 shows that
    // the bake applied the object's transform.
    const std::optional<Vec3> p = Navigation::nearestPoint({0, 0, 0});
    ASSERT_TRUE(p);
    EXPECT_NEAR(p->y, 1.0f, 0.15f);
}

TEST_F(SceneBakeTest, BadNavigationSettingsFailTheLoad) {
    std::vector<std::string> errors;
    // The sink holds a reference to errors, so it must be removed before that vector goes out of
    // scope.
    const Log::SinkId sink = Log::addSink([&](LogLevel level, std::string_view line) {
        if (level == LogLevel::Error) errors.emplace_back(line);
    });
    EXPECT_FALSE(load(
        writeScene("Bad", R"({"scene": "Bad", "settings": {"navigation": {"agentRadius": "wide"}},
        "objects": []})")));
    Log::removeSink(sink);
    // Stops here on any other count, since the next check reads errors[0].
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("navigation.agentRadius: expected a number"), std::string::npos)
        << errors[0];
}

}  // namespace
}  // namespace engine::worldtest

namespace engine {
namespace {

// `sortie validate` refuses what a load would refuse before building the mesh.
TEST(NavValidation, ValidateRunsTheNavigationChecksOfALoad) {
    namespace fs = std::filesystem;
    // No World is set up in this test, so the component types the scenes name are registered
    // directly.
    registerWorldTypes();
    const testsupport::TempDir temp("sortie-nav-validate");
    const fs::path assets = temp.path();
    fs::create_directories(assets / "scenes");
    // Writes a scene with one solid floor. Only the settings differ between the scenes, so any
    // error must come from them.
    auto scene = [&](const std::string& name, const std::string& settings) {
        std::ofstream(assets / "scenes" / (name + ".scene.json"))
            << R"({"scene": ")" << name << R"(", "settings": )" << settings
            << R"(, "objects": [{"name": "Floor", "components": [{"type": "BoxCollider", )"
            << R"("fields": {"size": [10, 1, 10]}}]}]})";
    };
    scene("Good", R"({"navigation": {"agentRadius": 0.4}})");
    scene("Negative", R"({"navigation": {"agentRadius": -1}})");
    scene("Wrong", R"({"navigation": {"cellSize": "fine"}})");
    scene("NotAnObject", R"({"navigation": 3})");
    std::ofstream(assets / "scenes" / "build.json")
        << R"({"scenes": ["Good", "Negative", "Wrong", "NotAnObject"]})";

    std::vector<std::string> errors;
    // Problems that are not errors are left out, so they cannot upset the count or the indexes
    // below.
    for (const AssetProblem& p : validateAssets(assets))
        if (p.isError()) errors.push_back(p.describe());
    const std::string scenes = (assets / "scenes").string() + "/";
    // One error for each of the three bad scenes and none for Good. They come in the order of
    // build.json, which is why Wrong is expected before NotAnObject.
    ASSERT_EQ(errors.size(), 3u) << testing::PrintToString(errors);
    // A radius of -1 is a proper number, so it fails on its value and not its type. Only the place
    // and the field name are checked here; the type errors below are compared in full.
    EXPECT_NE(errors[0].find(scenes + "Negative.scene.json: settings.navigation: "),
              std::string::npos)
        << errors[0];
    EXPECT_NE(errors[0].find("agentRadius"), std::string::npos) << errors[0];
    EXPECT_EQ(errors[1],
              scenes + "Wrong.scene.json: settings.navigation.cellSize: expected a number");
    EXPECT_EQ(errors[2],
              scenes + "NotAnObject.scene.json: settings.navigation: expected an object");
}

}  // namespace
}  // namespace engine
