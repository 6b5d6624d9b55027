/*
 * Checks which lifecycle hooks run, in what order and how often, as a world creates, shows, hides,
 * steps, destroys and unloads objects. Recorder components write "label.Hook" lines to one shared
 * journal, which the tests compare whole or count. Creation and activation call hooks at once,
 * while Start, Update and ordinary destruction wait for stepFixed(). Tests that look past a
 * destruction hold a Ref, which turns false once its object is gone.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "TestBehaviours.h"

namespace enginetest {
namespace {

class Lifecycle : public ::testing::Test {
protected:
    // The journal is shared and outlives the fixture, so without the clear a test would also see
    // the hooks of those run before it in the same process.
    void SetUp() override {
        registerTestTypes();
        journal().clear();
    }
    World world;
};

TEST_F(Lifecycle, AwakeAndOnEnableAtCreationStartBeforeFirstUpdate) {
    GameObject& go = world.createObject("A");
    // The object is already live, so Awake and OnEnable run inside addComponent(), before it
    // returns. Start waits for the first step, where it comes ahead of Update.
    auto& r = go.addComponent<Recorder>();
    r.label = "a";
    // Awake ran before the label was set: it reads the default.
    EXPECT_EQ(journal(), (std::vector<std::string>{"r.Awake", "r.OnEnable"}));
    journal().clear();
    world.stepFixed(kStep);
    world.stepFixed(kStep);
    EXPECT_EQ(journal(), (std::vector<std::string>{"a.Start", "a.Update", "a.Update"}));
}

TEST_F(Lifecycle, ObjectShownDuringAnotherAwakeStartsBeforeTheFirstFrame) {
    // An unborn object holds its hooks back until bringToLife(), which leaves time to set the
    // label and the active flag before Awake reads them.
    GameObject& hidden = world.createUnborn("Hidden");
    hidden.setActive(false);
    hidden.addComponent<Recorder>().label = "hidden";
    GameObject& shower = world.createUnborn("Shower");
    auto& s = shower.addComponent<Recorder>();
    s.label = "shower";
    s.showOnAwake = &hidden;
    // Hidden is inactive, so bringing it to life calls nothing yet. Its Awake and OnEnable run
    // later, nested inside the shower's Awake, and so land before the shower's own OnEnable.
    world.bringToLife(hidden);
    world.bringToLife(shower);
    world.stepFixed(kStep);
    EXPECT_EQ(journal(), (std::vector<std::string>{
                             "shower.Awake", "hidden.Awake", "hidden.OnEnable", "shower.OnEnable",
                             "hidden.Start", "shower.Start", "hidden.Update", "shower.Update"}));
}

TEST_F(Lifecycle, StartRunsOnceAndDisablingStopsUpdate) {
    GameObject& go = world.createObject("A");
    auto& r = go.addComponent<Recorder>();
    world.stepFixed(kStep);
    r.setEnabled(false);
    world.stepFixed(kStep);
    EXPECT_EQ(r.updates, 1);
    // Enabling again repeats OnEnable but not Start. That gives two OnEnable calls, one at
    // creation and one here, against a single Start.
    r.setEnabled(true);
    world.stepFixed(kStep);
    EXPECT_EQ(r.updates, 2);
    EXPECT_EQ(std::count(journal().begin(), journal().end(), "r.Start"), 1);
    EXPECT_EQ(std::count(journal().begin(), journal().end(), "r.OnDisable"), 1);
    EXPECT_EQ(std::count(journal().begin(), journal().end(), "r.OnEnable"), 2);
}

TEST_F(Lifecycle, DisabledBehaviourAwakesButStartsOnlyWhenEnabled) {
    GameObject& go = world.createUnborn("A");
    auto& r = go.addComponent<Recorder>();
    // Disabling comes before bringToLife(), so OnEnable is withheld while Awake still runs. Start
    // then follows in the first step after the behaviour is enabled.
    r.setEnabled(false);
    world.bringToLife(go);
    world.stepFixed(kStep);
    EXPECT_EQ(journal(), (std::vector<std::string>{"r.Awake"}));
    r.setEnabled(true);
    world.stepFixed(kStep);
    EXPECT_EQ(journal(),
              (std::vector<std::string>{"r.Awake", "r.OnEnable", "r.Start", "r.Update"}));
}

TEST_F(Lifecycle, DeactivatingAParentDisablesChildrenAndReactivatingRestoresThem) {
    GameObject& parent = world.createObject("P");
    GameObject& child = world.createObject("C", &parent.transform());
    auto& r = child.addComponent<Recorder>();
    world.stepFixed(kStep);
    parent.setActive(false);
    // activeSelf() is the child's own flag, which the parent doesn't touch; activeInHierarchy()
    // also takes the ancestors into account. Keeping them apart is what lets the child come back
    // when the parent does.
    EXPECT_FALSE(child.activeInHierarchy());
    EXPECT_TRUE(child.activeSelf());
    world.stepFixed(kStep);
    EXPECT_EQ(r.updates, 1);
    parent.setActive(true);
    world.stepFixed(kStep);
    EXPECT_EQ(r.updates, 2);
    EXPECT_EQ(std::count(journal().begin(), journal().end(), "r.Awake"), 1);
}

TEST_F(Lifecycle, DestroyIsDeferredToTheEndOfTheFrameAndTakesChildren) {
    GameObject& parent = world.createObject("P");
    GameObject& child = world.createObject("C", &parent.transform());
    child.addComponent<Recorder>().label = "c";
    // The plain references dangle once the objects are destroyed, so survival is checked through
    // these.
    Ref<GameObject> parentRef(&parent), childRef(&child);
    world.stepFixed(kStep);
    journal().clear();
    world.destroy(parent);
    EXPECT_TRUE(parentRef);  // still there for the rest of the frame
    EXPECT_EQ(world.find("C"), &child);
    world.stepFixed(kStep);
    EXPECT_FALSE(parentRef);
    EXPECT_FALSE(childRef);
    // It still updated in the frame it was destroyed in, then heard OnDisable and OnDestroy.
    EXPECT_EQ(journal(), (std::vector<std::string>{"c.Update", "c.OnDisable", "c.OnDestroy"}));
    EXPECT_EQ(world.objectCount(), 0u);
}

// A scene unload walks deep trees; the hooks it calls may destroy other objects at once. Every
// behaviour hears OnDisable and OnDestroy exactly once, children before parents, and nothing of
// the scene is left.
class DestroysOnDisable : public Recorder {
public:
    Ref<GameObject> victim;
    void OnDisable() override {
        // The base call goes first, so this object's own OnDisable line is in the journal before
        // the lines its victim causes.
        Recorder::OnDisable();
        // The victim goes at once, in the middle of the unload that called this hook. The check
        // covers a victim that the unload has already removed.
        if (victim) world().destroyImmediate(*victim);
    }
};

TEST_F(Lifecycle, UnloadingDeepTreesCallsEachHookOnceEvenWhenHooksDestroyOthers) {
    GameObject& other = world.createObject("Other");
    other.addComponent<Recorder>().label = "other";
    GameObject* parent = &world.createObject("Root");
    parent->addComponent<Recorder>().label = "d0";
    // Builds a chain from d0 to d39, 40 labels in all. Each of the 39 levels below the root also
    // gets two "s" leaves, which gives the 78 expected later.
    for (int depth = 1; depth < 40; ++depth) {
        GameObject& child = world.createObject("D", &parent->transform());
        for (int sibling = 0; sibling < 2; ++sibling)
            world.createObject("S", &child.transform()).addComponent<Recorder>().label = "s";
        // The destroying hook sits halfway down, so it fires while part of the tree is still
        // waiting to be unloaded. Its victim is a separate root, outside the chain being walked.
        if (depth == 20) {
            auto& d = child.addComponent<DestroysOnDisable>();
            d.label = "d20";
            d.victim = Ref<GameObject>(&other);
        } else {
            child.addComponent<Recorder>().label = "d" + std::to_string(depth);
        }
        parent = &child;
    }
    world.stepFixed(kStep);
    // Drops the lines from creation and the first step, so only the unload is counted.
    journal().clear();
    world.unloadScene();
    EXPECT_EQ(world.objectCount(), 0u);
    std::map<std::string, int> disables, destroys;
    std::vector<std::string> order;
    for (const std::string& line : journal()) {
        const std::string label = line.substr(0, line.find('.'));
        if (line.ends_with(".OnDisable")) ++disables[label];
        if (line.ends_with(".OnDestroy")) {
            ++destroys[label];
            // Only the chain's labels start with 'd', so the leaves and "other" stay out of the
            // depth order.
            if (label[0] == 'd') order.push_back(label);
        }
    }
    EXPECT_EQ(disables["s"], 78);
    EXPECT_EQ(destroys["s"], 78);
    EXPECT_EQ(disables["other"], 1);
    EXPECT_EQ(destroys["other"], 1);
    for (int depth = 0; depth < 40; ++depth) {
        const std::string d = "d" + std::to_string(depth);
        EXPECT_EQ(disables[d], 1) << d;
        EXPECT_EQ(destroys[d], 1) << d;
    }
    // Deepest first.
    ASSERT_EQ(order.size(), 40u);
    EXPECT_EQ(order.front(), "d39");
    EXPECT_EQ(order.back(), "d0");
}

TEST_F(Lifecycle, DestroyingOneComponentLeavesTheObject) {
    GameObject& go = world.createObject("A");
    auto& r = go.addComponent<Recorder>();
    Ref<Recorder> ref(&r);
    // This overload removes a single component, and it too is deferred until the step ends. The
    // reference r must not be used after that step, hence the Ref.
    world.destroy(r);
    world.stepFixed(kStep);
    EXPECT_FALSE(ref);
    EXPECT_EQ(go.getComponent<Recorder>(), nullptr);
    EXPECT_NE(world.find("A"), nullptr);
}

TEST_F(Lifecycle, DelayedDestroyWaitsForGameTime) {
    GameObject& go = world.createObject("A");
    Ref<GameObject> ref(&go);
    world.destroy(go, 0.5f);
    // 0.5 s is 30 steps, so after 29, at about 0.483 s, the object must still exist. Two more
    // steps are then taken, so rounding in the summed time can't decide the result.
    for (int i = 0; i < 29; ++i) world.stepFixed(kStep);
    EXPECT_TRUE(ref);
    world.stepFixed(kStep);
    world.stepFixed(kStep);
    EXPECT_FALSE(ref);
}

TEST_F(Lifecycle, KeptObjectsSurviveASceneUnload) {
    GameObject& kept = world.createObject("Kept");
    // The object has to be marked before the unload. The unmarked one beside it shows that the
    // unload did take place.
    world.dontDestroyOnLoad(kept);
    Ref<GameObject> keptRef(&kept), goneRef(&world.createObject("Gone"));
    world.unloadScene();
    EXPECT_TRUE(keptRef);
    EXPECT_FALSE(goneRef);
}

TEST_F(Lifecycle, TimeSinceLevelLoadRestartsAtActivationAndScaleZeroHoldsTime) {
    for (int i = 0; i < 60; ++i) world.stepFixed(kStep);
    EXPECT_NEAR(world.time().time, 1.0, 1e-6);
    // Activation notes the current time, 1.0, as the level's load time; the running clock isn't
    // reset. After the frozen steps and 30 normal ones the clock reads 1.5, so 0.5 has passed in
    // the level.
    world.setActiveScene("Next", 1);
    world.time().timeScale = 0.0f;
    for (int i = 0; i < 60; ++i) world.stepFixed(kStep);
    EXPECT_NEAR(world.time().time, 1.0, 1e-6);
    EXPECT_EQ(world.time().deltaTime, 0.0f);
    world.time().timeScale = 1.0f;
    for (int i = 0; i < 30; ++i) world.stepFixed(kStep);
    EXPECT_NEAR(world.time().time - world.time().levelLoadTime, 0.5, 1e-6);
    // Frames are counted even while time is held, and activation doesn't restart them: 60 + 60 +
    // 30 = 150.
    EXPECT_EQ(world.time().frameCount, 150);
}

}  // namespace
}  // namespace enginetest

namespace enginetest {
namespace {

// Overrides LateUpdate alone, so its reported hooks should leave out the Update pass.
class LateOnly : public Behaviour {
public:
    int late = 0;
    void LateUpdate() override { ++late; }
};

class DerivedRecorder : public Recorder {};  // inherits Update from a base that overrides it

TEST_F(Lifecycle, EachPassCallsTheHooksATypeOverridesWhereverItWasAdded) {
    GameObject& go = world.createObject("A");
    auto& late = go.addComponent<LateOnly>();
    auto& derived = go.addComponent<DerivedRecorder>();
    // Attached without its static type: the world cannot know, so it calls both passes.
    auto& opaque = static_cast<LateOnly&>(go.attachComponent(std::make_unique<LateOnly>()));
    world.stepFixed(kStep);
    world.stepFixed(kStep);
    EXPECT_EQ(late.late, 2);
    // Being called in both passes does no harm here: Update isn't overridden, so only LateUpdate
    // counts, once in each of the two steps.
    EXPECT_EQ(opaque.late, 2);
    EXPECT_EQ(derived.updates, 2);
    EXPECT_EQ(late.frameHooks(), Behaviour::kLateUpdateHook);
    // The derived class declares nothing itself, so the hook must be found through its base;
    // looking only at the class's own members would leave it without updates.
    EXPECT_EQ(derived.frameHooks(), Behaviour::kUpdateHook);
}

}  // namespace
}  // namespace enginetest
