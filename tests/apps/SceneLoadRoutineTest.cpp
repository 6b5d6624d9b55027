// The scene-load routine that every scene change uses, frame by frame.
#include <gtest/gtest.h>

#include "AppTestTypes.h"
#include "apps/sortie/Game.h"
#include "engine/data/SceneManager.h"
#include "engine/ui/Image.h"

namespace apptest {
namespace {

using namespace engine;

class SceneLoadRoutine : public ::testing::Test {
protected:
    SceneLoadRoutine() {
        registerAppTestTypes();
        sortie::GameOptions o;
        o.assetsDir = fixtureAssets();
        o.dataDir = ::testing::TempDir() + "/sceneload";
        o.logToStderr = false;
        game = std::make_unique<sortie::Game>(o);
    }
    // Starts "Start" and returns once it is active: its loader's Start runs in the next frame.
    void startScene(int loadingFrames) {
        ASSERT_TRUE(game->loadScene("Start"));
        game->scenes().setMinimumLoadFrames(loadingFrames);
    }
    float barFill() { return game->world().find("Bar")->getComponent<Image>()->fillAmount(); }
    bool loading() { return game->scenes().isLoading(); }
    std::unique_ptr<sortie::Game> game;
};

TEST_F(SceneLoadRoutine, WaitsAFrameThenLoadsWithActivationHeldUntilProgressReadsNinetyPercent) {
    startScene(5);
    game->frame();  // the loader starts: the routine waits
    EXPECT_FALSE(loading());
    game->frame();  // the load starts, held
    EXPECT_TRUE(loading());
    // 0.9 is reached at the end of the load's fifth frame; activation is allowed in the next
    // frame and happens at its end.
    for (int i = 0; i < 4; ++i) {
        game->frame();
        EXPECT_EQ(game->world().sceneName(), "Start") << "frame " << i;
    }
    game->frame();
    EXPECT_EQ(game->world().sceneName(), "Target");
    EXPECT_NE(game->world().find("Arrived"), nullptr);
}

TEST_F(SceneLoadRoutine, BarShowsProgressTimesNinetyNineHeldAtOne) {
    startScene(100);
    game->frame();
    game->frame();
    EXPECT_FLOAT_EQ(barFill(), 0.0f);  // polled before any progress
    game->frame();
    EXPECT_NEAR(barFill(), 0.009f * 99.0f, 1e-4f);  // progress 0.009 after one load frame
    game->frame();
    EXPECT_FLOAT_EQ(barFill(), 1.0f);  // 0.018 x 99 is past the image's limit
    EXPECT_FLOAT_EQ(game->world().find("Untouched")->getComponent<Image>()->fillAmount(), 0.25f);
}

TEST_F(SceneLoadRoutine, AnOperationDoneAtItsFirstPollEndsTheRoutineInTheFrameTheLoadStarted) {
    startScene(0);
    game->world().find("Loader")->getComponent<TestLoader>()->target = "NoSuchScene";
    game->frame();
    EXPECT_EQ(game->world().scheduler().runningCount(), 1u);
    game->frame();
    EXPECT_EQ(game->world().scheduler().runningCount(), 0u);
    EXPECT_EQ(game->world().sceneName(), "Start");
}

TEST_F(SceneLoadRoutine, AnOwnerDestroyedInItsFirstFrameLoadsNothing) {
    startScene(0);
    game->frame();
    game->world().destroy(*game->world().find("Loader"));
    for (int i = 0; i < 5; ++i) game->frame();
    EXPECT_FALSE(loading());
    EXPECT_EQ(game->world().sceneName(), "Start");
}

}  // namespace
}  // namespace apptest
