// The front end's road, in a real game on the shipped assets (run on one core: taskset -c N).
//
//   MenuToFirstFrame/cold   "Menu" from its file to its first frame, the scene's description not
//                           yet cached (a launch): read, parse, create, the start-ups (goal 30 ms)
//   MenuToFirstFrame/warm   the same on a return from a mission (the description cached)
//   SplashToFirstMission/cold  a fresh install from the splash to the first mission's first frame,
//                           the autopilot pressing through the menu: every load and every frame's
//                           work, the navigation mesh from its cache (goal 150 ms); the frames the
//                           pilot spends waiting between presses are counted too, so this is an
//                           upper bound on the work
//   SplashToFirstMission/warm  the same with every scene's description cached
//
// Each iteration makes its own game (not timed) on a fresh settings store.

#include <benchmark/benchmark.h>

#include "bench/common/BenchMain.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "apps/sortie/Game.h"
#include "apps/sortie/MenuPilot.h"
#include "engine/core/World.h"

namespace {

namespace fs = std::filesystem;

const fs::path kAssets = fs::path(SORTIE_SOURCE_DIR) / "assets";

fs::path scratch(const std::string& name) {
    static std::atomic<int> serial{0};
    const fs::path p = fs::temp_directory_path() /
                       ("sortie-bench-menu-" + std::to_string(::getpid()) + "-" + name + "-" +
                        std::to_string(serial++));
    fs::remove_all(p);
    fs::create_directories(p);
    return p;
}

std::unique_ptr<sortie::Game> makeGame(const fs::path& data, const fs::path& assets = kAssets) {
    sortie::GameOptions o;
    o.dataDir = data;
    o.assetsDir = assets;
    o.logToStderr = false;
    return std::make_unique<sortie::Game>(o);
}

// A copy of the assets at a path the scene cache has not seen, so every scene's description must
// be made again (the sounds and fonts are linked: they are read as they are used).
fs::path freshAssets() {
    const fs::path dir = scratch("assets");
    for (const auto& e : fs::directory_iterator(kAssets)) {
        const std::string name = e.path().filename().string();
        if (name == "audio" || name == "fonts")
            fs::create_directory_symlink(e.path(), dir / name);
        else
            fs::copy(e.path(), dir / name, fs::copy_options::recursive);
    }
    return dir;
}

// A copy of the menu at a path the scene cache has not seen: its description must be made.
fs::path freshMenuCopy(const std::string& scene) {
    const fs::path dir = scratch("menu-assets");
    fs::create_directories(dir / "scenes");
    fs::copy_file(kAssets / "scenes" / (scene + ".scene.json"), dir / "scenes" / (scene + ".scene.json"));
    fs::create_directory_symlink(kAssets / "audio", dir / "audio");
    return dir / "scenes" / (scene + ".scene.json");
}

// The campaign menu ("Menu") or the chapter menu ("ChapterMenu") to its first frame.
void menuToFirstFrame(benchmark::State& state, bool cold, std::string scene) {
    const fs::path data = scratch("data");
    const fs::path warmFile = kAssets / "scenes" / (scene + ".scene.json");
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path file = cold ? freshMenuCopy(scene) : warmFile;
        std::unique_ptr<sortie::Game> game = makeGame(data);
        if (!cold) game->loadSceneFile(warmFile);  // cached for the timed load
        state.ResumeTiming();
        if (!game->loadSceneFile(file)) state.SkipWithError("the menu did not load");
        game->frame();  // its first frame: every start-up runs
        state.PauseTiming();
        game.reset();
        if (cold) fs::remove_all(file.parent_path().parent_path());
        state.ResumeTiming();
    }
    fs::remove_all(data);
}

void splashToFirstMission(benchmark::State& state, bool cold) {
    // One untimed road first, so every later store starts with the level's navigation mesh in
    // its cache, as a player's second launch has it.
    const fs::path seed = scratch("seed");
    auto road = [](sortie::Game& game) {
        if (!game.boot()) return false;
        sortie::MenuPilot pilot(game);
        for (int i = 0; i < 100000; ++i) {
            pilot.update();
            game.frame();
            if (game.world().sceneName() == "GamePlayEpisode1") {
                game.frame();  // the mission's first frame
                return true;
            }
            if (pilot.stuck()) return false;
        }
        return false;
    };
    {
        auto game = makeGame(seed);
        if (!road(*game)) state.SkipWithError("the road did not reach the mission");
    }
    long long frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path data = scratch("road");
        fs::copy(seed / "navcache", data / "navcache", fs::copy_options::recursive);
        const fs::path assets = cold ? freshAssets() : kAssets;
        std::unique_ptr<sortie::Game> game = makeGame(data, assets);
        state.ResumeTiming();
        if (!road(*game)) state.SkipWithError("the road did not reach the mission");
        state.PauseTiming();
        frames += static_cast<long long>(game->world().time().frameCount);
        game.reset();
        fs::remove_all(data);
        if (cold) fs::remove_all(assets);
        state.ResumeTiming();
    }
    state.counters["frames"] = benchmark::Counter(static_cast<double>(frames),
                                                  benchmark::Counter::kAvgIterations);
    fs::remove_all(seed);
}

BENCHMARK_CAPTURE(menuToFirstFrame, cold, true, "Menu")->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK_CAPTURE(menuToFirstFrame, warm, false, "Menu")->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK_CAPTURE(menuToFirstFrame, chapter_cold, true, "ChapterMenu")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
BENCHMARK_CAPTURE(menuToFirstFrame, chapter_warm, false, "ChapterMenu")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
BENCHMARK_CAPTURE(splashToFirstMission, cold, true)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK_CAPTURE(splashToFirstMission, warm, false)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

SORTIE_BENCHMARK_MAIN()
