#pragma once
// Physics queries on the current world, as game code calls them:
//
//   RayHit hit;
//   if (Physics::raycast(eye, forward, hit, 100.0f, layers::kNpcSearch) && hit.gameObject()
//       && hit.gameObject()->compareTag("HitBox")) ...
//
// Every query takes a layer mask (default: every layer but IgnoreRaycast) and a trigger mode
// (default: triggers are not seen), syncs moved colliders first and never reports a disabled
// collider. A query on a world without a PhysicsSystem reports nothing. Distances are clamped
// to PhysicsWorld::kMaxQueryDistance. See PhysicsWorld.h for what counts as a hit (a ray that
// starts inside a box does not see that box).

#include <cstdint>
#include <limits>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/physics/Collider.h"  // RayHit::collider() hands out the type
#include "engine/math/Types.h"
#include "engine/physics/Layers.h"
#include "engine/physics/PhysicsTypes.h"

namespace engine {

class Collider;
class GameObject;
class Transform;

// One hit of a query.
struct RayHit {
    Vec3 point{0.0f};   // world-space contact point
    Vec3 normal{0.0f};  // unit surface normal, facing the query
    float distance = 0.0f;
    Ref<Collider> colliderRef;  // weak: the collider may be destroyed after the query

    // Null once the collider is gone.
    Collider* collider() const { return colliderRef.get(); }
    GameObject* gameObject() const;
    Transform* transform() const;
};

class Physics {
public:
    static constexpr float kInfiniteDistance = std::numeric_limits<float>::infinity();
    static constexpr std::uint32_t kDefaultLayers = layers::kDefaultRaycast;

    // First hit along the ray (direction need not be unit length).
    static bool raycast(const Vec3& origin, const Vec3& direction,
                        float maxDistance = kInfiniteDistance,
                        std::uint32_t layerMask = kDefaultLayers,
                        TriggerMode triggers = TriggerMode::Ignore);
    static bool raycast(const Vec3& origin, const Vec3& direction, RayHit& hit,
                        float maxDistance = kInfiniteDistance,
                        std::uint32_t layerMask = kDefaultLayers,
                        TriggerMode triggers = TriggerMode::Ignore);
    // Every collider along the ray, its nearest hit each, sorted by distance (nearest first).
    static std::vector<RayHit> raycastAll(const Vec3& origin, const Vec3& direction,
                                          float maxDistance = kInfiniteDistance,
                                          std::uint32_t layerMask = kDefaultLayers,
                                          TriggerMode triggers = TriggerMode::Ignore);
    // Same, into `out` (cleared first), so callers that cast every pass keep its capacity.
    static void raycastAll(const Vec3& origin, const Vec3& direction, float maxDistance,
                           std::uint32_t layerMask, std::vector<RayHit>& out,
                           TriggerMode triggers = TriggerMode::Ignore);
    // First hit on the segment from `from` to `to`.
    static bool linecast(const Vec3& from, const Vec3& to, std::uint32_t layerMask = kDefaultLayers,
                         TriggerMode triggers = TriggerMode::Ignore);
    static bool linecast(const Vec3& from, const Vec3& to, RayHit& hit,
                         std::uint32_t layerMask = kDefaultLayers,
                         TriggerMode triggers = TriggerMode::Ignore);
    // First collider touched by a sphere swept from `origin` (see PhysicsWorld::sphereCast).
    static bool sphereCast(const Vec3& origin, float radius, const Vec3& direction, RayHit& hit,
                           float maxDistance = kInfiniteDistance,
                           std::uint32_t layerMask = kDefaultLayers,
                           TriggerMode triggers = TriggerMode::Ignore);
    // Collider components touching the sphere, in the physics world's slot order. The pointers
    // are valid until something is destroyed.
    static std::vector<Collider*> overlapSphere(const Vec3& center, float radius,
                                                std::uint32_t layerMask = kDefaultLayers,
                                                TriggerMode triggers = TriggerMode::Ignore);

    // The two never collide in movement and raise no trigger events between them; queries
    // still see both. Kept while both live, also across disable and shape rebuilds.
    static void ignoreCollision(Collider& a, Collider& b, bool ignore = true);
    static bool isCollisionIgnored(const Collider& a, const Collider& b);

    // The layer collision matrix of the current world (movement and trigger events; queries use
    // their mask). Symmetric; at first every layer collides with every layer.
    static void ignoreLayerCollision(int layerA, int layerB, bool ignore = true);
    static bool isLayerCollisionIgnored(int layerA, int layerB);
};

}  // namespace engine
