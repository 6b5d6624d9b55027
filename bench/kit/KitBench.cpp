// Per-frame cost of the kit in a fight: the player rig and 50 soldiers on a navigation mesh, the
// player strafing and firing, the soldiers seeing, hearing, moving and shooting back.
//
//   bench_kit --benchmark_filter=Kit
// Reports the whole frame (physics sync, kit Updates, navigation crowd).

#include <benchmark/benchmark.h>

#include "bench/common/BenchMain.h"

#include <filesystem>
#include <memory>
#include <stdexcept>

#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/data/SceneLoader.h"
#include "engine/input/InputSystem.h"
#include "engine/math/Math.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavigationSystem.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/prefs/Prefs.h"
#include "engine/prefs/SettingsStore.h"
#include "game/GameTypes.h"
#include "kit/KitTypes.h"
#include "kit/enemy/EnemyHealth.h"
#include "kit/enemy/Soldier.h"
#include "kit/player/InputControl.h"
#include "kit/player/PlayerBody.h"
#include "kit/player/PlayerWeapons.h"
#include "kit/player/WeaponBehavior.h"

namespace {

using namespace engine;

const std::filesystem::path kAssets = std::filesystem::path(SORTIE_SOURCE_DIR) / "assets";

struct Arena {
    SettingsStore store;
    std::unique_ptr<World> world;
    InputSystem* input = nullptr;
    kit::PlayerBody* body = nullptr;

    Arena(int soldiers, bool brains) {
        kit::registerKitTypes();
        game::registerGameTypes();  // the player rig carries the game's camera controller
        Random::seed(7);
        store.openInMemory();
        Prefs::use(&store);
        Prefs::SetInt("AutoFire", 1);
        world = std::make_unique<World>();
        world->makeCurrent();
        PhysicsSystem::install(*world, kAssets);
        NavigationSystem& nav = NavigationSystem::install(*world);
        input = &world->setService(std::make_shared<InputSystem>());
        world->addStageHook(FrameStage::Input, [this] { input->beginFrame(); });

        // A walled yard with cover, as a scene file would have it.
        const char* text = R"({"scene": "Bench", "settings": {"navigation": {"agentRadius": 0.35}},
          "objects": [
            {"name": "Floor", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "fields": {"size": [120, 1, 120]}}]},
            {"name": "Wall N", "position": [0, 2, 60], "components": [{"type": "BoxCollider", "fields": {"size": [120, 4, 1]}}]},
            {"name": "Wall S", "position": [0, 2, -60], "components": [{"type": "BoxCollider", "fields": {"size": [120, 4, 1]}}]},
            {"name": "Cover A", "layer": 13, "position": [-10, 1, 5], "components": [{"type": "BoxCollider", "fields": {"size": [4, 2, 1]}}]},
            {"name": "Cover B", "layer": 13, "position": [12, 1, 10], "components": [{"type": "BoxCollider", "fields": {"size": [1, 2, 6]}}]},
            {"name": "Cover C", "layer": 13, "position": [0, 1, 20], "components": [{"type": "BoxCollider", "fields": {"size": [6, 2, 1]}}]},
            {"prefab": "prefabs/kit/PlayerRig.prefab.json", "position": [0, 0, -15]}
          ]})";
        AssetProblems problems;
        ParseOptions options;
        options.assetsRoot = kAssets;
        SceneDescription scene = parseSceneText(text, "bench", problems, options);
        NavSceneOptions navOptions = readNavSceneOptions(scene, problems);
        NavGeometry geometry;
        collectNavGeometry(scene, kAssets, navOptions, geometry, problems);
        NavBuildResult built = buildNavMesh(geometry, navOptions.build);
        nav.setMesh(built.data);
        instantiateScene(*world, scene, problems);
        for (int i = 0; i < soldiers; ++i) {
            GameObject* s =
                instantiatePrefabFile(*world, kAssets, "prefabs/kit/Soldier.prefab.json", problems);
            const float x = -40.0f + 80.0f * static_cast<float>(i % 10) / 9.0f;
            const float z = 4.0f * static_cast<float>(i / 10);
            s->transform().setPosition({x, 0.0f, z});
            s->transform().setRotation(math::angleAxis(180.0f, kVecUp));
            if (auto* agent = s->getComponent<NavMeshAgent>()) agent->warp({x, 0.0f, z});
            s->getComponent<kit::EnemyHealth>()->hitPoints = 1e6f;  // the fight goes on
            if (!brains) s->getComponent<kit::Soldier>()->setEnabled(false);
        }
        // A yard that did not build is a benchmark that cannot run, not a crash.
        if (hasErrors(problems)) throw std::runtime_error(summarizeProblems(problems));
        GameObject* player = world->find("FPS Player");
        if (!player || !player->getComponent<kit::PlayerBody>())
            throw std::runtime_error("the player rig has no 'FPS Player' with a PlayerBody");
        body = player->getComponent<kit::PlayerBody>();
        body->invulnerable = true;
        for (int i = 0; i < 60; ++i) frame(i);
    }
    ~Arena() {
        world.reset();
        Prefs::use(nullptr);
    }
    void frame(int n) {
        // Strafe back and forth, firing in bursts.
        if (n % 120 == 0) input->scripted().axis("Horizontal", (n / 120) % 2 ? 1.0f : -1.0f, 120);
        if (n % 90 == 0) input->scripted().hold("Fire", 20);
        world->stepFixed(1.0f / 60.0f);
    }
};

void BM_KitFight(benchmark::State& state) {
    std::unique_ptr<Arena> made;
    try {
        made = std::make_unique<Arena>(static_cast<int>(state.range(0)), state.range(1) != 0);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    Arena& arena = *made;
    int n = 60;
    for (auto _ : state) arena.frame(n++);
    int alert = 0;
    for (kit::Soldier* s : arena.world->findObjectsOfType<kit::Soldier>())
        alert += s->state == kit::Soldier::State::Alert;
    state.counters["alerted"] = alert;
    state.counters["frames"] = static_cast<double>(state.iterations());
}
// {soldiers, soldier behaviour on}: {50, 0} is the same world with the soldiers standing still,
// so {50, 1} − {50, 0} is the soldiers' own cost and {0, 1} the player rig's frame.
BENCHMARK(BM_KitFight)
    ->Args({0, 1})
    ->Args({50, 0})
    ->Args({12, 1})
    ->Args({25, 1})
    ->Args({50, 1})
    ->Args({100, 1})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
SORTIE_BENCHMARK_MAIN()
