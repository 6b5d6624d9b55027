#pragma once
// Internal to engine_physics: the world's state on Bullet. Only the physics sources include this.

#include <btBulletCollisionCommon.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/physics/PhysicsWorld.h"

namespace engine {
namespace physics_detail {

inline btVector3 toBt(const Vec3& v) {
    return {v.x, v.y, v.z};
}
inline Vec3 toVec(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
inline btQuaternion toBt(const Quat& q) {
    return {q.x, q.y, q.z, q.w};
}

inline bool finiteVec(const Vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Logs "physics: <where>: <what>" as an error.
void logError(std::string_view where, std::string_view what);

// Broadphase filter bits. A proxy's group is its layer bit and its mask one of these, so queries
// filter layers and triggers with Bullet's own group/mask test and need no virtual override.
inline constexpr int kMaskTrigger = 1;
inline constexpr int kMaskSolid = 2;
inline constexpr int kMaskMover = 4;  // only with kMaskSolid

inline int queryGroup(TriggerMode triggers) {
    return triggers == TriggerMode::Collide ? (kMaskTrigger | kMaskSolid) : kMaskSolid;
}
inline int layerGroup(int layer) {
    return static_cast<int>(uint32_t{1} << layer);
}

// A shared triangle mesh with its bounding-volume tree, built once per TriangleMeshData.
struct MeshShape {
    std::shared_ptr<const TriangleMeshData> data;
    std::unique_ptr<btTriangleIndexVertexArray> array;
    std::unique_ptr<btBvhTriangleMeshShape> shape;
};

struct CharacterState {
    float radius = 0.5f;
    float height = 2.0f;
    Vec3 center{0.0f};
    float stepOffset = 0.3f;
    float slopeLimitDeg = 45.0f;
    float cosSlopeLimit = 0.7071f;
    float skinWidth = 0.02f;
    Vec3 position{0.0f};
    bool grounded = false;
    CollisionFlags flags = CollisionFlags::None;
    bool needsRecovery = true;  // push out of overlaps before the next move
};

struct Collider {
    uint32_t generation = 1;
    bool alive = false;

    ColliderShape shapeDesc;
    bool trigger = false;
    bool enabled = true;
    bool mover = false;
    int layer = 0;
    uint64_t userData = 0;

    Vec3 position{0.0f};
    Quat rotation = kQuatIdentity;
    Vec3 scale{1.0f};

    std::unique_ptr<btCollisionObject> object;
    std::shared_ptr<MeshShape> mesh;
    std::unique_ptr<btCollisionShape> ownedShape;  // null when a mesh's shared tree is used as is
    std::unique_ptr<CharacterState> character;

    std::vector<uint32_t> ignored;  // slots of the colliders this one ignores
    bool inWorld = false;
    bool dirty = false;  // pose changed since its bounding box was refreshed
};

}  // namespace physics_detail

struct PhysicsWorld::Impl {
    using Collider = physics_detail::Collider;

    Impl();
    ~Impl();

    // --- Bullet (declaration order is destruction order, reversed)
    std::unique_ptr<btDefaultCollisionConfiguration> configuration;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    std::unique_ptr<btDbvtBroadphase> broadphase;
    std::unique_ptr<btOverlapFilterCallback> pairFilter;
    std::unique_ptr<btCollisionWorld> world;

    // --- Colliders
    std::vector<Collider> slots;
    std::vector<uint32_t> freeSlots;
    std::size_t liveCount = 0;
    std::vector<uint32_t> dirty;  // slots waiting for a bounding-box refresh
    std::unordered_map<const TriangleMeshData*, std::weak_ptr<physics_detail::MeshShape>> meshes;

    // --- Rules
    std::array<uint32_t, 32> layerMatrix{};

    // --- Triggers
    std::vector<uint64_t> overlaps;  // (trigger slot << 32 | other slot), sorted
    std::vector<uint64_t> scratchOverlaps;
    std::vector<TriggerEvent> events;

    // Handles: nullptr (with a logged error naming `where`) for a stale or empty handle.
    Collider* get(ColliderId id, std::string_view where);
    const Collider* find(ColliderId id) const;  // silent
    ColliderId idOf(uint32_t slot) const { return {slot, slots[slot].generation}; }
    static uint32_t slotOf(const btCollisionObject* object) {
        return static_cast<uint32_t>(object->getUserIndex());
    }
    // The first hit of a ray or sweep as our queries report it (unit normal, distance in metres).
    RaycastHit hitOf(const btCollisionObject* object, const btVector3& point, const btVector3& normal,
                     float distance) const {
        const uint32_t slot = slotOf(object);
        RaycastHit hit;
        hit.point = physics_detail::toVec(point);
        hit.normal = physics_detail::toVec(normal.length2() > 0.0f ? normal.normalized() : normal);
        hit.distance = distance;
        hit.collider = idOf(slot);
        hit.userData = slots[slot].userData;
        return hit;
    }

    // Shapes and poses (ColliderShapes.cpp).
    bool buildShape(Collider& c, std::string_view where);
    void applyTransform(Collider& c);
    std::shared_ptr<physics_detail::MeshShape> meshShape(
        const std::shared_ptr<const TriangleMeshData>& data, std::string_view where);

    // World membership and broadphase refresh.
    void addToWorld(Collider& c);
    void removeFromWorld(Collider& c);
    void reinsert(Collider& c);  // after a change of the broadphase filter bits
    void markDirty(uint32_t slot);
    void flush();  // refreshes pending bounding boxes

    bool ignores(const Collider& a, uint32_t otherSlot) const;

    // Characters (CharacterController.cpp).
    CollisionFlags moveCharacter(uint32_t slot, const Vec3& displacement);
};

}  // namespace engine
