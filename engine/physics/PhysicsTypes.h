#pragma once
// Value types of the physics world: collider handles and descriptions, query results, trigger
// events and the character controller's settings. Units are metres and degrees.

#include <compare>
#include <cstdint>
#include <memory>
#include <variant>
#include <vector>

#include "engine/math/Types.h"
#include "engine/mesh/TriangleMesh.h"

namespace engine {

// A collider of a PhysicsWorld. Handles carry a generation: the handle of a destroyed collider
// stays invalid after its slot is reused. The default handle names no collider.
struct ColliderId {
    uint32_t index = 0;       // slot in the world
    uint32_t generation = 0;  // 0: no collider

    constexpr bool valid() const { return generation != 0; }
    constexpr explicit operator bool() const { return valid(); }
    // One number per live collider, e.g. for hash maps.
    constexpr uint64_t packed() const { return (uint64_t{generation} << 32) | index; }

    friend constexpr bool operator==(ColliderId, ColliderId) = default;
    friend constexpr auto operator<=>(ColliderId, ColliderId) = default;
};

// Shapes, in the collider's local space (before its pose's scale).
struct BoxShape {
    Vec3 center{0.0f};
    Vec3 size{1.0f};  // full edge lengths
};

struct SphereShape {
    Vec3 center{0.0f};
    float radius = 0.5f;  // scaled by the largest scale component
};

struct CapsuleShape {
    Vec3 center{0.0f};
    float radius = 0.5f;  // scaled by the larger scale component across the axis
    float height = 2.0f;  // end to end, caps included; never less than 2 * radius
    int axis = 1;         // 0 x, 1 y, 2 z
};

// Triangles in local space; indices are three per triangle. Meant for static level geometry: it
// can be posed, but two meshes never touch each other (a mesh mover does not enter a mesh
// trigger). Meshes are surfaces: a point inside a closed mesh is not "in" it.
using TriangleMeshData = TriangleMesh;

// Colliders that share one TriangleMeshData share its bounding-volume tree too.
struct TriangleMeshShape {
    std::shared_ptr<const TriangleMeshData> mesh;
};

using ColliderShape = std::variant<BoxShape, SphereShape, CapsuleShape, TriangleMeshShape>;

struct ColliderDesc {
    ColliderShape shape = BoxShape{};
    // Seen by queries only in TriggerMode::Collide; raises enter and exit events.
    bool isTrigger = false;
    bool enabled = true;  // a disabled collider is hit by nothing and triggers nothing
    // Movers are the non-trigger colliders whose overlaps with triggers raise events: characters
    // (always) and colliders that an object moves around (kinematic bodies, projectiles).
    bool mover = false;
    int layer = 0;          // 0..31, see Layers.h
    uint64_t userData = 0;  // handed back in hits and events (e.g. the owning component)

    // Initial pose; setPose() changes it.
    Vec3 position{0.0f};
    Quat rotation = kQuatIdentity;
    Vec3 scale{1.0f};  // the owning object's lossy world scale
};

// Whether a query sees trigger colliders.
enum class TriggerMode { Ignore, Collide };

struct RaycastHit {
    Vec3 point{0.0f};   // world-space contact point
    Vec3 normal{0.0f};  // unit surface normal, facing the query
    // Along the query direction from its origin (for sphere casts: how far the centre went).
    float distance = 0.0f;
    ColliderId collider;
    uint64_t userData = 0;  // the collider's user data
};

// World-space axis-aligned box.
struct ColliderBounds {
    Vec3 min{0.0f};
    Vec3 max{0.0f};
};

// "Trigger `trigger` was entered (or left) by collider `other`".
struct TriggerEvent {
    enum class Kind : uint8_t { Enter, Exit };
    Kind kind = Kind::Enter;
    ColliderId trigger;
    ColliderId other;
    uint64_t triggerUserData = 0;
    uint64_t otherUserData = 0;
};

// What a character's move touched.
enum class CollisionFlags : uint8_t {
    None = 0,
    Sides = 1 << 0,  // blocked sideways (walls, steps too high, slopes too steep)
    Above = 1 << 1,  // an upward move was blocked (ceilings)
    Below = 1 << 2,  // resting on something: the character is grounded
};

constexpr CollisionFlags operator|(CollisionFlags a, CollisionFlags b) {
    return static_cast<CollisionFlags>(static_cast<uint8_t>(a) | static_cast<uint8_t>(b));
}
constexpr CollisionFlags operator&(CollisionFlags a, CollisionFlags b) {
    return static_cast<CollisionFlags>(static_cast<uint8_t>(a) & static_cast<uint8_t>(b));
}
constexpr CollisionFlags& operator|=(CollisionFlags& a, CollisionFlags b) {
    return a = a | b;
}
// True when `flags` holds any flag of `test`.
constexpr bool hasAny(CollisionFlags flags, CollisionFlags test) {
    return (flags & test) != CollisionFlags::None;
}

// An upright capsule that moves by sweep and slide. Its position is the owning object's position;
// the capsule's centre is position + center.
struct CharacterDesc {
    float radius = 0.5f;
    float height = 2.0f;  // end to end; never less than 2 * radius
    Vec3 center{0.0f};
    float stepOffset = 0.3f;      // highest ledge walked onto without jumping, metres (>= 0)
    float slopeLimitDeg = 45.0f;  // steepest slope walked up, degrees in 0..90
    float skinWidth = 0.02f;      // gap kept to surfaces, metres (> 0, well below radius)
    int layer = 0;
    uint64_t userData = 0;
    bool enabled = true;
    Vec3 position{0.0f};
};

}  // namespace engine
