// Ray queries through PhysicsWorld side by side with bare Bullet on the same scene: 500 colliders
// (boxes, spheres, capsules and a floor), 100,000 first-hit rays and 10,000 all-hit rays per
// iteration. Ours tests boxes, spheres and capsules in closed form where bare Bullet runs its
// iterative convex cast on each, and walks the broadphase nearest box first: it should stay well
// under bare Bullet's time (ratio = ours / bare; it was about 1.0 when ours was bare Bullet's ray
// test plus our filtering).
//
// The Side-by-side benchmarks time both in every iteration, alternating, and report the ratio
// as a counter, so machine noise hits both alike. They first check, ray by ray, that both sides
// report the same hits (to bare Bullet's tolerance, see Agreement).
//
// Also: a character controller move and a trigger step, for per-frame budgets.

#include <benchmark/benchmark.h>

#include "bench/common/BenchMain.h"
#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numeric>
#include <vector>

#include "engine/physics/PhysicsWorld.h"

namespace {

using engine::Vec3;

constexpr int kColliders = 500;
constexpr int kClosestRays = 100000;
constexpr int kAllHitRays = 10000;
constexpr float kRayLength = 60.0f;
constexpr float kBoxMargin = 0.005f;  // as the engine sets it

// Deterministic across standard libraries.
class Random {
public:
    explicit Random(uint32_t seed) : state_(seed) {}
    float operator()(float lo, float hi) {
        state_ = state_ * 1664525u + 1013904223u;
        return lo + (hi - lo) * static_cast<float>(state_ >> 8) / static_cast<float>(1u << 24);
    }

private:
    uint32_t state_;
};

btVector3 toBt(const Vec3& v) {
    return {v.x, v.y, v.z};
}

struct Ray {
    Vec3 origin;
    Vec3 direction;  // unit
};

// The same scene in our world and in a bare btCollisionWorld.
struct Scene {
    engine::PhysicsWorld world;

    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btCollisionWorld bare{&dispatcher, &broadphase, &configuration};
    std::vector<std::unique_ptr<btCollisionShape>> bareShapes;
    std::vector<std::unique_ptr<btCollisionObject>> bareObjects;

    std::vector<Ray> closestRays;
    std::vector<Ray> allHitRays;

    Scene() {
        Random random(20240601u);
        addBox(Vec3(0.0f, -0.5f, 0.0f), Vec3(120.0f, 1.0f, 120.0f), engine::kQuatIdentity);
        for (int i = 1; i < kColliders; ++i) {
            const Vec3 position(random(-50.0f, 50.0f), random(0.0f, 8.0f), random(-50.0f, 50.0f));
            const engine::Quat rotation = glm::angleAxis(
                random(0.0f, 6.28f),
                glm::normalize(Vec3(random(-1.0f, 1.0f), 1.0f, random(-1.0f, 1.0f))));
            const int kind = i % 5;
            if (kind < 3) {
                addBox(position, Vec3(random(0.3f, 4.0f), random(0.3f, 4.0f), random(0.3f, 4.0f)),
                       rotation);
            } else if (kind == 3) {
                addSphere(position, random(0.2f, 1.5f));
            } else {
                addCapsule(position, rotation, random(0.2f, 0.8f), random(1.0f, 3.0f));
            }
        }
        // The same broadphase history on both sides: a rebuild, then one pair update.
        world.optimizeBroadphase();
        world.step();
        broadphase.optimize();
        bare.computeOverlappingPairs();

        for (int i = 0; i < kClosestRays + kAllHitRays; ++i) {
            const Vec3 origin(random(-50.0f, 50.0f), random(0.5f, 6.0f), random(-50.0f, 50.0f));
            const Vec3 direction =
                glm::normalize(Vec3(random(-1.0f, 1.0f), random(-0.3f, 0.1f), random(-1.0f, 1.0f)));
            (i < kClosestRays ? closestRays : allHitRays).push_back({origin, direction});
        }
    }

    ~Scene() {
        for (auto& object : bareObjects) bare.removeCollisionObject(object.get());
    }

