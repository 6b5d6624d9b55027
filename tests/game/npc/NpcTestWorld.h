/*
 * Gives each test a freshly built world whose time advances only through the stepping helpers, a
 * sixtieth of a second per frame. SetUp readies types, random seed, settings and log capture
 * before the world, then installs services, loads the arena and looks up the objects tests use;
 * TearDown undoes this in reverse. Tests place the player, spawn agents with npc(), step with
 * frame(), seconds() or until(), and judge by agent state, recorded sounds and captured log lines.
 * The world owns the objects behind the pointers and references handed out here, so none may be
 * used after it is reset.
 */
#pragma once
// A small arena for the NPC agents' tests: every world service (sound recorded), a walled floor
// with a cover wall, its navigation mesh, the player rig prefab, "NPC Manager" with the registry,
// and helpers that drop NPC prefabs in and step the world.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "engine/audio/AudioService.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/data/SceneLoader.h"
#include "engine/input/InputSystem.h"
#include "engine/math/Math.h"
#include "engine/nav/NavBuilder.h"
#include "engine/nav/NavGeometry.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavSceneBake.h"
#include "engine/nav/NavigationSystem.h"
#include "engine/prefs/Prefs.h"
#include "engine/prefs/SettingsStore.h"
#include "engine/runtime/WorldServices.h"
#include "game/GameTypes.h"
#include "game/npc/AI.h"
#include "kit/npc/CharacterDamage.h"
#include "kit/npc/NPCAttack.h"
#include "kit/npc/NPCRegistry.h"
#include "kit/npc/NPCSpawner.h"
#include "kit/npc/WaypointGroup.h"
#include "kit/player/PlayerBody.h"
#include "kit/player/PlayerWalker.h"
#include "kit/player/PlayerWeapons.h"
#include "kit/player/WeaponBehavior.h"

