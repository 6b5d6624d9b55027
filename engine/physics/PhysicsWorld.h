#pragma once
// The physics world: colliders behind handles, ray and sphere queries, trigger events, the layer
// collision matrix, ignored collider pairs and character controllers. Collision only, no dynamics:
// objects move because their owners pose them (setPose) or a character controller moves them.
//
// A collider component owns one handle, pushes its object's world pose when it changes and maps
// hits and events back through the collider's user data. Poses are applied lazily: bounding boxes
// are refreshed in one batch before the next query, move or step, so posing many colliders per
// frame costs little and every query sees the latest poses.
//
// Queries:
// - take a layer mask (default: every layer but IgnoreRaycast) and a trigger mode (default:
//   triggers are not seen);
// - do not report a convex shape that contains the query's start point (a ray starting inside a
//   box passes out of it unseen); triangle meshes are surfaces and are hit from either side;
// - clamp distances to kMaxQueryDistance;
// - test rays against boxes, spheres and capsules exactly (closed form, RayTests.h), nearest
//   broadphase box first; a ray passing a hair off a shape misses it, and one starting just
//   outside hits it at that small distance (Bullet's own convex cast works to about 1 cm).
//
// Bad arguments (a stale handle, a layer out of range, NaN poses, malformed meshes) log one error
// naming the call and change nothing; queries then report no hit.
//
// Not thread-safe: one thread uses a world at a time (queries refresh the pending poses).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/math/Types.h"
#include "engine/physics/Layers.h"
#include "engine/physics/PhysicsTypes.h"

namespace engine {

class PhysicsWorld {
public:
    static constexpr float kMaxQueryDistance = 10000.0f;  // metres; keeps float fractions precise

    PhysicsWorld();
    ~PhysicsWorld();
    // A moved-from world may only be destroyed or assigned to.
    PhysicsWorld(PhysicsWorld&&) noexcept;
    PhysicsWorld& operator=(PhysicsWorld&&) noexcept;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // --- Colliders

    // Returns an invalid handle (and logs why) when the description is malformed.
    ColliderId createCollider(const ColliderDesc& desc);
    // Also ends the collider's ignored pairs and trigger overlaps (without exit events).
    void destroyCollider(ColliderId id);
    bool isValid(ColliderId id) const;
    std::size_t colliderCount() const;

    // The collider follows its object. Cheap when nothing changed; a changed scale rebuilds the
    // shape. Characters take the position only (a teleport, see setCharacterPosition).
    void setPose(ColliderId id, const Vec3& position, const Quat& rotation,
                 const Vec3& lossyScale = kVecOne);
    void setEnabled(ColliderId id, bool enabled);
    void setLayer(ColliderId id, int layer);
    void setTrigger(ColliderId id, bool isTrigger);  // not for characters
    void setMover(ColliderId id, bool mover);        // characters always are movers
    void setUserData(ColliderId id, uint64_t userData);

    bool isEnabled(ColliderId id) const;
    int layer(ColliderId id) const;  // -1 for an invalid handle
    bool isTrigger(ColliderId id) const;
    bool isMover(ColliderId id) const;
    uint64_t userData(ColliderId id) const;
    std::optional<ColliderBounds> bounds(ColliderId id) const;

    // --- Layer collision matrix (movement and trigger events; queries use their own mask)

    // Symmetric; at first every layer collides with every layer.
    void setLayerCollision(int layerA, int layerB, bool collide);
    bool layersCollide(int layerA, int layerB) const;
    uint32_t collisionMask(int layer) const;  // the layers that collide with `layer`

    // --- Ignored pairs: the two never collide in movement and raise no trigger events between
    // them; queries still see both.

    void ignorePair(ColliderId a, ColliderId b, bool ignore = true);
    bool isPairIgnored(ColliderId a, ColliderId b) const;

    // --- Queries

    // First hit along the ray. `direction` need not be unit length; a zero direction hits nothing.
    std::optional<RaycastHit> raycast(const Vec3& origin, const Vec3& direction,
                                      float maxDistance = kMaxQueryDistance,
                                      uint32_t layerMask = layers::kDefaultRaycast,
                                      TriggerMode triggers = TriggerMode::Ignore) const;

