#pragma once
// The physics world service: owns the world's PhysicsWorld, keeps the collider components in
// step with their objects and turns trigger events into OnTriggerEnter calls.
//
// Physics stage (once per frame, before Starts and Updates): sync every collider (moved
// transforms, layers, enabled flags, changed fields), step the trigger events, then for each
// entry of a mover into a trigger:
//   1. OnTriggerEnter(mover's collider) on every behaviour of the trigger's object,
//   2. OnTriggerEnter(trigger's collider) on every behaviour of the mover's object,
// as component engines do it. Disabled behaviours hear it too (they may enable themselves in
// response); objects destroyed by an earlier call hear nothing. One call per entry: a mover that
// stays inside hears nothing more until it has left (in some later step) and comes back.
// Entries are judged at step time only (see PhysicsWorld::step).
//
// Queries through the Physics facade sync first, so they see poses set earlier in the frame.
// A sync touches only the colliders that moved, were enabled or disabled, or had a field edited
// (see Collider.h); a layer change anywhere makes it a pass over all of them.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/SlotList.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

class World;
class Collider;

class PhysicsSystem : public std::enable_shared_from_this<PhysicsSystem> {
public:
    // `assetsRoot` resolves MeshCollider asset paths.
    PhysicsSystem(World& world, std::filesystem::path assetsRoot = {});
    ~PhysicsSystem();
    PhysicsSystem(const PhysicsSystem&) = delete;
    PhysicsSystem& operator=(const PhysicsSystem&) = delete;

    // Makes the service and its physics-stage hook; returns the existing one if there is one.
    static PhysicsSystem& install(World& world, std::filesystem::path assetsRoot = {});
    static PhysicsSystem* of(const World& world);
    static PhysicsSystem* current();  // of World::current(), or null

    PhysicsWorld& physicsWorld() { return physics_; }
    const std::filesystem::path& assetsRoot() const { return assetsRoot_; }

    // Pushes every collider's changes to the physics world.
    void sync();
    // Colliders waiting for the next sync (moved, enabled, disabled or new).
    std::size_t queuedCount() const { return queued_.size(); }
    // The physics stage (see above).
    void step();

    // The component behind a handle (of a hit or an event); null for anything else.
    Collider* colliderOf(ColliderId id) const;
    std::size_t colliderCount() const { return colliders_.size(); }

    // Triangles of an OBJ asset, read once and shared (null, with one log line, when the file
    // cannot be read).
    std::shared_ptr<const TriangleMeshData> meshAsset(const std::string& path);

private:
    friend class Collider;
    void add(Collider& collider);
    void remove(Collider& collider);

    World& world_;
    std::filesystem::path assetsRoot_;
    PhysicsWorld physics_;
    SlotList<Collider> colliders_;      // awake colliders (order changes on removal)
    std::vector<Collider*> queued_;     // to sync: moved, enabled, disabled or new
    std::uint64_t layerChangesSeen_ = 0;
    std::unordered_map<std::uint64_t, Collider*> byHandle_;  // ColliderId::packed()
    std::unordered_map<std::string, std::shared_ptr<const TriangleMeshData>> meshes_;
    int hookId_ = 0;
};

// Registers Collider, BoxCollider, SphereCollider, CapsuleCollider, MeshCollider and
// CharacterController with their fields. Idempotent.
void registerPhysicsTypes();

}  // namespace engine
