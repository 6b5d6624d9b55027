// The actor registry and the kept links that components hold to principal actors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/ActorRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace enginetest {
namespace {

using namespace engine;

// An actor that enrolls under its name (or a role) when it wakes, as the game's actors do.
class Actor : public Behaviour {
public:
    std::string role;
    void Awake() override {
        if (role.empty())
            ActorRegistry::of(world()).enroll(gameObject());
        else
            ActorRegistry::of(world()).enroll(gameObject(), role);
    }
    void OnDestroy() override { ActorRegistry::of(world()).withdraw(gameObject()); }
};

class Marker : public Behaviour {};

class ActorRegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        sink = Log::addSink([this](LogLevel, std::string_view line) { lines.emplace_back(line); });
    }
    void TearDown() override { Log::removeSink(sink); }

    GameObject& actor(const std::string& name, const std::string& role = "") {
        GameObject& go = world.createUnborn(name);
        go.addComponent<Actor>().role = role;
        world.bringToLife(go);
        return go;
    }
    ActorRegistry& registry() { return ActorRegistry::of(world); }
    void frame() { world.stepFixed(1.0f / 60.0f); }

    World world;
    Log::SinkId sink = 0;
    std::vector<std::string> lines;
};

TEST_F(ActorRegistryTest, AnActorIsFoundByItsNameOnlyWhileAliveActiveAndSoNamed) {
    GameObject& scripts = actor("Scripts");
    EXPECT_EQ(registry().find("Scripts"), &scripts);
    EXPECT_EQ(registry().find("Script"), nullptr);  // exact names only

    scripts.setActive(false);
    EXPECT_EQ(registry().find("Scripts"), nullptr);  // as find by name: active objects only
    scripts.setActive(true);
    EXPECT_EQ(registry().find("Scripts"), &scripts);

    scripts.setName("Old Scripts");
    EXPECT_EQ(registry().find("Scripts"), nullptr);  // the name still decides
    scripts.setName("Scripts");

    world.destroy(scripts);
    EXPECT_EQ(registry().find("Scripts"), &scripts);  // as find: gone at the end of the frame
    frame();
    EXPECT_EQ(registry().find("Scripts"), nullptr);
    EXPECT_EQ(registry().keyCount(), 0u);  // withdrawn in OnDestroy
}

TEST_F(ActorRegistryTest, TheFirstEnrolledActiveActorOfANameWinsAndRolesIgnoreNames) {
    GameObject& first = actor("FPS Player");
    GameObject& second = actor("FPS Player");
    EXPECT_EQ(registry().find("FPS Player"), &first);
    first.setActive(false);
    EXPECT_EQ(registry().find("FPS Player"), &second);

    GameObject& rig = actor("Main Camera", "CameraRig");
    EXPECT_EQ(registry().find("CameraRig"), &rig);
    rig.setName("Renamed Camera");
    EXPECT_EQ(registry().find("CameraRig"), &rig);
    EXPECT_EQ(registry().find("Main Camera"), nullptr);  // enrolled by role, not by name

    // A typed lookup gives the component on the actor.
    EXPECT_EQ(registry().find<Actor>("CameraRig"), rig.getComponent<Actor>());
    EXPECT_EQ(registry().find<Marker>("CameraRig"), nullptr);
}

TEST_F(ActorRegistryTest, ObjectsThatNeverEnrolledAreNotFound) {
    world.createObject("Scripts");  // no actor component: the registry knows nothing of it
    EXPECT_EQ(registry().find("Scripts"), nullptr);
    GameObject& hidden = world.createUnborn("NPC Manager");
    hidden.setActive(false);
    hidden.addComponent<Actor>();
    world.bringToLife(hidden);  // never woken, so never enrolled
    EXPECT_EQ(registry().find("NPC Manager"), nullptr);
    hidden.setActive(true);
    EXPECT_EQ(registry().find("NPC Manager"), &hidden);
}

TEST_F(ActorRegistryTest, ALinkKeepsItsActorFollowsAReplacementAndLogsAMissOnce) {
    GameObject& asker = world.createObject("Soldier");
    Marker& component = asker.addComponent<Marker>();
    ActorLink link("Scripts");

    EXPECT_EQ(link.get(component), nullptr);
    EXPECT_EQ(link.get(component), nullptr);
    ASSERT_EQ(lines.size(), 1u);  // once, however often it is asked
    EXPECT_NE(lines[0].find("on \"Soldier\""), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("\"Scripts\""), std::string::npos) << lines[0];

    GameObject& scripts = actor("Scripts");
    EXPECT_EQ(link.get(component), &scripts);
    world.destroy(scripts);
    frame();
    GameObject& next = actor("Scripts");  // the next scene's
    EXPECT_EQ(link.get(component), &next);
    EXPECT_EQ(link.component<Actor>(component, "an actor"), next.getComponent<Actor>());
    EXPECT_EQ(lines.size(), 1u);
}

TEST_F(ActorRegistryTest, ALinkLogsOnceWhenTheActorLacksTheComponentItNeeds) {
    actor("Scripts");
    GameObject& asker = world.createObject("Pickup");
    Marker& component = asker.addComponent<Marker>();
    ActorLink link("Scripts");
    EXPECT_EQ(link.component<Marker>(component, "a mission controller"), nullptr);
    EXPECT_EQ(link.component<Marker>(component, "a mission controller"), nullptr);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("without a mission controller"), std::string::npos) << lines[0];
}

}  // namespace
}  // namespace enginetest
