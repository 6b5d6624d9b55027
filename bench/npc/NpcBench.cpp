// NPC agents in combat: two hostile factions facing each other across a yard with cover, the
// player at one end, every agent perceiving, chasing, turning and shooting on the navigation
// crowd, with its animator and its two sources mixed by the headless audio.
//
//   bench_npc --benchmark_filter=Npc
//
// BM_NpcCombat/N reports the whole frame (us_per_frame, p50_us, p95_us) and, measured in the same
// run on the same mesh, a bare DetourCrowd update of N agents walking between random points
// (bare_crowd_us) and the ratio of the two (x_bare_crowd). allocs_per_frame counts calls of
// operator new per frame in the measured frames; NO_FX=1 leaves out the muzzle flashes and shot
// sounds, to tell their share apart.

#include <benchmark/benchmark.h>

#include <DetourCrowd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <vector>

#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/data/SceneLoader.h"
#include "engine/input/InputSystem.h"
#include "engine/math/Math.h"
#include "engine/nav/NavBuilder.h"
#include "engine/nav/NavGeometry.h"
#include "engine/nav/NavSceneBake.h"
#include "engine/nav/NavigationSystem.h"
#include "engine/nav/detail/NavDetour.h"
#include "engine/prefs/Prefs.h"
#include "engine/prefs/SettingsStore.h"
#include "engine/runtime/WorldServices.h"
#include "game/GameTypes.h"
#include "game/npc/AI.h"
#include "kit/npc/CharacterDamage.h"
#include "kit/npc/NPCAttack.h"
#include "kit/player/PlayerBody.h"

#include "bench/npc/AllocationCount.h"

namespace {

using namespace engine;

// Warm-up, measured frames and the bare crowd share this step, so both sides of x_bare_crowd
// advance the same simulated time per update.
constexpr float kStep = 1.0f / 60.0f;
const std::filesystem::path kAssets = std::filesystem::path(SORTIE_SOURCE_DIR) / "assets";

// Owns the settings store and the world of one benchmark run. The agents are plain pointers to
// components living in that world, so they may be used only while it exists.
struct Yard {
    SettingsStore store;
    std::unique_ptr<World> world;
    std::vector<game::AI*> agents;