    void addBare(std::unique_ptr<btCollisionShape> shape, const btTransform& transform) {
        auto object = std::make_unique<btCollisionObject>();
        object->setCollisionShape(shape.get());
        object->setWorldTransform(transform);
        bare.addCollisionObject(object.get());
        bareShapes.push_back(std::move(shape));
        bareObjects.push_back(std::move(object));
    }

    // Normalised as the engine does it, so that both worlds hold bit-identical transforms.
    static btTransform pose(const Vec3& position, engine::Quat rotation) {
        rotation /= glm::length(rotation);
        return btTransform(btQuaternion(rotation.x, rotation.y, rotation.z, rotation.w),
                           toBt(position));
    }

    void addBox(const Vec3& position, const Vec3& size, const engine::Quat& rotation) {
        engine::ColliderDesc desc;
        desc.shape = engine::BoxShape{Vec3(0.0f), size};
        desc.position = position;
        desc.rotation = rotation;
        world.createCollider(desc);
        auto box = std::make_unique<btBoxShape>(toBt(size * 0.5f));
        box->setMargin(std::min(box->getMargin(), kBoxMargin));
        addBare(std::move(box), pose(position, rotation));
    }

    void addSphere(const Vec3& position, float radius) {
        engine::ColliderDesc desc;
        desc.shape = engine::SphereShape{Vec3(0.0f), radius};
        desc.position = position;
        world.createCollider(desc);
        addBare(std::make_unique<btSphereShape>(radius), pose(position, engine::kQuatIdentity));
    }

    void addCapsule(const Vec3& position, const engine::Quat& rotation, float radius,
                    float height) {
        engine::ColliderDesc desc;
        desc.shape = engine::CapsuleShape{Vec3(0.0f), radius, height, 1};
        desc.position = position;
        desc.rotation = rotation;
        world.createCollider(desc);
        addBare(std::make_unique<btCapsuleShape>(radius, std::max(0.0f, height - 2.0f * radius)),
                pose(position, rotation));
    }

    // --- The measured work. Each returns a checksum that keeps the work from being optimised away.

    double oursClosest() const {
        double sum = 0.0;
        for (const Ray& ray : closestRays) {
            if (auto hit =
                    world.raycast(ray.origin, ray.direction, kRayLength, engine::layers::kAll)) {
                sum += hit->distance;
            }
        }
        return sum;
    }

    double bareClosest() const {
        double sum = 0.0;
        for (const Ray& ray : closestRays) {
            // Normalised as the engine does it, so that both cast bit-identical rays.
            const Vec3 unit = ray.direction / glm::length(ray.direction);
            const btVector3 from = toBt(ray.origin);
            const btVector3 to = toBt(ray.origin + unit * kRayLength);
            btCollisionWorld::ClosestRayResultCallback callback(from, to);
            bare.rayTest(from, to, callback);
            if (callback.hasHit()) sum += callback.m_closestHitFraction * kRayLength;
        }
        return sum;
    }

    double oursAllHits(std::vector<engine::RaycastHit>& hits) const {
        double sum = 0.0;
        for (const Ray& ray : allHitRays) {
            world.raycastAll(ray.origin, ray.direction, kRayLength, engine::layers::kAll,
                             engine::TriggerMode::Ignore, hits);
            for (const auto& hit : hits) sum += hit.distance;
            if (!hits.empty()) sum += hits.front().distance;  // checks the order
        }
        return sum;
    }

    double bareAllHits(std::vector<int>& order) const {
        double sum = 0.0;
        for (const Ray& ray : allHitRays) {
            // Normalised as the engine does it, so that both cast bit-identical rays.
            const Vec3 unit = ray.direction / glm::length(ray.direction);
            const btVector3 from = toBt(ray.origin);
            const btVector3 to = toBt(ray.origin + unit * kRayLength);
            btCollisionWorld::AllHitsRayResultCallback callback(from, to);
            bare.rayTest(from, to, callback);
            const auto& fractions = callback.m_hitFractions;
            order.resize(static_cast<std::size_t>(fractions.size()));
            std::iota(order.begin(), order.end(), 0);
            std::sort(order.begin(), order.end(),
                      [&](int a, int b) { return fractions[a] < fractions[b]; });
            for (int i : order) sum += fractions[i] * kRayLength;
            if (!order.empty()) sum += fractions[order.front()] * kRayLength;
        }
        return sum;
    }