    // Every collider along the ray, one hit per collider (its nearest), sorted by distance
    // ascending; equal distances keep collider slot order.
    std::vector<RaycastHit> raycastAll(const Vec3& origin, const Vec3& direction,
                                       float maxDistance = kMaxQueryDistance,
                                       uint32_t layerMask = layers::kDefaultRaycast,
                                       TriggerMode triggers = TriggerMode::Ignore) const;
    // Same, into `out` (cleared first) so hot loops can keep its capacity.
    void raycastAll(const Vec3& origin, const Vec3& direction, float maxDistance,
                    uint32_t layerMask, TriggerMode triggers, std::vector<RaycastHit>& out) const;

    // First hit on the segment from `from` to `to`.
    std::optional<RaycastHit> linecast(const Vec3& from, const Vec3& to,
                                       uint32_t layerMask = layers::kDefaultRaycast,
                                       TriggerMode triggers = TriggerMode::Ignore) const;

    // First collider touched by a sphere swept from `origin`. A collider that already overlaps the
    // sphere at the origin is reported at distance 0 when the sweep moves into it and not at all
    // when it moves away (overlapSphere finds those). Radius 0 is a ray cast.
    std::optional<RaycastHit> sphereCast(const Vec3& origin, float radius, const Vec3& direction,
                                         float maxDistance = kMaxQueryDistance,
                                         uint32_t layerMask = layers::kDefaultRaycast,
                                         TriggerMode triggers = TriggerMode::Ignore) const;

    // Colliders touching the sphere, in slot order. Meshes count when a triangle touches it.
    std::vector<ColliderId> overlapSphere(const Vec3& center, float radius,
                                          uint32_t layerMask = layers::kDefaultRaycast,
                                          TriggerMode triggers = TriggerMode::Ignore) const;

    // --- Triggers

    // Detects which movers entered or left which triggers since the last step, by exact shape
    // tests on the pairs whose bounding boxes overlap. Events are exits first, then enters, each in
    // (trigger slot, other slot) order; the list stays valid until the next step. An enter is
    // reported once per entry. An exit is reported by the first step in which the pair no longer
    // touches, either of them is disabled, their layers stop colliding or the pair becomes
    // ignored. Both are judged at step time only, so a mover that passes right through a trigger
    // between two steps raises nothing. Destroying either collider ends the overlap silently.
    // Call once per fixed step, after posing and moving.
    const std::vector<TriggerEvent>& step();
    const std::vector<TriggerEvent>& triggerEvents() const;          // of the last step
    bool isOverlapping(ColliderId trigger, ColliderId other) const;  // as of the last step

    // --- Character controllers

    // A capsule collider (a mover, never a trigger) that moves by sweep and slide.
    ColliderId createCharacter(const CharacterDesc& desc);
    bool isCharacter(ColliderId id) const;

    // Moves by `displacement` against the non-trigger colliders of layers that collide with the
    // character's layer, except its ignored pairs: lifts over ledges up to the step offset, slides
    // along walls, refuses to walk up slopes steeper than the slope limit (and slides down them),
    // keeps the skin width to surfaces and, when it was grounded and is not moving up, snaps down
    // onto walkable ground up to the step offset below. A disabled character does not move.
    CollisionFlags move(ColliderId character, const Vec3& displacement);
    bool isGrounded(ColliderId character) const;                // Below was set by the last move
    CollisionFlags collisionFlags(ColliderId character) const;  // of the last move

    Vec3 characterPosition(ColliderId character) const;
    // Teleport: no sweep; the next move first pushes the capsule out of anything it overlaps (as
    // it does after a resize).
    void setCharacterPosition(ColliderId character, const Vec3& position);
    // The current settings (position included); nullopt for a handle that is not a character.
    std::optional<CharacterDesc> characterDesc(ColliderId character) const;
    // Crouching: resizing does not check for room (sphere-cast up first to stand up safely).
    void setCharacterRadius(ColliderId character, float radius);
    void setCharacterHeight(ColliderId character, float height);
    void setCharacterCenter(ColliderId character, const Vec3& center);
    void setCharacterStepOffset(ColliderId character, float stepOffset);
    void setCharacterSlopeLimit(ColliderId character, float slopeLimitDeg);

    // --- Maintenance

    // Rebuilds the broadphase trees; call once after loading a scene for the fastest queries.
    void optimizeBroadphase();

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