    // The order matters: preferences point at the open store before the world is made, the
    // services go in before NavigationSystem is fetched from the world, and the mesh is set before
    // objects are instantiated. The fixed seed comes ahead of anything here that could draw random
    // numbers.
    explicit Yard(int count) {
        game::registerGameTypes();
        Random::seed(11);
        store.openInMemory();
        Prefs::use(&store);
        world = std::make_unique<World>();
        world->makeCurrent();
        WorldServicesConfig config;
        config.assetsDir = kAssets;
        config.audio.backend = AudioBackend::Loopback;
        config.audio.uncapturedSampleRate = 8820;
        installWorldServices(*world, config);
        const char* text =
            R"({"scene": "NpcBench", "settings": {"navigation": {"agentRadius": 0.35}},
          "objects": [
            {"name": "Floor", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "fields": {"size": [120, 1, 120]}}]},
            {"name": "Wall N", "position": [0, 2, 60], "components": [{"type": "BoxCollider", "fields": {"size": [120, 4, 1]}}]},
            {"name": "Wall S", "position": [0, 2, -60], "components": [{"type": "BoxCollider", "fields": {"size": [120, 4, 1]}}]},
            {"name": "Cover A", "layer": 13, "position": [-10, 1, 0], "components": [{"type": "BoxCollider", "fields": {"size": [4, 2, 1]}}]},
            {"name": "Cover B", "layer": 13, "position": [12, 1, 3], "components": [{"type": "BoxCollider", "fields": {"size": [1, 2, 6]}}]},
            {"name": "Cover C", "layer": 13, "position": [0, 1, -4], "components": [{"type": "BoxCollider", "fields": {"size": [6, 2, 1]}}]},
            {"name": "NPC Manager", "components": [{"type": "NPCRegistry"}]},
            {"prefab": "prefabs/kit/PlayerRig.prefab.json", "position": [0, 0, -50]}
          ]})";
        AssetProblems problems;
        ParseOptions options;
        options.assetsRoot = kAssets;
        SceneDescription scene = parseSceneText(text, "bench", problems, options);
        // The mesh is built from the parsed description rather than from live objects, which is
        // why it can be ready before the scene is instantiated. The same options steer both
        // collecting and building.
        NavSceneOptions navOptions = readNavSceneOptions(scene, problems);
        NavGeometry geometry;
        collectNavGeometry(scene, kAssets, navOptions, geometry, problems);
        NavigationSystem::of(*world)->setMesh(buildNavMesh(geometry, navOptions.build).data);
        instantiateScene(*world, scene, problems);
        // The player rig must supply an object with exactly this name and a PlayerBody, since both
        // lookups are used directly.
        world->find("FPS Player")->getComponent<kit::PlayerBody>()->invulnerable = true;
        GameObject* npc = prefabTemplate(*world, kAssets, "prefabs/kit/NPC.prefab.json", problems);
        // Two lines 24 m apart, 2 m between neighbours: each sees the other line at once.
        for (int i = 0; i < count; ++i) {
            // Even indices form one side and odd ones the other, with rows of 20 stacked away from
            // the middle. For i = 45: side 1, k = 22, so x = -38 + 4 * 2 + 2 = -28 and z = 12 + 3
            // * 1 = 15.
            const int side = i % 2, k = i / 2, perRow = 20;
            const float x = -38.0f + 4.0f * static_cast<float>(k % perRow) + (side ? 2.0f : 0.0f);
            const float z =
                (side ? 12.0f : -12.0f) + (side ? 3.0f : -3.0f) * static_cast<float>(k / perRow);
            // The side at positive z is turned by 180 degrees, so the two lines face each other.
            GameObject& go = world->instantiate(*npc, Vec3{x, 0.0f, z},
                                                math::angleAxis(side ? 180.0f : 0.0f, kVecUp));
            auto* ai = go.getComponent<game::AI>();
            ai->factionNum = side ? 3 : 2;
            go.getComponent<kit::CharacterDamage>()->hitPoints = 1e9f;  // the fight goes on
            // Only the variable's presence counts, so NO_FX=0 also removes the effects. It is
            // applied before the warm-up, so no step runs with mixed settings.
            if (std::getenv("NO_FX")) {
                auto* at = go.getComponent<kit::NPCAttack>();
                at->muzzleFlash = nullptr;
                at->fireSound.clear();
            }
            agents.push_back(ai);
        }
        // 180 steps of 1/60 s are 3 simulated seconds, run here so that they stay out of the
        // measured frames.
        for (int i = 0; i < 180; ++i) world->stepFixed(kStep);  // spawned and engaged
    }
    // The world goes first, while preferences still point at a live store. The pointer is then
    // cleared before the store itself is destroyed as a member.
    ~Yard() {
        world.reset();
        Prefs::use(nullptr);
    }
};

