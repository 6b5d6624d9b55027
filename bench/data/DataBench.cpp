// Scene loading: a generated scene of 5,000 objects with 3 components each (goal: parse and
// create together under 50 ms). Parse (text -> checked description, the worker's part) and
// create (description -> live objects, the main thread's part) are measured apart, and so is a
// reload of the unchanged file through the scene cache.

#include <benchmark/benchmark.h>

#include "bench/common/BenchMain.h"
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "engine/data/JsonTree.h"
#include "engine/data/SceneCache.h"
#include "engine/data/SceneLoader.h"

namespace {

using namespace engine;

enum class Stance { Idle, Patrol, Attack };

class Mover : public Behaviour {
public:
    float speed = 0.0f;
    Vec3 offset{0.0f};
    Ref<GameObject> target;
};

class Health : public Behaviour {
public:
    int hitPoints = 0;
    std::string label;
    Vec4 tint{1.0f};
};

class Marker : public Component {
public:
    int value = 0;
    Stance stance = Stance::Idle;
    std::vector<int> path;
};

void registerTypes() {
    TypeRegistry& r = TypeRegistry::instance();
    r.add<Mover>("Mover", [](TypeBuilder<Mover>& b) {
        b.field("speed", &Mover::speed)
            .field("offset", &Mover::offset)
            .field("target", &Mover::target);
    });
    r.add<Health>("Health", [](TypeBuilder<Health>& b) {
        b.field("hitPoints", &Health::hitPoints)
            .field("label", &Health::label)
            .color("tint", &Health::tint);
    });
    r.add<Marker>("Marker", [](TypeBuilder<Marker>& b) {
        b.field("value", &Marker::value)
            .enumField("stance", &Marker::stance, {"Idle", "Patrol", "Attack"})
            .field("path", &Marker::path);
    });
}

// 500 roots with 9 children each; every Mover points at the object before it.
std::string generateScene(int objects) {
    std::string s = "{\"scene\": \"Bench\", \"objects\": [\n";
    auto object = [&](int i, bool withChildren) {
        s += "{\"id\": \"o" + std::to_string(i) + "\", \"name\": \"Object" + std::to_string(i) +
             "\", \"position\": [" + std::to_string(i % 97) + ".5, 0, " + std::to_string(i % 13) +
             "], \"rotation\": [0, " + std::to_string(i % 360) + ", 0], \"components\": [" +
             "{\"type\": \"Mover\", \"fields\": {\"speed\": 3.5, \"offset\": [0, 1, 0], "
             "\"target\": " +
             (i == 0 ? std::string("null") : "{\"ref\": \"o" + std::to_string(i - 1) + "\"}") +
             "}}, " + "{\"type\": \"Health\", \"fields\": {\"hitPoints\": 100, \"label\": \"npc" +
             std::to_string(i) + "\", \"tint\": \"#FF8000\"}}, " +
             "{\"type\": \"Marker\", \"fields\": {\"value\": " + std::to_string(i) +
             ", \"stance\": \"Patrol\", \"path\": [1, 2, 3, 4]}}]";
        if (!withChildren) s += "}";
    };
    int i = 0;
    bool firstRoot = true;
    while (i < objects) {
        if (!firstRoot) s += ",\n";
        firstRoot = false;
        object(i++, true);
        s += ", \"children\": [";
        for (int c = 0; c < 9 && i < objects; ++c) {
            if (c) s += ", ";
            object(i++, false);
        }
        s += "]}";
    }
    s += "\n]}\n";
    return s;
}

constexpr int kObjects = 5000;

const std::string& sceneText() {
    static const std::string text = [] {
        registerTypes();
        return generateScene(kObjects);
    }();
    return text;
}

SceneDescription parse() {
    AssetProblems problems;
    SceneDescription d = parseSceneText(sceneText(), "Bench.scene.json", problems);
    if (!d.ok) throw std::runtime_error(summarizeProblems(problems));
    return d;
}

void BM_ParseScene(benchmark::State& state) {
    const std::string& text = sceneText();
    for (auto _ : state) {
        SceneDescription d = parse();
        benchmark::DoNotOptimize(d.objects.data());
    }
    state.counters["objects"] = kObjects;
    state.counters["MB"] = static_cast<double>(text.size()) / 1e6;
}
BENCHMARK(BM_ParseScene)->Unit(benchmark::kMillisecond);

// The part of parsing that is nlohmann-json's SAX reader and our node tree: the floor under
// BM_ParseScene.
void BM_ReadJson(benchmark::State& state) {
    const std::string& text = sceneText();
    for (auto _ : state) {
        json::Tree tree;
        std::string error;
        std::size_t byte = 0;
        benchmark::DoNotOptimize(tree.parse(text, error, byte));
    }
}
BENCHMARK(BM_ReadJson)->Unit(benchmark::kMillisecond);

// The same text as nlohmann::json values (a heap node per value): what the loader's tree saves.
void BM_ReadJsonAsNlohmannValues(benchmark::State& state) {
    const std::string& text = sceneText();
    for (auto _ : state) {
        nlohmann::json doc = nlohmann::json::parse(text, nullptr, false, true);
        benchmark::DoNotOptimize(doc.is_discarded());
    }
}
BENCHMARK(BM_ReadJsonAsNlohmannValues)->Unit(benchmark::kMillisecond);

void BM_CreateScene(benchmark::State& state) {
    const SceneDescription d = parse();
    for (auto _ : state) {
        state.PauseTiming();
        auto world = std::make_unique<World>();
        state.ResumeTiming();
        AssetProblems problems;
        instantiateScene(*world, d, problems);
        benchmark::DoNotOptimize(world->objectCount());
        state.PauseTiming();
        world.reset();
        state.ResumeTiming();
    }
    state.counters["objects"] = kObjects;
}
BENCHMARK(BM_CreateScene)->Unit(benchmark::kMillisecond);

void BM_LoadScene(benchmark::State& state) {
    sceneText();
    for (auto _ : state) {
        state.PauseTiming();
        auto world = std::make_unique<World>();
        state.ResumeTiming();
        const SceneDescription d = parse();
        AssetProblems problems;
        instantiateScene(*world, d, problems);
        benchmark::DoNotOptimize(world->objectCount());
        state.PauseTiming();
        world.reset();
        state.ResumeTiming();
    }
    state.counters["objects"] = kObjects;
}
BENCHMARK(BM_LoadScene)->Unit(benchmark::kMillisecond);

// The generated scene as a file (assets/scenes/Bench.scene.json under a temporary directory).
class SceneFile {
public:
    SceneFile()
        : root_(std::filesystem::temp_directory_path() /
                ("sortie_bench_data_" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(root_ / "scenes");
        std::ofstream(file(), std::ios::binary) << sceneText();
    }
    ~SceneFile() {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    SceneFile(const SceneFile&) = delete;
    SceneFile& operator=(const SceneFile&) = delete;
    std::filesystem::path file() const { return root_ / "scenes" / "Bench.scene.json"; }

private:
    std::filesystem::path root_;
};

// A scene loaded again unchanged (the next mission): the cache looks at the file and hands back
// the description it kept. `recent`: the file was written just before it was read, so it is
// compared by content too; otherwise (installed assets) its stat alone decides. BM_ParseScene is
// what every load cost without the cache.
void reloadUnchanged(benchmark::State& state, bool recent) {
    const SceneFile scene;
    SceneCache cache(SceneCache::kDefaultCapacity,
                     recent ? SceneCache::kRecentWindow : std::chrono::nanoseconds(0));
    AssetProblems problems;
    if (!cache.parse(scene.file(), problems)->ok)
        throw std::runtime_error(summarizeProblems(problems));
    for (auto _ : state) {
        AssetProblems p;
        std::shared_ptr<const SceneDescription> d = cache.parse(scene.file(), p);
        benchmark::DoNotOptimize(d.get());
    }
    if (cache.stats().misses != 1) throw std::runtime_error("the cache parsed the scene again");
    state.counters["objects"] = kObjects;
}

void BM_ReloadUnchangedScene(benchmark::State& state) {
    reloadUnchanged(state, false);
}
BENCHMARK(BM_ReloadUnchangedScene)->Unit(benchmark::kMicrosecond);

void BM_ReloadJustWrittenScene(benchmark::State& state) {
    reloadUnchanged(state, true);
}
BENCHMARK(BM_ReloadJustWrittenScene)->Unit(benchmark::kMicrosecond);

}  // namespace

SORTIE_BENCHMARK_MAIN()