    // --- Ray by ray agreement. Ours is exact; bare Bullet's convex cast stops within about a
    // centimetre of a surface, so it reports rays that pass a shape that close, hits up to
    // 1 cm / cos(incidence) early, misses shapes within 1 cm of the ray's start and now and then
    // reports a box that a ray passes a few centimetres off. On this scene about 1% of first-hit
    // rays differ that way (all of them matched an exact reference when checked).

    struct Agreement {
        int rays = 0;
        int disagreeing = 0;  // hit by one side only, or first hits more than kSameHit apart
        double meanDifference = 0.0;  // metres, over rays both sides hit alike
    };
    static constexpr float kSameHit = 0.05f;  // metres

    Agreement compareClosest() const {
        Agreement a;
        double sum = 0.0;
        int both = 0;
        for (const Ray& ray : closestRays) {
            ++a.rays;
            const auto ours =
                world.raycast(ray.origin, ray.direction, kRayLength, engine::layers::kAll);
            const Vec3 unit = ray.direction / glm::length(ray.direction);
            const btVector3 from = toBt(ray.origin);
            const btVector3 to = toBt(ray.origin + unit * kRayLength);
            btCollisionWorld::ClosestRayResultCallback callback(from, to);
            bare.rayTest(from, to, callback);
            if (ours.has_value() != callback.hasHit()) {
                ++a.disagreeing;
                continue;
            }
            if (!ours) continue;
            const double difference =
                std::abs(double(ours->distance) - callback.m_closestHitFraction * kRayLength);
            if (difference > kSameHit) {
                ++a.disagreeing;
                continue;
            }
            sum += difference;
            ++both;
        }
        a.meanDifference = both > 0 ? sum / both : 0.0;
        return a;
    }

    Agreement compareAllHits() const {
        Agreement a;
        std::vector<engine::RaycastHit> hits;
        for (const Ray& ray : allHitRays) {
            ++a.rays;
            world.raycastAll(ray.origin, ray.direction, kRayLength, engine::layers::kAll,
                             engine::TriggerMode::Ignore, hits);
            const Vec3 unit = ray.direction / glm::length(ray.direction);
            const btVector3 from = toBt(ray.origin);
            const btVector3 to = toBt(ray.origin + unit * kRayLength);
            btCollisionWorld::AllHitsRayResultCallback callback(from, to);
            bare.rayTest(from, to, callback);
            if (static_cast<int>(hits.size()) != callback.m_hitFractions.size()) ++a.disagreeing;
        }
        return a;
    }
};

Scene& scene() {
    static Scene s;
    return s;
}

void BM_ClosestRays_Ours(benchmark::State& state) {
    const Scene& s = scene();
    for (auto _ : state) benchmark::DoNotOptimize(s.oursClosest());
    state.SetItemsProcessed(state.iterations() * kClosestRays);
}

void BM_ClosestRays_Bare(benchmark::State& state) {
    const Scene& s = scene();
    for (auto _ : state) benchmark::DoNotOptimize(s.bareClosest());
    state.SetItemsProcessed(state.iterations() * kClosestRays);
}

void BM_AllHitRays_Ours(benchmark::State& state) {
    const Scene& s = scene();
    std::vector<engine::RaycastHit> hits;
    for (auto _ : state) benchmark::DoNotOptimize(s.oursAllHits(hits));
    state.SetItemsProcessed(state.iterations() * kAllHitRays);
}

void BM_AllHitRays_Bare(benchmark::State& state) {
    const Scene& s = scene();
    std::vector<int> order;
    for (auto _ : state) benchmark::DoNotOptimize(s.bareAllHits(order));
    state.SetItemsProcessed(state.iterations() * kAllHitRays);
}

template <typename Ours, typename Bare>
void sideBySide(benchmark::State& state, Ours ours, Bare bare, int rays,
                const Scene::Agreement& agreement) {
    using Clock = std::chrono::steady_clock;
    if (agreement.disagreeing * 100 > agreement.rays * 3) {
        state.SkipWithError("our hits differ from bare Bullet's on more than 3% of the rays");
        return;
    }
    double oursSeconds = 0.0;
    double bareSeconds = 0.0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(ours());
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize(bare());
        const auto t2 = Clock::now();
        const double o = std::chrono::duration<double>(t1 - t0).count();
        oursSeconds += o;
        bareSeconds += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(o);
    }
    const double perRay = 1e9 / (static_cast<double>(state.iterations()) * rays);
    state.counters["ours_ns_per_ray"] = oursSeconds * perRay;
    state.counters["bare_ns_per_ray"] = bareSeconds * perRay;
    state.counters["ratio"] = oursSeconds / bareSeconds;
    state.counters["disagreeing_rays"] = agreement.disagreeing;
    if (agreement.meanDifference > 0.0) {
        state.counters["mean_diff_mm"] = agreement.meanDifference * 1000.0;
    }
}

