/*
 * Carries a scene's mesh from the loader to walking agents: a worker step bakes it into the load
 * context, an activation step installs it, and a Navigation stage hook then steps the crowd each
 * frame. The agent list outlives the mesh and the crowd, so agents enabled early or kept across
 * scenes are placed again on whatever mesh comes next. An agent's id_ belongs to the current crowd
 * and has to be cleared or renewed whenever that crowd goes. The static facade forwards to the
 * current world's system.
 */
#include "engine/nav/NavigationSystem.h"

#include <algorithm>
#include <mutex>

#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "engine/data/AssetValidator.h"
#include "engine/data/SceneManager.h"
#include "engine/math/Math.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavSceneBake.h"

namespace engine {

NavigationSystem::NavigationSystem(World& world, std::filesystem::path cacheDir) : world_(world) {
    // Two meshes in memory: the scene reloaded (the next mission) copies its mesh from there.
    if (!cacheDir.empty())
        cache_ = std::make_shared<NavMeshCache>(std::move(cacheDir), kMeshesInMemory);
    // The hook captures a bare this, so the destructor has to remove it before anything else goes.
    hookId_ =
        world_.addStageHook(FrameStage::Navigation, [this] { update(world_.time().deltaTime); });
}

NavigationSystem::~NavigationSystem() {
    world_.removeStageHook(hookId_);
    // Agents may outlive the system; clearing both links here keeps them from reaching into a
    // crowd or a system that is gone.
    for (NavMeshAgent* a : agents_) {
        a->id_.reset();
        a->system_.reset();
    }
    agents_.detachAll();
}

NavigationSystem& NavigationSystem::install(World& world, std::filesystem::path cacheDir) {
    // With a service already there, cacheDir is ignored, but attaching is still tried, so a later
    // call picks up a SceneManager that was added after the first.
    NavigationSystem* sys = world.service<NavigationSystem>();
    // Has to be owned by a shared_ptr before attach runs, since attach takes weak_from_this.
    if (!sys)
        sys = &world.setService(std::make_shared<NavigationSystem>(world, std::move(cacheDir)));
    if (SceneManager* scenes = world.service<SceneManager>()) sys->attach(*scenes);
    return *sys;
}

NavigationSystem* NavigationSystem::of(const World& world) {
    return world.service<NavigationSystem>();
}

NavigationSystem* NavigationSystem::current() {
    World* w = World::current();
    return w ? w->service<NavigationSystem>() : nullptr;
}

void NavigationSystem::attach(SceneManager& scenes) {
    // A second call with the same manager would otherwise register both steps twice, and each load
    // would bake twice.
    if (attached_ == &scenes) return;
    attached_ = &scenes;
    // The steps outlive neither the cache (shared) nor this system (weak).
    scenes.addWorkerStep([cache = cache_, root = scenes.assetsRoot()](const SceneDescription& scene,
                                                                      LoadContext& context) {
        // Problems are gathered locally on the worker and handed to the load context once the bake
        // is done.
        AssetProblems problems;
        auto bake =
            std::make_shared<NavSceneBake>(bakeSceneNavMesh(scene, root, cache.get(), problems));
        for (AssetProblem& p : problems) context.addProblem(std::move(p));
        // Stored under its type; the activation step fetches it as NavSceneBake.
        context.set(std::move(bake));
    });
    std::weak_ptr<NavigationSystem> weak = weak_from_this();
    scenes.addActivationStep(
        [weak](World&, const SceneDescription& scene, LoadContext& context) {
            std::shared_ptr<NavigationSystem> self = weak.lock();
            if (!self) return;
            NavSceneBake* bake = context.get<NavSceneBake>();
            self->installBake(bake ? std::make_shared<NavSceneBake>(std::move(*bake)) : nullptr,
                              scene.file);
        },
        ActivationStage::BeforeObjects);
}

// Three outcomes: no bake resets the record and the mesh, a bake without a mesh removes the old
// scene's mesh, and a bake with one replaces it. In the last two the bake is recorded even if the
// mesh fails to load.
void NavigationSystem::installBake(std::shared_ptr<NavSceneBake> bake,
                                   const std::string& sceneFile) {
    if (!bake) {
        lastBake_ = NavSceneBake{};
        clearMesh();
        return;
    }
    if (bake->hasMesh()) {
        const NavBuildStats& s = bake->result.stats;
        if (setMesh(bake->result.data)) {
            Log::info("navigation: " + sceneFile + ": mesh " +
                      (bake->result.fromCache ? "loaded from the cache" : "built") + " in " +
                      std::to_string(static_cast<int>(s.milliseconds)) + " ms, " +
                      std::to_string(mesh_->info().polyCount) + " polygons");
        }
    } else {
        clearMesh();
    }
    // Only status and statistics are kept. With the data gone, lastBake().hasMesh() is false even
    // after a successful install; ask the system's own hasMesh() instead.
    bake->result.data = NavMeshData{};
    lastBake_ = std::move(*bake);
}

bool NavigationSystem::setMesh(const NavMeshData& data) {
    // Clearing comes first, so each early return below leaves no mesh rather than the previous
    // scene's.
    clearMesh();
    if (data.empty()) return true;
    std::string error;
    std::optional<NavMesh> mesh = NavMesh::load(data, &error);
    if (!mesh) {
        Log::error("navigation: the mesh does not load: " + error);
        return false;
    }
    mesh_ = std::make_unique<NavMesh>(std::move(*mesh));
    // Sized for the agents already enabled, so that placing them need not grow the crowd step by
    // step: 100 agents give 32, 64, then 128. Doubling from 32 lands exactly on 4096, where it
    // stops.
    int capacity = kInitialAgents;
    while (capacity < kMaxAgents && capacity < static_cast<int>(agents_.size())) capacity *= 2;
    // Without a crowd the mesh is dropped as well, so false also means that queries find nothing.
    if (!makeCrowd(capacity)) {
        mesh_.reset();
        return false;
    }
    // Kept agents (and any enabled before the mesh) walk on the new one.
    for (NavMeshAgent* a : std::vector<NavMeshAgent*>(agents_.items())) a->place(*this);
    return true;
}

// Needs mesh_ to be set. crowd_ is replaced only on success; on failure it stays as the caller
// left it.
bool NavigationSystem::makeCrowd(int capacity) {
    NavCrowdSettings settings;
    settings.maxAgents = capacity;
    settings.maxAgentRadius = kMaxAgentRadius;
    std::optional<NavCrowd> crowd = NavCrowd::create(*mesh_, settings);
    if (!crowd) return false;
    crowd_ = std::make_unique<NavCrowd>(std::move(*crowd));
    return true;
}

// Rebuilds the crowd at twice the size, since agents and destinations have to be carried over by
// hand: note them, drop the old crowd, make the new one, place and redirect.
bool NavigationSystem::growCrowd() {
    if (!crowd_ || crowd_->capacity() >= kMaxAgents) return false;
    struct Placed {
        NavMeshAgent* agent;
        std::optional<Vec3> destination;
    };
    // Destinations live in the crowd, so they are read before it is reset. Agents without an id
    // had no place and are passed over.
    std::vector<Placed> placed;
    for (NavMeshAgent* a : agents_)
        if (a->id_) placed.push_back({a, crowd_->destination(*a->id_)});
    const int capacity = std::min(kMaxAgents, crowd_->capacity() * 2);
    crowd_.reset();
    if (!makeCrowd(capacity)) {
        // The old crowd is already gone, so these ids would point into nothing.
        for (const Placed& p : placed) p.agent->id_.reset();
        return false;
    }
    for (const Placed& p : placed) {
        p.agent->place(*this);
        // Placing can leave an agent without an id, so the destination is restored only where
        // there is one.
        if (p.agent->id_ && p.destination) crowd_->setDestination(*p.agent->id_, *p.destination);
    }
    return true;
}

// Order matters: ids go before the crowd they index, and the crowd before the mesh it uses. The
// agents stay listed, which lets setMesh place them again.
void NavigationSystem::clearMesh() {
    for (NavMeshAgent* a : agents_) a->id_.reset();
    crowd_.reset();
    mesh_.reset();
}

void NavigationSystem::add(NavMeshAgent& agent) {
    agents_.add(agent);
}

void NavigationSystem::remove(NavMeshAgent& agent) {
    agents_.remove(agent);
}

// Agents are all prepared before the single crowd step and all read back after it. With a zero
// time step (or NaN, which the negated test also catches) beforeStep still runs, but nothing
// moves.
void NavigationSystem::update(float dt) {
    if (!crowd_) return;
    for (NavMeshAgent* a : agents_) a->beforeStep(*this);
    if (!(dt > 0.0f)) return;
    crowd_->update(dt);
    for (NavMeshAgent* a : agents_) a->afterStep(dt);
}

NavPath NavigationSystem::findPath(const Vec3& from, const Vec3& to) const {
    return mesh_ ? mesh_->findPath(from, to) : NavPath{};
}

std::optional<Vec3> NavigationSystem::nearestPoint(const Vec3& position,
                                                   const Vec3& halfExtents) const {
    return mesh_ ? mesh_->nearestPoint(position, halfExtents) : std::nullopt;
}

std::optional<Vec3> NavigationSystem::samplePosition(const Vec3& position,
                                                     float maxDistance) const {
    // Written as a negated comparison so that a NaN distance is refused along with negative ones.
    if (!mesh_ || !(maxDistance >= 0.0f)) return std::nullopt;
    // The search box reaches further at its corners than maxDistance: with 1, a point offset by
    // 0.9 on each axis is inside the box but about 1.56 away, so the distance is checked
    // afterwards.
    std::optional<Vec3> p = mesh_->nearestPoint(position, Vec3(maxDistance));
    if (p && math::distance(*p, position) > maxDistance) return std::nullopt;
    return p;
}

bool NavigationSystem::isOnMesh(const Vec3& position) const {
    return mesh_ && mesh_->isOnMesh(position);
}

NavRaycastHit NavigationSystem::raycast(const Vec3& from, const Vec3& to) const {
    if (!mesh_) {
        NavRaycastHit none;
        // Reads as a ray stopped at its start, so a caller that moves to the hit point stays put.
        none.fraction = 0.0f;
        none.point = from;
        return none;
    }
    return mesh_->raycast(from, to);
}

std::optional<Vec3> NavigationSystem::randomPointAround(
    const Vec3& center, float radius, const std::function<float()>& random01) const {
    return mesh_ ? mesh_->randomPointAround(center, radius, random01) : std::nullopt;
}

// ---------------------------------------------------------------- facade

bool Navigation::hasMesh() {
    // Here and below, no current world or no service gives the same answer as a system without a
    // mesh.
    NavigationSystem* s = NavigationSystem::current();
    return s && s->hasMesh();
}

NavPath Navigation::findPath(const Vec3& from, const Vec3& to) {
    NavigationSystem* s = NavigationSystem::current();
    return s ? s->findPath(from, to) : NavPath{};
}

std::optional<Vec3> Navigation::nearestPoint(const Vec3& position, const Vec3& halfExtents) {
    NavigationSystem* s = NavigationSystem::current();
    return s ? s->nearestPoint(position, halfExtents) : std::nullopt;
}

std::optional<Vec3> Navigation::samplePosition(const Vec3& position, float maxDistance) {
    NavigationSystem* s = NavigationSystem::current();
    return s ? s->samplePosition(position, maxDistance) : std::nullopt;
}

bool Navigation::isOnMesh(const Vec3& position) {
    NavigationSystem* s = NavigationSystem::current();
    return s && s->isOnMesh(position);
}

NavRaycastHit Navigation::raycast(const Vec3& from, const Vec3& to) {
    NavigationSystem* s = NavigationSystem::current();
    if (s) return s->raycast(from, to);
    // Same answer as the system gives without a mesh, built here because there is no system to
    // ask.
    NavRaycastHit none;
    none.fraction = 0.0f;
    none.point = from;
    return none;
}

void registerNavTypes() {
    // call_once makes concurrent callers wait until the registration is complete, and keeps the
    // scene check from being added twice.
    static std::once_flag once;
    std::call_once(once, [] {
        TypeRegistry::instance().add<NavMeshAgent>(
            "NavMeshAgent", [](TypeBuilder<NavMeshAgent>& b) {
                b.field("radius", &NavMeshAgent::radius)
                    .field("height", &NavMeshAgent::height)
                    .field("speed", &NavMeshAgent::speed)
                    .field("angularSpeed", &NavMeshAgent::angularSpeed)
                    .field("acceleration", &NavMeshAgent::acceleration)
                    .field("stoppingDistance", &NavMeshAgent::stoppingDistance)
                    .field("isStopped", &NavMeshAgent::isStopped)
                    .field("updatePosition", &NavMeshAgent::updatePosition)
                    .field("updateRotation", &NavMeshAgent::updateRotation)
                    .op("ResetPath", &NavMeshAgent::resetPath);
            });
        // `sortie validate` checks what a load checks before it builds the mesh: the settings
        // and the walkable geometry (the build itself is left to the load).
        addSceneCheck([](const SceneDescription& scene, AssetProblems& problems) {
            // Errors already in the list stop the check too, so geometry is not collected under
            // settings that were refused.
            const NavSceneOptions options = readNavSceneOptions(scene, problems);
            if (!options.bake || hasErrors(problems)) return;
            // Thrown away afterwards; collecting it serves to fill in the problems.
            NavGeometry geometry;
            collectNavGeometry(scene, scene.assetsRoot, options, geometry, problems);
        });
    });
}

}  // namespace engine
