/*
 * Runs scene loads through a real World and checks what a caller sees from outside: the returned
 * operation, the world's current scene and objects, the captured log, and a journal in which test
 * components note their callbacks. A load request is taken at the call, and then stepping the
 * world carries it to 0.9 and on to activation, so the tests count frames. The fixture installs a
 * manager into a fresh world for its tests. The last test builds its own worlds, since it turns
 * determinism off and cannot count on a fixed number of frames.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "DataTestTypes.h"
#include "engine/data/SceneManager.h"

namespace datatest {
namespace {

class Scenes : public ::testing::Test {
protected:
    void SetUp() override {
        registerDataTestTypes();
        // The journal is reached through a free function, not through the fixture, so entries of
        // an earlier test would still be there without this.
        journal().clear();
        manager = &SceneManager::install(world, fixturesRoot());
    }

    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i) world.stepFixed(kStep);
    }

    // Loads a scene and runs the frame that activates it.
    void enter(const std::string& scene) {
        // A single step completes a load that nobody holds back.
        auto op = manager->loadSceneAsync(scene);
        step();
        // A failing ASSERT returns from this helper only; the calling test carries on with its
        // next line.
        ASSERT_TRUE(op->isDone());
        ASSERT_EQ(world.sceneName(), scene);
        // Drops the entries made while entering, so later journal checks see only what the test
        // itself caused.
        journal().clear();
    }

    bool journalHas(const std::string& entry) const {
        return std::find(journal().begin(), journal().end(), entry) != journal().end();
    }

    LogCapture log;  // outlives the world
    World world;
    // Set from the reference that install returns; the fixture does not delete it.
    SceneManager* manager = nullptr;
};

TEST_F(Scenes, ALoadHoldsAtNinetyPercentUntilAllowedThenReplacesTheSceneAtTheEndOfAFrame) {
    enter("Alpha");
    GameObject* keeper = world.findPath("Keeper");
    world.dontDestroyOnLoad(*keeper);

    auto op = manager->loadSceneAsync("Beta");
    // The hold must be set before the next step, because that step would otherwise activate the
    // scene.
    op->setAllowSceneActivation(false);
    EXPECT_EQ(op->progress(), 0.0f);
    EXPECT_FALSE(op->isDone());
    // Several frames show that the hold is a stable state: progress stays at 0.9 and the old scene
    // keeps its objects.
    for (int i = 0; i < 3; ++i) {
        step();
        EXPECT_EQ(op->progress(), 0.9f);
        EXPECT_FALSE(op->isDone());
        EXPECT_EQ(world.sceneName(), "Alpha");
        EXPECT_NE(world.findPath("A1"), nullptr);
    }
    EXPECT_FALSE(journalHas("b1.Awake"));  // loaded, not shown

    // Allowing does nothing by itself; the swap happens within the next step, which also moves
    // progress from 0.9 to 1.
    op->setAllowSceneActivation(true);
    step();
    EXPECT_TRUE(op->isDone());
    EXPECT_FALSE(op->failed());
    EXPECT_EQ(op->progress(), 1.0f);
    EXPECT_EQ(world.sceneName(), "Beta");
    EXPECT_EQ(world.sceneBuildIndex(), 1);
    EXPECT_EQ(world.findPath("A1"), nullptr);
    ASSERT_NE(world.findPath("B1"), nullptr);
    // Comparing pointers proves that the very same object survived, not a new one with the same
    // name.
    EXPECT_EQ(world.find("Keeper"), keeper);  // kept across the load
    EXPECT_FALSE(journalHas("keeper.OnDestroy"));
    // The old scene goes before the new one wakes; the new one starts next frame.
    const auto destroyed = std::find(journal().begin(), journal().end(), "a1.OnDestroy");
    const auto woke = std::find(journal().begin(), journal().end(), "b1.Awake");
    // Both entries must exist before their order means anything: a missing "b1.Awake" would give
    // end(), and the comparison below would pass wrongly.
    ASSERT_NE(destroyed, journal().end());
    ASSERT_NE(woke, journal().end());
    EXPECT_LT(destroyed, woke);
    EXPECT_FALSE(journalHas("b1.Start"));
    step();
    EXPECT_TRUE(journalHas("b1.Start"));
    // The settings are those of the newly active scene, so they change along with it.
    EXPECT_DOUBLE_EQ(manager->activeSceneSettings().number("navigation.agentRadius"), 0.6);
}

// The pattern every scene change in the game uses: hold at once, poll each frame, allow
// activation in the first frame that reads 0.9.
class Poller : public Behaviour {
public:
    // Null until the test hands over a load; Update does nothing before that.
    std::shared_ptr<AsyncOperation> op;
    // One (progress, done) pair per Update, in frame order.
    std::vector<std::pair<float, bool>> seen;
    void Update() override {
        if (!op) return;
        // The sample is taken before activation is allowed, so the 0.9 reading is recorded as not
        // done.
        seen.emplace_back(op->progress(), op->isDone());
        if (op->progress() >= 0.9f) op->setAllowSceneActivation(true);
    }
};

TEST_F(Scenes, AKeptPollerSeesLoadingThenNinetyThenDone) {
    enter("Alpha");
    GameObject& host = world.createObject("Host");
    // Without this the host would go with Alpha, and its poller could not record the final done
    // reading.
    world.dontDestroyOnLoad(host);
    auto& poller = host.addComponent<Poller>();
    poller.op = manager->loadSceneAsync("Beta");
    poller.op->setAllowSceneActivation(false);
    // Frame 1: Update reads 0.0, and the load reaches 0.9 later in that frame. Frame 2: Update
    // reads 0.9 and allows activation, which happens at the end of the same frame. Frame 3: Update
    // reads 1.0 and done.
    step(3);
    const std::vector<std::pair<float, bool>> expected = {
        {0.0f, false}, {0.9f, false}, {1.0f, true}};
    EXPECT_EQ(poller.seen, expected);
    EXPECT_EQ(world.sceneName(), "Beta");
}

TEST_F(Scenes, MinimumLoadFramesSpreadTheProgressOverThoseFrames) {
    // With 4 frames, each of the first four adds 0.9 / 4 = 0.225. The fifth and sixth stay at 0.9
    // because activation is held.
    manager->setMinimumLoadFrames(4);
    auto op = manager->loadSceneAsync("Beta");
    op->setAllowSceneActivation(false);
    std::vector<float> seen;
    for (int i = 0; i < 6; ++i) {
        step();
        seen.push_back(op->progress());
    }
    const std::vector<float> expected = {0.225f, 0.45f, 0.675f, 0.9f, 0.9f, 0.9f};
    ASSERT_EQ(seen.size(), expected.size());
    for (std::size_t i = 0; i < seen.size(); ++i)
        EXPECT_NEAR(seen[i], expected[i], 1e-6f) << "frame " << i;
    // Loads started before the setting changed keep theirs.
    manager->setMinimumLoadFrames(0);
    op->setAllowSceneActivation(true);
    step();
    EXPECT_TRUE(op->isDone());
}

TEST_F(Scenes, AnUnknownSceneIsDoneAtOnceAndTheCurrentSceneStays) {
    enter("Alpha");
    // An unknown name, an index past the end and a negative index are refused during the call, so
    // no step is needed. The result is still a usable operation, not null, and done here means
    // finished, not succeeded.
    const std::vector<std::shared_ptr<AsyncOperation>> ops = {
        manager->loadSceneAsync("Nope"), manager->loadSceneAsync(99), manager->loadSceneAsync(-1)};
    for (const auto& op : ops) {
        ASSERT_NE(op, nullptr);
        EXPECT_TRUE(op->isDone());
        EXPECT_TRUE(op->failed());
        EXPECT_EQ(op->progress(), 1.0f);
    }
    EXPECT_EQ(log.count("error: scene load: no scene named 'Nope' in the build list"), 1);
    EXPECT_EQ(log.count("error: scene load: no scene with build index 99"), 1);
    EXPECT_EQ(log.count("error: scene load: no scene with build index -1"), 1);
    // Extra frames show that the refused requests left nothing queued.
    step(2);
    EXPECT_EQ(world.sceneName(), "Alpha");
    EXPECT_NE(world.findPath("A1"), nullptr);
    EXPECT_FALSE(manager->isLoading());
}

TEST_F(Scenes, ABuildIndexLoadsTheSceneAtThatPosition) {
    // Positions count from 0, so 2 is the third entry of the build list.
    EXPECT_EQ(manager->buildList().indexOf("Everything"), 2);
    auto op = manager->loadSceneAsync(2);
    step();
    ASSERT_TRUE(op->isDone());
    EXPECT_EQ(op->sceneName(), "Everything");
    EXPECT_EQ(world.sceneName(), "Everything");
    EXPECT_EQ(manager->activeSceneBuildIndex(), 2);
    EXPECT_NE(world.findPath("Panel/OkButton"), nullptr);
}

TEST_F(Scenes, AFileWithProblemsFailsWithOneLineAndTheCurrentSceneStays) {
    enter("Alpha");
    // Compared after the failed load, to show that no part of the broken scene reached the world.
    const std::size_t before = world.objectCount();
    auto op = manager->loadSceneAsync("Broken");
    op->setAllowSceneActivation(false);
    // "Broken" is in the build list, so the call accepts it; its problems come to light when the
    // frame runs.
    EXPECT_FALSE(op->isDone());
    step();
    // Done although activation is held: a failed load has nothing to activate and does not wait
    // for permission.
    EXPECT_TRUE(op->isDone());
    EXPECT_TRUE(op->failed());
    EXPECT_EQ(world.sceneName(), "Alpha");
    EXPECT_EQ(world.objectCount(), before);
    ASSERT_EQ(log.count("error: scene load: cannot load scene 'Broken'"), 1);
    EXPECT_EQ(log.count("Broken.scene.json: Canvas/Slider: NoSuchWidget: unknown component type"),
              1);
    EXPECT_EQ(log.count("Other: Marker.value: expected an integer"), 1);

    // Listed as well, but without a file, so this also fails in the frame and not at the call.
    auto missing = manager->loadSceneAsync("Missing");
    step();
    EXPECT_TRUE(missing->failed());
    EXPECT_EQ(log.count("Missing.scene.json: cannot read the file"), 1);
    EXPECT_EQ(world.sceneName(), "Alpha");
}

TEST_F(Scenes, LoadsStartedTogetherActivateInOrderOnePerFrame) {
    auto first = manager->loadSceneAsync("Alpha");
    auto second = manager->loadSceneAsync("Beta");
    // Both loads are ready within this one step, but a frame activates one scene, so the second
    // waits at 0.9.
    step();
    EXPECT_TRUE(first->isDone());
    EXPECT_FALSE(second->isDone());
    EXPECT_EQ(second->progress(), 0.9f);
    EXPECT_EQ(world.sceneName(), "Alpha");
    step();
    EXPECT_TRUE(second->isDone());
    EXPECT_EQ(world.sceneName(), "Beta");
}

TEST_F(Scenes, AHeldLoadBlocksLaterOnesUntilAllowedOrAbandoned) {
    enter("Alpha");
    auto held = manager->loadSceneAsync("Beta");
    held->setAllowSceneActivation(false);
    auto later = manager->loadSceneAsync("Everything");
    step(2);
    // The later load is ready and allowed, yet it may not overtake the held one.
    EXPECT_EQ(later->progress(), 0.9f);
    EXPECT_FALSE(later->isDone());
    EXPECT_EQ(world.sceneName(), "Alpha");

    // Nobody can allow it any more (its routine ended with its owner): it is dropped.
    held.reset();
    step();
    EXPECT_EQ(log.count("warning: scene load of 'Beta' dropped"), 1);
    // The drop and the next activation share one frame; the later load loses no further time.
    EXPECT_TRUE(later->isDone());
    EXPECT_EQ(world.sceneName(), "Everything");
}

// Result of a worker step, stored in the LoadContext and fetched by its type in an activation
// step.
struct Baked {
    std::size_t objects = 0;
    std::thread::id thread;
};

TEST_F(Scenes, WorkerStepsRunOffTheMainThreadAndHandTheirResultsToActivation) {
    // A worker step is given the description and the context but no World, since it runs on
    // another thread.
    manager->addWorkerStep([](const SceneDescription& d, LoadContext& ctx) {
        ctx.set(std::make_shared<Baked>(Baked{d.objects.size(), std::this_thread::get_id()}));
    });
    // The activation steps capture these locals by reference, so they must live until the load has
    // activated.
    Baked seen;
    bool emptyBefore = false;
    bool fullAfter = false;
    // Without a stage argument the step runs when the world already bears the new scene's name but
    // has none of its objects.
    manager->addActivationStep([&](World& w, const SceneDescription&, LoadContext& ctx) {
        seen = *ctx.get<Baked>();
        emptyBefore = w.findPath("B1") == nullptr && w.sceneName() == "Beta";
    });
    manager->addActivationStep([&](World& w, const SceneDescription&,
                                   LoadContext&) { fullAfter = w.findPath("B1") != nullptr; },
                               ActivationStage::AfterObjects);
    auto op = manager->loadSceneAsync("Beta");
    step();
    ASSERT_TRUE(op->isDone());
    EXPECT_EQ(seen.objects, 4u);  // B1, B2 and the two objects of the ClickSound template
    EXPECT_NE(seen.thread, std::this_thread::get_id());
    EXPECT_TRUE(emptyBefore);
    EXPECT_TRUE(fullAfter);
}

TEST_F(Scenes, AWorkerStepThatReportsAnErrorFailsTheLoad) {
    enter("Alpha");
    // The scene file itself is fine; a problem added by a worker step is enough to fail the load
    // and keep the current scene.
    manager->addWorkerStep([](const SceneDescription& d, LoadContext& ctx) {
        AssetProblem p;
        p.file = d.file;
        p.message = "navigation mesh: no walkable surface";
        ctx.addProblem(p);
    });
    auto op = manager->loadSceneAsync("Beta");
    step();
    EXPECT_TRUE(op->failed());
    EXPECT_EQ(log.count("no walkable surface"), 1);
    EXPECT_EQ(world.sceneName(), "Alpha");
}

TEST_F(Scenes, ASceneFileOutsideTheBuildListLoadsUnderItsOwnName) {
    auto op = manager->loadSceneFileAsync(fixturesRoot() + "/scenes/Orphan.scene.json");
    step();
    ASSERT_TRUE(op->isDone());
    EXPECT_FALSE(op->failed());
    EXPECT_EQ(world.sceneName(), "Orphan");
    // A scene outside the build list has no position there, which reads as -1.
    EXPECT_EQ(world.sceneBuildIndex(), -1);
    EXPECT_NE(world.findPath("Lonely"), nullptr);
}

TEST(ScenesWithoutDeterminism, LoadsFollowTheWorkerAndShutDownCleanly) {
    registerDataTestTypes();
    {
        World world;
        SceneManager& manager = SceneManager::install(world, fixturesRoot());
        manager.setDeterministic(false);
        auto op = manager.loadSceneAsync("Everything");
        // The worker now takes real time, so the test polls instead of counting frames. The limit
        // of 5000 rounds, with a 1 ms sleep in each, ends the test if the load does not finish.
        for (int i = 0; i < 5000 && !op->isDone(); ++i) {
            world.stepFixed(kStep);
            if (!op->isDone()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_TRUE(op->isDone());
        EXPECT_EQ(world.sceneName(), "Everything");
    }
    {
        // The world goes while a load is still on the worker.
        World world;
        SceneManager& manager = SceneManager::install(world, fixturesRoot());
        manager.setDeterministic(false);
        // Nothing is asserted after these calls: the test passes if leaving the scope ends without
        // a hang or a crash.
        manager.loadSceneAsync("Everything");
        manager.loadSceneAsync("Beta");
    }
}

}  // namespace
}  // namespace datatest