namespace npctest {

using namespace engine;
using game::AI;
using game::NpcMode;

constexpr float kStep = 1.0f / 60.0f;
constexpr const char* kNpcPrefab = "prefabs/kit/NPC.prefab.json";

inline std::filesystem::path assetsDir() {
    return std::filesystem::path(SORTIE_SOURCE_DIR) / "assets";
}

class NpcTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Has to come before buildArena(), whose JSON names component types such as NPCRegistry.
        // It runs once per test, so repeating it in one process must do no harm.
        game::registerGameTypes();
        // A fixed seed starts each test at the same point of the random sequence, whatever ran
        // before it.
        Random::seed(99);
        store.openInMemory();
        Prefs::use(&store);
        // Added before the world exists, so lines logged while the arena is built are captured
        // too. The lambda holds this, so the sink must be removed before the fixture goes.
        logSink =
            Log::addSink([this](LogLevel, std::string_view line) { logLines.emplace_back(line); });
        world = std::make_unique<World>();
        world->makeCurrent();
        WorldServicesConfig config;
        config.assetsDir = assetsDir();
        config.audio.backend = AudioBackend::Recording;
        installWorldServices(*world, config);
        buildArena();
        player = world->find("FPS Player");
        body = player->getComponent<kit::PlayerBody>();
        walker = player->getComponent<kit::PlayerWalker>();
        body->invulnerable = true;
        registry = world->find("NPC Manager")->getComponent<kit::NPCRegistry>();
    }
    void TearDown() override {
        // The world goes first, while the log sink and the settings store its teardown might use
        // are still in place.
        world.reset();
        Log::removeSink(logSink);
        Prefs::use(nullptr);
    }

    // A 60 x 60 yard, walls all round, one cover wall across x = -6..6 at z = 10 (2 high).
    void buildArena() {
        // The floor is 1 thick and centred at y = -0.5, so its top is y = 0. The outer walls are
        // centred on 30 and 1 thick, which puts their inner faces at 29.5.
        const char* text =
            R"({"scene": "NpcTest", "settings": {"navigation": {"agentRadius": 0.35}},
          "objects": [
            {"name": "Floor", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "fields": {"size": [60, 1, 60]}}]},
            {"name": "Wall N", "position": [0, 2, 30], "components": [{"type": "BoxCollider", "fields": {"size": [60, 4, 1]}}]},
            {"name": "Wall S", "position": [0, 2, -30], "components": [{"type": "BoxCollider", "fields": {"size": [60, 4, 1]}}]},
            {"name": "Wall E", "position": [30, 2, 0], "components": [{"type": "BoxCollider", "fields": {"size": [1, 4, 60]}}]},
            {"name": "Wall W", "position": [-30, 2, 0], "components": [{"type": "BoxCollider", "fields": {"size": [1, 4, 60]}}]},
            {"name": "Cover", "layer": 13, "position": [0, 1, 10], "components": [{"type": "BoxCollider", "fields": {"size": [12, 2, 1]}}]},
            {"name": "NPC Manager", "components": [{"type": "NPCRegistry"}]},
            {"prefab": "prefabs/kit/PlayerRig.prefab.json", "position": [0, 0, -20]}
          ]})";
        AssetProblems problems;
        ParseOptions options;
        options.assetsRoot = assetsDir();
        // One parsed description feeds both the navigation mesh and the live objects, so the two
        // agree on where the walls are.
        SceneDescription scene = parseSceneText(text, "npc-test", problems, options);
        NavSceneOptions navOptions = readNavSceneOptions(scene, problems);
        NavGeometry geometry;
        collectNavGeometry(scene, assetsDir(), navOptions, geometry, problems);
        NavBuildResult built = buildNavMesh(geometry, navOptions.build);
        // The mesh goes in before the scene is instantiated, so agents never start without one.
        ASSERT_TRUE(NavigationSystem::of(*world)->setMesh(built.data));
        ASSERT_TRUE(instantiateScene(*world, scene, problems));
        ASSERT_TRUE(problems.empty());
        frame();
    }

    void frame() { world->stepFixed(kStep); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    // Adding 0.5 rounds to the nearest frame: 0.3 s is 18 frames even if the float division lands
    // just under 18.
    void seconds(float s) { frames(static_cast<int>(s / kStep + 0.5f)); }
    // Steps until `done` holds or `limit` seconds pass; true when it held.
    bool until(const std::function<bool()>& done, float limit) {
        for (int i = 0; i < static_cast<int>(limit / kStep); ++i) {
            if (done()) return true;
            frame();
        }
        // The loop tests before it steps, so the result of the last frame still needs this check.
        return done();
    }

    // An NPC from the prefab at `feet`, facing `yaw`; `setup` runs before its first frame.
    AI& npc(Vec3 feet, float yaw = 0.0f, const std::function<void(AI&)>& setup = {}) {
        GameObject* go = &world->instantiate(npcTemplate(), feet, math::angleAxis(yaw, kVecUp));
        AI& ai = *go->getComponent<AI>();
        ai.tauntSnds.clear();  // voices only where a test asks for them
        ai.alertSnds.clear();
        // Runs after the voice lists are cleared, so a test can fill them again here.
        if (setup) setup(ai);
        return ai;
    }

    GameObject& npcTemplate() {
        AssetProblems problems;
        GameObject* t = prefabTemplate(*world, assetsDir(), kNpcPrefab, problems);
        EXPECT_TRUE(t && problems.empty());
        return *t;
    }

    // Puts the player's feet at `feet`, facing `yaw`.
    void placePlayer(Vec3 feet, float yaw = 0.0f) {
        // The player's transform sits 0.91 above its feet: feet at y = 0 put it at y = 0.91.
        player->transform().setPositionAndRotation(feet + Vec3{0.0f, 0.91f, 0.0f},
                                                   math::angleAxis(yaw, kVecUp));
    }

    int logCount(std::string_view text) const {
        int n = 0;
        // Counts matching lines, not matches: a line holding the text twice adds one.
        for (const std::string& l : logLines) n += l.find(text) != std::string::npos;
        return n;
    }

    // Sounds of `clipName` ("footstep_1") started by sources on objects named `object` so far.
    int soundsFrom(const std::string& object, std::string_view clipPrefix = {}) const {
        int n = 0;
        // The object name must match whole, so NPCs sharing the name "NPC(Clone)" are counted
        // together. The clip only has to begin with the prefix, and an empty prefix accepts every
        // clip.
        for (const auto& s : AudioService::of(*world)->starts())
            n += s.object == object && (clipPrefix.empty() || s.clip.rfind(clipPrefix, 0) == 0);
        return n;
    }

    SettingsStore store;
    std::unique_ptr<World> world;
    GameObject* player = nullptr;
    kit::PlayerBody* body = nullptr;
    kit::PlayerWalker* walker = nullptr;
    kit::NPCRegistry* registry = nullptr;
    Log::SinkId logSink = 0;
    std::vector<std::string> logLines;
};

}  // namespace npctest
