#pragma once
// The navigation world service: the scene's navigation mesh, the crowd its agents walk in, path
// queries for game code, and the navigation stage of the frame.
//
// Scene loads (attach to the SceneManager): a worker step bakes the mesh from the scene's
// description on the loader's worker thread (NavSceneBake.h: walkable colliders and the scene's
// navigation settings), through the mesh cache in the cache directory, so an unchanged scene
// loads its mesh instead of building it (and a scene loaded again copies the mesh the cache keeps
// in memory instead of reading its file). An activation step before the new objects are made
// installs the mesh (or removes the old one when the scene has none), so agents enabled in Awake
// or OnEnable find it.
//
// Queries run on the main thread (Detour's query state is shared).

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/SlotList.h"
#include "engine/nav/NavCrowd.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavMeshCache.h"
#include "engine/nav/NavSceneBake.h"

namespace engine {

class World;
class SceneManager;
class NavMeshAgent;

class NavigationSystem : public std::enable_shared_from_this<NavigationSystem> {
public:
    static constexpr float kMaxAgentRadius = 2.0f;  // [m] larger agents are refused
    // The crowd starts small and doubles when an agent finds it full (Detour walks every slot
    // each step, so an oversized crowd costs even when nearly empty). Agents keep their place
    // and destination across a growth; their momentum starts again.
    static constexpr int kInitialAgents = 32;
    static constexpr int kMaxAgents = 4096;
    static constexpr std::size_t kMeshesInMemory = 2;  // by the mesh cache, see NavMeshCache.h

    // An empty cache directory: meshes are always built.
    NavigationSystem(World& world, std::filesystem::path cacheDir = {});
    ~NavigationSystem();
    NavigationSystem(const NavigationSystem&) = delete;
    NavigationSystem& operator=(const NavigationSystem&) = delete;

    // Makes the service and its navigation-stage hook, and attaches to the world's
    // SceneManager when it has one; returns the existing service if there is one.
    static NavigationSystem& install(World& world, std::filesystem::path cacheDir = {});
    static NavigationSystem* of(const World& world);
    static NavigationSystem* current();  // of World::current(), or null

    // Adds the worker and activation steps to the scene manager (once).
    void attach(SceneManager& scenes);

    // ---- the mesh
    bool hasMesh() const { return mesh_ != nullptr; }
    const NavMesh* mesh() const { return mesh_.get(); }
    // Replaces the mesh (placing every enabled agent again). False, with a log line and no mesh
    // afterwards, when the data does not load; empty data means no mesh.
    bool setMesh(const NavMeshData& data);
    void clearMesh();
    // What the last scene load found (result.data is dropped once the mesh is installed).
    const NavSceneBake& lastBake() const { return lastBake_; }
    NavMeshCache* cache() const { return cache_.get(); }
    NavCrowd* crowd() const { return crowd_.get(); }

    // ---- queries; without a mesh: no path, no point, not on the mesh
    NavPath findPath(const Vec3& from, const Vec3& to) const;
    std::optional<Vec3> nearestPoint(const Vec3& position,
                                     const Vec3& halfExtents = NavMesh::kSearchHalfExtents) const;
    // The closest mesh point no farther than maxDistance from `position`.
    std::optional<Vec3> samplePosition(const Vec3& position, float maxDistance) const;
    bool isOnMesh(const Vec3& position) const;
    NavRaycastHit raycast(const Vec3& from, const Vec3& to) const;
    std::optional<Vec3> randomPointAround(const Vec3& center, float radius,
                                          const std::function<float()>& random01) const;

    // ---- the navigation stage: agents' fields to the crowd, crowd step, objects moved
    void update(float dt);

    std::size_t agentCount() const { return agents_.size(); }

private:
    friend class NavMeshAgent;
    void add(NavMeshAgent& agent);
    void remove(NavMeshAgent& agent);
    void installBake(std::shared_ptr<NavSceneBake> bake, const std::string& sceneFile);
    bool makeCrowd(int capacity);
    // Doubles the crowd, placing the agents that were in it again; false at kMaxAgents.
    bool growCrowd();

    World& world_;
    std::shared_ptr<NavMeshCache> cache_;  // shared with load jobs still running
    std::unique_ptr<NavMesh> mesh_;        // before crowd_: the crowd uses it
    std::unique_ptr<NavCrowd> crowd_;
    // Enabled agents, in the order they were enabled (the crowd's placement order does not
    // depend on it, but logs do).
    SlotList<NavMeshAgent, SlotOrder::Kept> agents_;
    NavSceneBake lastBake_;
    SceneManager* attached_ = nullptr;
    int hookId_ = 0;
};

// Navigation queries on the current world's mesh, for game code.
class Navigation {
public:
    static bool hasMesh();
    static NavPath findPath(const Vec3& from, const Vec3& to);
    static std::optional<Vec3> nearestPoint(const Vec3& position,
                                            const Vec3& halfExtents = NavMesh::kSearchHalfExtents);
    static std::optional<Vec3> samplePosition(const Vec3& position, float maxDistance);
    static bool isOnMesh(const Vec3& position);
    static NavRaycastHit raycast(const Vec3& from, const Vec3& to);
};

// Registers NavMeshAgent with its fields and operations. Idempotent.
void registerNavTypes();

}  // namespace engine