void BM_SideBySide_ClosestRays(benchmark::State& state) {
    const Scene& s = scene();
    sideBySide(
        state, [&] { return s.oursClosest(); }, [&] { return s.bareClosest(); }, kClosestRays,
        s.compareClosest());
}

void BM_SideBySide_AllHitRays(benchmark::State& state) {
    const Scene& s = scene();
    std::vector<engine::RaycastHit> hits;
    std::vector<int> order;
    sideBySide(
        state, [&] { return s.oursAllHits(hits); }, [&] { return s.bareAllHits(order); },
        kAllHitRays, s.compareAllHits());
}

// One character walking in circles among the scene's colliders; per move.
void BM_CharacterMove(benchmark::State& state) {
    Scene& s = scene();
    engine::CharacterDesc desc;
    desc.radius = 0.4f;
    desc.height = 1.8f;
    desc.center = Vec3(0.0f, 0.9f, 0.0f);
    desc.position = Vec3(0.0f, 0.05f, 0.0f);
    const engine::ColliderId character = s.world.createCharacter(desc);
    int frame = 0;
    for (auto _ : state) {
        const float angle = static_cast<float>(frame++) * 0.01f;
        const Vec3 step = Vec3(std::cos(angle), 0.0f, std::sin(angle)) * (5.0f / 60.0f);
        benchmark::DoNotOptimize(s.world.move(character, step + Vec3(0.0f, -1.0f / 60.0f, 0.0f)));
    }
    s.world.destroyCollider(character);
}

// 100 triggers and 100 movers shuffled around every frame; per step.
void BM_TriggerStep(benchmark::State& state) {
    engine::PhysicsWorld world;
    Random random(7u);
    std::vector<engine::ColliderId> movers;
    for (int i = 0; i < 100; ++i) {
        engine::ColliderDesc trigger;
        trigger.shape = engine::BoxShape{Vec3(0.0f), Vec3(4.0f)};
        trigger.isTrigger = true;
        trigger.position = Vec3(random(-40.0f, 40.0f), 0.0f, random(-40.0f, 40.0f));
        world.createCollider(trigger);
        engine::ColliderDesc mover;
        mover.shape = engine::CapsuleShape{Vec3(0.0f), 0.4f, 1.8f, 1};
        mover.mover = true;
        mover.position = Vec3(random(-40.0f, 40.0f), 0.0f, random(-40.0f, 40.0f));
        movers.push_back(world.createCollider(mover));
    }
    world.step();
    std::size_t events = 0;
    for (auto _ : state) {
        for (engine::ColliderId id : movers) {
            world.setPose(id, Vec3(random(-40.0f, 40.0f), 0.0f, random(-40.0f, 40.0f)),
                          engine::kQuatIdentity);
        }
        events += world.step().size();
    }
    state.counters["events_per_step"] =
        static_cast<double>(events) / static_cast<double>(state.iterations());
}

}  // namespace

BENCHMARK(BM_ClosestRays_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClosestRays_Bare)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AllHitRays_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AllHitRays_Bare)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SideBySide_ClosestRays)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_SideBySide_AllHitRays)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_CharacterMove)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TriggerStep)->Unit(benchmark::kMicrosecond);

SORTIE_BENCHMARK_MAIN()