// A bare dtCrowd of `count` agents on the yard's mesh, each walking to a random mesh point and on
// to the next when there: microseconds per update over `frames` frames.
double bareCrowd(const Yard& yard, int count, int frames) {
    const NavMesh* mesh = NavigationSystem::of(*yard.world)->mesh();
    nav_detail::CrowdPtr crowd(dtAllocCrowd());
    // The crowd borrows the yard's mesh, so the yard must outlive it. Capacity equals the number
    // of yard agents, which leaves a slot for each one added below.
    crowd->init(count, 1.0f, NavDetourAccess::mesh(const_cast<NavMesh&>(*mesh)));
    *crowd->getEditableFilter(0) = nav_detail::walkFilter();
    const dtNavMeshQuery* query = crowd->getNavMeshQuery();
    const dtQueryFilter* filter = crowd->getFilter(0);
    const float ext[3] = {2.0f, 4.0f, 2.0f};
    auto randomPoint = [&](float& x, float& z) {
        x = Random::range(-50.0f, 50.0f);
        z = Random::range(-40.0f, 40.0f);
    };
    auto request = [&](int idx) {
        float p[3] = {0.0f, 0.0f, 0.0f}, nearest[3];
        randomPoint(p[0], p[2]);
        dtPolyRef ref = 0;
        query->findNearestPoly(p, ext, filter, &ref, nearest);
        // A zero ref means no walkable polygon lay within the search box, and the agent then keeps
        // whatever target it had.
        if (ref) crowd->requestMoveTarget(idx, ref, nearest);
    };
    dtCrowdAgentParams params{};
    params.radius = 0.35f;
    params.height = 1.8f;
    params.maxAcceleration = 60.0f;
    params.maxSpeed = 4.5f;
    // Both ranges scale with the radius: 0.35 * 12 = 4.2 m for neighbours and 0.35 * 30 = 10.5 m
    // for path optimisation.
    params.collisionQueryRange = params.radius * 12.0f;
    params.pathOptimizationRange = params.radius * 30.0f;
    params.separationWeight = 2.0f;
    params.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS |
                         DT_CROWD_OPTIMIZE_TOPO | DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
    params.obstacleAvoidanceType = 1;
    for (const game::AI* ai : yard.agents) {
        // Agents start where the NPCs stand after the measured frames. Detour reads three
        // consecutive floats from the address of x.
        const Vec3 p = ai->transform().position();
        const int idx = crowd->addAgent(&p.x, &params);
        request(idx);
    }
    const auto t0 = std::chrono::steady_clock::now();
    for (int f = 0; f < frames; ++f) {
        crowd->update(kStep, nullptr);
        // getAgentCount returns the crowd's capacity, not the number in use, hence the active test
        // below.
        for (int i = 0; i < crowd->getAgentCount(); ++i) {
            const dtCrowdAgent* a = crowd->getAgent(i);
            // At most one corner left means the agent is on its last straight leg, so it gets a
            // new goal before it stops. Requiring a valid target keeps a request that is still
            // being resolved from being replaced every frame.
            if (a->active && a->targetState == DT_CROWDAGENT_TARGET_VALID && a->ncorners <= 1)
                request(i);
        }
    }
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0)
               .count() /
           frames;
}

void BM_NpcCombat(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    // Building the yard outside the loop keeps loading and warm-up untimed. Each call of this
    // function gets a fresh yard.
    Yard yard(count);
    std::vector<double> us;
    // Room for 65536 samples, because push_back sits inside the allocation count below and a
    // growing vector would be charged to the frame.
    us.reserve(1 << 16);
    long long allocs = 0;

    for (auto _ : state) {
        const long long a0 = allocationCount();
        const auto t0 = std::chrono::steady_clock::now();
        yard.world->stepFixed(kStep);
        us.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0)
                .count());
        allocs += allocationCount() - a0;
    }
    std::vector<double> sorted = us;
    std::sort(sorted.begin(), sorted.end());
    auto pct = [&](double q) {
        // Takes the sample at the rounded-down rank without interpolating: with 200 samples, q =
        // 0.95 gives 0.95 * 199 = 189.05, so index 189.
        return sorted.empty() ? 0.0 : sorted[static_cast<std::size_t>(q * (sorted.size() - 1))];
    };
    double mean = 0.0;
    for (double v : us) mean += v;
    mean /= std::max<std::size_t>(1, us.size());
    const double bare = bareCrowd(yard, count, 600);
    // A snapshot taken once. bareCrowd does not step the world, so it still reflects the last
    // measured frame and shows how many agents were really fighting.
    int attacking = 0;
    for (const game::AI* ai : yard.agents)
        attacking += ai->isRoutineRunning("AttackTarget") ? 1 : 0;
    state.counters["us_per_frame"] = mean;
    state.counters["p50_us"] = pct(0.5);
    state.counters["p95_us"] = pct(0.95);
    state.counters["p95_over_p50"] = pct(0.5) > 0 ? pct(0.95) / pct(0.5) : 0.0;
    state.counters["bare_crowd_us"] = bare;
    state.counters["x_bare_crowd"] = bare > 0 ? mean / bare : 0.0;
    state.counters["allocs_per_frame"] =
        static_cast<double>(allocs) / std::max<std::size_t>(1, us.size());
    state.counters["attacking"] = attacking;
}

// 32 agents make one row of 16 per side; 128 make 64 per side, in rows of 20, 20, 20 and 4.
BENCHMARK(BM_NpcCombat)->Arg(32)->Arg(128)->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();
