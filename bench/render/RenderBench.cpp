// What drawing costs under Mesa's software GL (offscreen, no display needed).
//
//   Combat: the heaviest mission of Episode 1 at 1280x720 with 32 soldiers in view of the
//   sun's shadow, rifle fire, impacts and a grenade's blast every second. Each iteration is one
//   frame: the simulation step, the draw, and glFinish. Counters: the frame's CPU time apart
//   from the rasterizer (cpu_ms: the step and the draw calls up to glFinish; draw_cpu_ms: the
//   draw calls alone, which under llvmpipe include its vertex shading), draw calls a frame, and
//   p50/p99 of whole frames.
//   Load: a gameplay scene from its file to its first drawn frame, with a fresh renderer (its
//   models and textures read and uploaded), warm file caches.
//
// Run: build/release/bin/bench_render (LP_NUM_THREADS=4 for four rasterizer threads).
#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "apps/sortie/Game.h"
#include "apps/sortie/SceneView.h"
#include "engine/core/GameObject.h"
#include "engine/data/SceneLoader.h"
#include "engine/math/Math.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/Camera.h"
#include "engine/render/ParticleEmitter.h"
#include "engine/window/Renderer.h"
#include "engine/window/Window.h"
#include "kit/enemy/Soldier.h"
#include "kit/player/Effects.h"
#include "kit/player/WeaponBehavior.h"

namespace {

using namespace engine;
using Clock = std::chrono::steady_clock;

const std::filesystem::path kAssets = std::filesystem::path(SORTIE_SOURCE_DIR) / "assets";

std::unique_ptr<Window> openWindow() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    return Window::open("bench", 1280, 720);
}

std::unique_ptr<sortie::Game> newGame(const std::string& name) {
    sortie::GameOptions o;
    o.dataDir = std::filesystem::temp_directory_path() / ("sortie-bench-render-" + name);
    std::filesystem::remove_all(o.dataDir);
    o.logToStderr = false;
    o.offline = true;
    return std::make_unique<sortie::Game>(o);
}

double ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

