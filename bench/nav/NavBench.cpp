// Navigation benchmarks: our crowd wrapper beside the bare DetourCrowd doing the same work, mesh
// builds and cached loads of a large level, and the three reference level meshes.
//
// The bare-library side needs Detour's own types, so this file includes the navigation layer's
// internal header; nothing outside engine/nav and this benchmark does.

#include <benchmark/benchmark.h>

#include "bench/common/BenchMain.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/nav/NavBuilder.h"
#include "engine/nav/NavCrowd.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavMeshCache.h"
#include "engine/nav/NavObj.h"
#include "engine/nav/detail/NavDetour.h"

namespace engine {
namespace {

// Measures navigation work in three groups: crowds walking over a mesh, building meshes, and
// loading a built mesh back through the cache. registerAll binds each name to a function with its
// parameters, and it must run before the benchmark main, which runs what has been registered. The
// crowd functions take their mesh from level, which builds each one once per process, and their
// starts and targets from makeRoutes, whose fixed seed hands both crowds the same journeys. They
// then advance one simulated frame per iteration, with FrameTimer and Progress recording the cost
// and the work done.
constexpr float kStep = 1.0f / 60.0f;
constexpr int kFrames = 1500;  // 25 s of simulated time per crowd benchmark
// Metres, measured on the ground plane by dist2D.
constexpr float kRetargetDistance = 0.3f;
// An agent blocked from the start gives up on its first target in frame 1201, the first count
// above 1200. The 299 frames left of the 1500 are too few for a second timeout.
constexpr int kRetargetFrames = 20 * 60;  // give up on a target after 20 s (blocked agents)

// Each call advances the state, so the same seed repeats the same sequence. The multiplication
// relies on unsigned arithmetic wrapping at 32 bits.
struct Lcg {
    std::uint32_t state;
    float operator()() {
        state = state * 1664525u + 1013904223u;
        // The top 24 bits fit a float exactly, so the result lies in [0, 1) and never rounds up to
        // 1. Seed 7 steps to 1025555898, which shifts to 4006077 and gives about 0.239.
        return float(state >> 8) / float(1u << 24);
    }
};

// The corners must follow the perimeter in order, because the two triangles share the diagonal
// from a to c. Their order also sets which way the surface faces.
void addQuad(NavGeometry& g, Vec3 a, Vec3 b, Vec3 c, Vec3 d) {
    const Vec3 v[4] = {a, b, c, d};
    const std::uint32_t idx[6] = {0, 1, 2, 0, 2, 3};
    g.addTriangles(v, idx);
}

// A square floor of `size` metres with `boxes` crates and pillars of random size and yaw.
NavGeometry makeLevel(float size, int boxes, std::uint32_t seed) {
    NavGeometry g;
    const float h = size * 0.5f;
    // This corner order makes the floor's normal point up (+Y).
    addQuad(g, {-h, 0, -h}, {-h, 0, h}, {h, 0, h}, {h, 0, -h});
    Lcg rng{seed};
    for (int i = 0; i < boxes; ++i) {
        // Half extents: a box is 1 to 4 m along x and z and 1 to 3 m tall.
        const Vec3 half(0.5f + 1.5f * rng(), 0.5f + 1.0f * rng(), 0.5f + 1.5f * rng());
        // Using half.y as the height stands the box on the floor. Centres keep 4 m from the edge,
        // more than the 2.83 m half diagonal of the widest box, so nothing overhangs; with size
        // 120 they stay within 56 m of the middle.
        const Vec3 center((rng() - 0.5f) * (size - 8.0f), half.y, (rng() - 0.5f) * (size - 8.0f));
        // A quarter turn is enough, since x and z extents come from the same range.
        g.addBox({center, half, glm::angleAxis(glm::radians(90.0f * rng()), kVecUp)});
    }
    g.addSeed({0, 0, 0});
    return g;
}

// The reference level meshes live in the checkout (bench/nav/meshes, with their provenance).
std::filesystem::path meshDir() {
    return std::filesystem::path(SORTIE_SOURCE_DIR) / "bench/nav/meshes";
}

// Settings close to the ones the mesh README's figures were taken with.
NavBuildSettings referenceSettings() {
    NavBuildSettings s;
    s.cellSize = 0.3f;
    s.cellHeight = 0.2f;
    s.agentRadius = 0.6f;
    s.agentHeight = 2.0f;
    s.agentMaxClimb = 0.9f;
    s.maxSlope = 45.0f;
    // Areas are in square metres, written as cells times the 0.09 m² of one 0.3 m cell: 5.76 here
    // and 36 for merging. They must change along with cellSize.
    s.minRegionArea = 8 * 8 * 0.09f;
    s.mergeRegionArea = 20 * 20 * 0.09f;
    s.maxEdgeLength = 12.0f;
    s.maxEdgeError = 1.3f;
    // Six cells, 1.8 m; the error below is one cellHeight. Both are written out and do not follow
    // the fields above.
    s.detailSampleDistance = 6 * 0.3f;
    s.detailSampleMaxError = 1 * 0.2f;
    return s;
}

// An empty mesh means the level could not be read or built, and callers must test it before use.
struct Level {
    std::optional<NavMesh> mesh;
    NavBuildStats stats;
};

// Built once per process, outside any timing.
Level& level(const std::string& name) {
    // A std::map keeps its elements in place, so references handed out earlier stay valid when
    // other levels are added.
    static std::map<std::string, Level> levels;
    auto it = levels.find(name);
    if (it != levels.end()) return it->second;
    // The entry exists before the build starts, so a failure is remembered too: later calls get
    // the empty mesh at once instead of trying again.
    Level& l = levels[name];
    NavGeometry g;
    NavBuildSettings s;
    // Only the arena is generated, with default build settings; any other name is taken as an OBJ
    // file in meshDir.
    if (name == "arena") {
        g = makeLevel(120.0f, 60, 42);
    } else {
        std::string error;
        if (!loadObjInto(g, meshDir() / (name + ".obj"), &error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return l;
        }
        s = referenceSettings();
    }
    NavBuildResult r = buildNavMesh(g, s);
    if (!r.ok()) {
        std::fprintf(stderr, "%s: %s\n", name.c_str(), r.message.c_str());
        return l;
    }
    l.mesh = NavMesh::load(r.data);
    l.stats = r.stats;
    return l;
}

// Per agent, a start and a chain of targets each reachable from the one before.
struct Routes {
    std::vector<Vec3> starts;
    std::vector<std::vector<Vec3>> targets;
};

// Agents draw from one sequence in turn, so on the same mesh and hop the first 32 of 128 agents
// get the routes of a 32-agent run.
Routes makeRoutes(const NavMesh& mesh, int agents, float hop) {
    Routes r;
    Lcg rng{1234};
    for (int i = 0; i < agents; ++i) {
        // std::ref lets the draws advance this generator. A copy would restart from the same state
        // and could give every agent the same start.
        const Vec3 start = *mesh.randomPoint(std::ref(rng));
        r.starts.push_back(start);
        std::vector<Vec3> chain;
        Vec3 at = start;
        for (int k = 0; k < 16; ++k) {
            // When no point is found nearby the previous one is repeated, so every chain still has
            // 16 entries.
            at = mesh.randomPointAround(at, hop, std::ref(rng)).value_or(at);
            chain.push_back(at);
        }
        r.targets.push_back(std::move(chain));
    }
    return r;
}

NavCrowdSettings crowdSettings() {
    NavCrowdSettings s;
    // These two values must match the ones crowdBare passes to init. 256 leaves room for the
    // largest crowd here, 200 agents.
    s.maxAgents = 256;
    s.maxAgentRadius = 1.0f;
    return s;
}

// Everything except the radius keeps its default, so a change to those defaults has to be carried
// into bareParams or the two crowds stop being comparable.
NavAgentParams agentParams(float radius) {
    NavAgentParams p;
    p.radius = radius;
    return p;
}

// What NavCrowd gives Detour for agentParams(), spelled out for the bare crowd.
dtCrowdAgentParams bareParams(float radius) {
    dtCrowdAgentParams d{};
    d.radius = radius;
    d.height = 2.0f;
    d.maxAcceleration = 8.0f;
    d.maxSpeed = 3.5f;
    // Both ranges scale with the radius: 0.5 m gives 6 m and 15 m, and 0.6 m gives 7.2 m and 18 m.
    d.collisionQueryRange = radius * 12.0f;
    d.pathOptimizationRange = radius * 30.0f;
    d.separationWeight = 2.0f;
    // separationWeight has an effect only while DT_CROWD_SEPARATION is set.
    d.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                    DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
    // An index into the avoidance slots that crowdBare fills, so slot 1 must be among those
    // copied.
    d.obstacleAvoidanceType = 1;  // Medium
    return d;
}

// Height is left out, so a vertical offset between agent and target does not keep the target from
// counting as reached.
float dist2D(Vec3 a, Vec3 b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

// Calls to start and stop must come in pairs, one pair per frame. It keeps the worst single frame,
// which a mean would hide.
struct FrameTimer {
    double total = 0.0;
    double worst = 0.0;
    std::chrono::steady_clock::time_point t0;
    void start() { t0 = std::chrono::steady_clock::now(); }
    void stop() {
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                .count();
        total += ms;
        worst = std::max(worst, ms);
    }
    void report(benchmark::State& state, int agents) {
        // Valid only after the benchmark loop has ended, when the iteration count equals the
        // number of timed frames.
        state.counters["ms_per_frame"] = total / double(state.iterations());
        state.counters["worst_ms"] = worst;
        state.counters["agents"] = agents;
    }
};

// Both vectors are indexed by agent: the position in its target chain, and the frames spent on the
// current target.
struct Progress {
    std::vector<int> next;
    std::vector<int> since;
    int reached = 0;   // targets reached (the work both crowds must do alike)
    int timeouts = 0;  // targets given up on
};

// (1), (3): NavCrowd::update plus the caller's retargeting through our API.
void crowdOurs(benchmark::State& state, const std::string& name, int agents, float radius,
               float hop) {
    Level& l = level(name);
    if (!l.mesh) {
        state.SkipWithError("level did not build");
        return;
    }
    const Routes routes = makeRoutes(*l.mesh, agents, hop);
    std::optional<NavCrowd> crowd = NavCrowd::create(*l.mesh, crowdSettings());
    std::vector<NavAgentId> ids;
    Progress p{std::vector<int>(std::size_t(agents), 0), std::vector<int>(std::size_t(agents), 0)};
    for (int i = 0; i < agents; ++i) {
        // Ids are stored in agent order, so ids, routes and progress share one index.
        ids.push_back(*crowd->addAgent(routes.starts[std::size_t(i)], agentParams(radius)));
        crowd->setDestination(ids.back(), routes.targets[std::size_t(i)][0]);
    }
    FrameTimer timer;
    for (auto _ : state) {
        timer.start();
        crowd->update(kStep);
        for (int i = 0; i < agents; ++i) {
            const std::vector<Vec3>& chain = routes.targets[std::size_t(i)];
            int& k = p.next[std::size_t(i)];
            const bool reached = dist2D(crowd->position(ids[std::size_t(i)]),
                                        chain[std::size_t(k)]) < kRetargetDistance;
            // The frame count rises only when the target was not reached, because || stops at the
            // first true operand.
            if (reached || ++p.since[std::size_t(i)] > kRetargetFrames) {
                // The conditional yields the chosen counter itself, so the increment lands on one
                // of the two.
                ++(reached ? p.reached : p.timeouts);
                // After target 15 the chain wraps to target 0, not to the start point.
                k = (k + 1) % int(chain.size());
                p.since[std::size_t(i)] = 0;
                crowd->setDestination(ids[std::size_t(i)], chain[std::size_t(k)]);
            }
        }
        timer.stop();
    }
    timer.report(state, agents);
    state.counters["reached"] = p.reached;
    state.counters["timeouts"] = p.timeouts;
}

// The same agents, targets and retargeting on a bare dtCrowd over the same Detour mesh.
void crowdBare(benchmark::State& state, const std::string& name, int agents, float radius,
               float hop) {
    Level& l = level(name);
    if (!l.mesh) {
        state.SkipWithError("level did not build");
        return;
    }
    const Routes routes = makeRoutes(*l.mesh, agents, hop);
    // Same avoidance patterns as NavCrowd's.
    std::optional<NavCrowd> reference = NavCrowd::create(*l.mesh, crowdSettings());
    // This second crowd is never updated; it only supplies the avoidance settings and must outlive
    // the copy loop below.
    dtCrowd* ours = NavDetourAccess::crowd(*reference);

    nav_detail::CrowdPtr crowd(dtAllocCrowd());
    // init comes before the slots and the filter are set, since it allocates the crowd and fills
    // the avoidance slots with Detour's defaults, which would overwrite earlier values.
    crowd->init(256, 1.0f, NavDetourAccess::mesh(*l.mesh));
    for (int i = 0; i < 3; ++i)
        crowd->setObstacleAvoidanceParams(i, ours->getObstacleAvoidanceParams(i));
    *crowd->getEditableFilter(0) = nav_detail::walkFilter();
    // bareParams leaves the agents' filter type at zero, so targets are looked up with the same
    // filter the agents walk by.
    const dtQueryFilter* filter = crowd->getFilter(0);
    const float* ext = crowd->getQueryHalfExtents();
    const dtNavMeshQuery* query = crowd->getNavMeshQuery();
    // Detour takes a target as a polygon and a point on it, so each one is first snapped to the
    // mesh. These lookups fall inside the timed frame when an agent is retargeted.
    auto request = [&](int idx, Vec3 target) {
        dtPolyRef ref = 0;
        float nearest[3];
        query->findNearestPoly(&target.x, ext, filter, &ref, nearest);
        // A zero reference means no polygon was within the search box; the request is then skipped
        // and the agent keeps whatever target it had.
        if (ref) crowd->requestMoveTarget(idx, ref, nearest);
    };
    std::vector<int> idx;
    Progress p{std::vector<int>(std::size_t(agents), 0), std::vector<int>(std::size_t(agents), 0)};
    const dtCrowdAgentParams params = bareParams(radius);
    for (int i = 0; i < agents; ++i) {
        idx.push_back(crowd->addAgent(&routes.starts[std::size_t(i)].x, &params));
        request(idx.back(), routes.targets[std::size_t(i)][0]);
    }
    FrameTimer timer;
    for (auto _ : state) {
        timer.start();
        crowd->update(kStep, nullptr);
        for (int i = 0; i < agents; ++i) {
            const std::vector<Vec3>& chain = routes.targets[std::size_t(i)];
            int& k = p.next[std::size_t(i)];
            const float* pos = crowd->getAgent(idx[std::size_t(i)])->npos;
            const bool reached =
                dist2D(Vec3(pos[0], pos[1], pos[2]), chain[std::size_t(k)]) < kRetargetDistance;
            if (reached || ++p.since[std::size_t(i)] > kRetargetFrames) {
                ++(reached ? p.reached : p.timeouts);
                k = (k + 1) % int(chain.size());
                p.since[std::size_t(i)] = 0;
                request(idx[std::size_t(i)], chain[std::size_t(k)]);
            }
        }
        timer.stop();
    }
    timer.report(state, agents);
    state.counters["reached"] = p.reached;
    state.counters["timeouts"] = p.timeouts;
}

// (2): a 200 x 200 m level with 300 boxes.
void buildLarge(benchmark::State& state, float cellSize, int tileSize) {
    const NavGeometry g = makeLevel(200.0f, 300, 7);
    NavBuildSettings s;
    s.cellSize = cellSize;
    // Cells of 0.2 m get a height of 0.1 m and cells of 0.3 m get 0.2 m. cachedLoadLarge uses the
    // same rule.
    s.cellHeight = cellSize <= 0.2f ? 0.1f : 0.2f;
    s.tileSize = tileSize;
    NavBuildResult r;
    for (auto _ : state) {
        r = buildNavMesh(g, s);
        benchmark::DoNotOptimize(r.data);
    }
    // Checked once after the loop, outside the timing; every iteration has the same input, so the
    // last result stands for all.
    if (!r.ok()) {
        state.SkipWithError(r.message.c_str());
        return;
    }
    state.counters["tiles"] = r.stats.tileCount;
    state.counters["polys"] = r.stats.polyCount;
    state.counters["disabled"] = r.stats.disabledPolyCount;
    state.counters["KiB"] = double(r.stats.dataBytes) / 1024.0;
}

// A cached mesh from its file, or (kept = 1) from the copy the cache keeps in memory, as a scene
// loaded again gets it; either way made a live mesh, as a scene load does.
void cachedLoadLarge(benchmark::State& state, float cellSize, std::size_t kept) {
    const NavGeometry g = makeLevel(200.0f, 300, 7);
    NavBuildSettings s;
    s.cellSize = cellSize;
    s.cellHeight = cellSize <= 0.2f ? 0.1f : 0.2f;
    // The process id keeps runs in parallel processes from sharing a directory.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("sortie_nav_bench_" + std::to_string(::getpid()));
    NavMeshCache cache(dir, kept);
    buildOrLoad(g, s, &cache);  // warm
    for (auto _ : state) {
        NavBuildResult r = buildOrLoad(g, s, &cache);
        std::optional<NavMesh> mesh = NavMesh::load(r.data);
        // A miss would put a full build into the load time, so it marks the run as failed.
        if (!r.fromCache || !mesh) state.SkipWithError("cache missed");
        benchmark::DoNotOptimize(mesh);
    }
    state.counters["hits"] = cache.stats().hits;
    // With a kept copy, every hit has to come from memory, or file reads would be mixed into the
    // figure.
    if (kept > 0 && cache.stats().memoryHits != cache.stats().hits)
        state.SkipWithError("memory missed");
    // The path is the same for every run in this process, so removing it makes the next one start
    // without files.
    std::filesystem::remove_all(dir);
}

// (3): building the reference meshes.
void buildObj(benchmark::State& state, const std::string& name) {
    // The file is read once before the loop, so only the build is timed.
    NavGeometry g;
    std::string error;
    if (!loadObjInto(g, meshDir() / (name + ".obj"), &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    const NavBuildSettings s = referenceSettings();
    NavBuildResult r;
    for (auto _ : state) {
        r = buildNavMesh(g, s);
        benchmark::DoNotOptimize(r.data);
    }
    if (!r.ok()) {
        state.SkipWithError(r.message.c_str());
        return;
    }
    state.counters["tris"] = double(g.triangleCount());
    state.counters["polys"] = r.stats.polyCount;
}

void registerAll() {
    using benchmark::RegisterBenchmark;
    for (const bool ours : {false, true}) {
        auto* b = RegisterBenchmark(
            ours ? "crowd_200/arena/ours" : "crowd_200/arena/bare", [ours](benchmark::State& s) {
                (ours ? crowdOurs : crowdBare)(s, "arena", 200, 0.5f, 40.0f);
            });
        // One iteration is one simulated frame, so the count must be fixed: both crowds then cover
        // the same 25 seconds and their reached counts can be compared. Each repetition starts
        // with a new crowd.
        b->Iterations(kFrames)
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(3)
            ->ReportAggregatesOnly(true);
    }
    for (const float cs : {0.3f, 0.2f}) {
        for (const int tile : {0, 128}) {
            char name[64];
            std::snprintf(name, sizeof name, "build_200x200_300boxes/cs%.1f/%s", double(cs),
                          tile ? "tiles128" : "auto");
            // Values are captured by copy because the function runs after registerAll has returned
            // and the loop variables are gone.
            RegisterBenchmark(name, [cs, tile](benchmark::State& s) { buildLarge(s, cs, tile); })
                ->Unit(benchmark::kMillisecond)
                ->Iterations(5);
        }
        // Zero reads the file on each load; one allows a single mesh to stay in memory.
        for (const std::size_t kept : {std::size_t{0}, std::size_t{1}}) {
            char name[64];
            std::snprintf(name, sizeof name, "cached_load_200x200_300boxes/cs%.1f%s", double(cs),
                          kept ? "/memory" : "");
            RegisterBenchmark(name,
                              [cs, kept](benchmark::State& s) { cachedLoadLarge(s, cs, kept); })
                ->Unit(benchmark::kMillisecond)
                ->Iterations(20);
        }
    }
    for (const char* mesh : {"nav_test", "dungeon", "undulating"}) {
        const std::string m = mesh;
        RegisterBenchmark(("build_obj/" + m).c_str(), [m](benchmark::State& s) { buildObj(s, m); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(10);
        for (const int n : {32, 128}) {
            for (const bool ours : {false, true}) {
                RegisterBenchmark(
                    ("crowd_obj/" + m + "/" + std::to_string(n) + (ours ? "/ours" : "/bare"))
                        .c_str(),
                    [m, n, ours](benchmark::State& s) {
                        (ours ? crowdOurs : crowdBare)(s, m, n, 0.6f, 30.0f);
                    })
                    ->Iterations(kFrames)
                    ->Unit(benchmark::kMillisecond)
                    ->Repetitions(3)
                    ->ReportAggregatesOnly(true);
            }
        }
    }
}

}  // namespace
}  // namespace engine

int main(int argc, char** argv) {
    engine::registerAll();
    return sortie_bench::main(argc, argv);
}