void BM_CombatFrame(benchmark::State& state) {
    auto window = openWindow();
    if (!window) {
        state.SkipWithError("no GL context");
        return;
    }
    auto game = newGame("combat");
    Prefs::SetInt("Selected_Level", 14);
    Prefs::SetString("Selected_Episode", "Episode1");
    if (!game->loadScene("GamePlayEpisode1")) {
        state.SkipWithError("GamePlayEpisode1 does not load");
        return;
    }
    Renderer renderer(kAssets / "fonts");
    World& world = game->world();
    for (int i = 0; i < 3; ++i) game->frame();
    const Camera* camera = Camera::main();
    // The mission's own soldiers stay; 32 more in a loose crowd ahead of the player, all in the
    // view and the shadow.
    AssetProblems problems;
    GameObject* soldier =
        prefabTemplate(world, kAssets, "prefabs/kit/Soldier.prefab.json", problems);
    auto* rifle = world.find("M4 Carbine")
                      ? world.find("M4 Carbine")->getComponent<kit::WeaponBehavior>()
                      : nullptr;
    GameObject* grenade = nullptr;
    for (auto* w : world.findObjectsOfType<kit::WeaponBehavior>(true))
        if (w->gameObject().name() == "Frag Grenade" && w->projectile)
            grenade = w->projectile.get();
    GameObject* blast = grenade && grenade->getComponent<kit::ThrownGrenade>()
                            ? grenade->getComponent<kit::ThrownGrenade>()->explosionEffect.get()
                            : nullptr;
    if (!soldier || !camera || !rifle || !rifle->muzzleFlash || !rifle->impactEffect || !blast) {
        state.SkipWithError("the combat's templates are missing");
        return;
    }
    const Vec3 eye = camera->transform().position();
    const Vec3 ahead = Vec3(camera->transform().forward().x, 0.0f, camera->transform().forward().z);
    const Vec3 right = math::cross(kVecUp, ahead);
    for (int i = 0; i < 32; ++i) {
        const Vec3 at = Vec3(eye.x, 0.0f, eye.z) +
                        ahead * (8.0f + static_cast<float>(i / 8) * 3.0f) +
                        right * (static_cast<float>(i % 8) - 3.5f) * 2.2f;
        GameObject& s = instantiate(*soldier, at, math::fromEuler(0, 180, 0));
        // They see, turn and fire, but harmlessly: a fallen player would freeze the game.
        if (auto* ai = s.getComponent<kit::Soldier>()) ai->shotDamage = 0.0f;
    }
    for (int i = 0; i < 10; ++i) game->frame();

    std::vector<double> frameMs, cpuMs, drawMs;
    long drawCalls = 0;
    int frame = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        // The firefight: a shot and its impact every third frame, a blast every second.
        if (frame % 3 == 0) {
            const Vec3 muzzle = eye + ahead * 0.8f + Vec3(0.2f, -0.2f, 0.0f);
            instantiate(*rifle->muzzleFlash, muzzle, math::lookRotation(ahead));
            const Vec3 hit = Vec3(eye.x, 0.01f, eye.z) + ahead * 6.0f +
                             right * static_cast<float>(frame % 7 - 3);
            instantiate(*rifle->impactEffect, hit, math::lookRotation(kVecUp, ahead));
        }
        if (frame % 60 == 0)
            instantiate(*blast, Vec3(eye.x, 0.3f, eye.z) + ahead * 12.0f + right * 4.0f,
                        kQuatIdentity);
        ++frame;
        game->frame();
        const auto tSim = Clock::now();
        sortie::drawWorld(renderer, world, window->drawableSize());
        renderer.endFrame();
        const auto t1 = Clock::now();
        glFinish();  // the rasterizer's share ends here
        window->swap();
        const auto t2 = Clock::now();
        cpuMs.push_back(ms(t1 - t0));
        drawMs.push_back(ms(t1 - tSim));
        frameMs.push_back(ms(t2 - t0));
        drawCalls += renderer.world().stats().drawCalls;
    }
    state.counters["cpu_ms_p50"] = percentile(cpuMs, 0.5);
    state.counters["cpu_ms_p99"] = percentile(cpuMs, 0.99);
    state.counters["draw_cpu_ms_p50"] = percentile(drawMs, 0.5);  // the renderer's share of it
    state.counters["draw_cpu_ms_p99"] = percentile(drawMs, 0.99);
    state.counters["frame_ms_p50"] = percentile(frameMs, 0.5);
    state.counters["frame_ms_p99"] = percentile(frameMs, 0.99);
    state.counters["fps_p50"] = 1000.0 / std::max(1e-6, percentile(frameMs, 0.5));
    state.counters["draw_calls"] = static_cast<double>(drawCalls) /
                                   std::max<double>(1.0, static_cast<double>(state.iterations()));
    state.counters["meshes_visible"] = renderer.world().stats().visibleMeshes;
    state.counters["particles"] = renderer.world().stats().particles;
    state.counters["emitters"] =
        static_cast<double>(world.findObjectsOfType<ParticleEmitter>().size());
    state.counters["decals"] = renderer.world().stats().decals;
}
BENCHMARK(BM_CombatFrame)->Unit(benchmark::kMillisecond)->Iterations(300);

void BM_LoadToFirstFrame(benchmark::State& state) {
    auto window = openWindow();
    if (!window) {
        state.SkipWithError("no GL context");
        return;
    }
    auto game = newGame("load");
    Prefs::SetInt("Selected_Level", 0);
    game->loadScene("GamePlayEpisode1");  // warms the file caches and the navigation-mesh cache
    for (auto _ : state) {
        const auto t0 = Clock::now();
        if (!game->loadScene("GamePlayEpisode1")) {
            state.SkipWithError("GamePlayEpisode1 does not load");
            return;
        }
        Renderer renderer(kAssets / "fonts");
        sortie::drawWorld(renderer, game->world(), window->drawableSize());
        renderer.endFrame();
        glFinish();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
    }
}
BENCHMARK(BM_LoadToFirstFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
