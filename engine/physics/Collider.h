#pragma once
// Collider components: the scene side of the physics world. A collider takes its object's layer
// and follows its object's transform; the physics system pushes both (and any changed field) to
// the physics world before every query and in the physics stage of each frame.
//
// Life of a collider:
//   - Awake registers it with the world's PhysicsSystem; its physics handle is made at the next
//     sync, so fields set right after addComponent take effect.
//   - While the behaviour is disabled or its object inactive, the collider is hit by nothing
//     and raises no trigger events; it keeps its handle and its ignored pairs.
//   - OnDestroy removes it from the physics world.
// Changing a shape field rebuilds the shape at the next sync (ignored pairs are kept). Poses,
// layers and flags are cheap to change; shapes are not.
//
// Fields, in registry order: Collider: isTrigger, mover; then the shape's own.
// "mover": non-trigger colliders that raise trigger events when they move into a trigger
// (projectiles, doors, platforms moved by code). Character controllers always do; static level
// geometry does not, so a wall that overlaps a trigger volume raises nothing.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/math/Types.h"
#include "engine/physics/PhysicsTypes.h"

namespace engine {

class PhysicsSystem;
class PhysicsWorld;

class Collider : public Behaviour {
public:
    // ---- fields
    bool isTrigger = false;  // seen by queries only when they ask for triggers
    bool mover = false;      // raises trigger events (see above)

    ~Collider() override;

    // The physics world's handle: invalid before the first sync, without a physics system, or
    // when the fields describe no valid shape (that is logged once per change).
    ColliderId handle() const { return id_; }
    // World-space bounds as of the last sync.
    std::optional<ColliderBounds> bounds() const;
    // Rebuilds the shape at the next sync (mesh data edited in place).
    void rebuild() { ++rebuildCount_; }

    void Awake() override;
    void OnDestroy() override;

protected:
    Collider() = default;

    // What the shape fields hold now; a change rebuilds the shape. Compared bit for bit.
    struct ShapeKey {
        std::array<std::uint32_t, 8> bits{};
        std::uint32_t rebuilds = 0;
        bool operator==(const ShapeKey&) const = default;
    };
    static std::uint32_t bitsOf(float f);
    virtual ShapeKey shapeKey() const = 0;
    // Makes the physics handle from the fields (invalid on bad fields, after logging).
    virtual ColliderId create(PhysicsSystem& system) = 0;
    // Per-sync work of a subclass, after the common flags (characters: teleports, sizes).
    virtual void syncExtra(PhysicsWorld& /*world*/) {}
    // Poses the physics world's collider after the object (characters: a teleport).
    virtual void syncPose(PhysicsWorld& world);
    virtual bool isCharacter() const { return false; }
    // Helper for the shapes: a collider with this object's pose, layer and flags.
    ColliderId createShape(PhysicsSystem& system, ColliderShape shape);
    std::uint32_t rebuildCount() const { return rebuildCount_; }
    std::uint64_t userDataValue() const;
    PhysicsSystem* system() const;

    // What the physics world has been told.
    std::uint64_t poseVersion_ = ~std::uint64_t{0};
    bool appliedEnabled_ = false;

private:
    friend class PhysicsSystem;
    friend class Physics;
    void sync(PhysicsSystem& system);
    void releaseHandle();
    void applyIgnores(PhysicsWorld& world);

    std::weak_ptr<PhysicsSystem> system_;
    ColliderId id_;
    bool created_ = false;  // a creation was attempted for shapeKey_
    ShapeKey shapeKey_;
    int appliedLayer_ = -1;
    bool appliedTrigger_ = false;
    bool appliedMover_ = false;
    std::uint32_t rebuildCount_ = 0;
    int slot_ = -1;                        // index in the system's list
    std::vector<Ref<Collider>> ignoring_;  // Physics::ignoreCollision partners
};

// A box: `size` full edge lengths around `center`, in the object's local space.
class BoxCollider final : public Collider {
public:
    Vec3 center{0.0f};
    Vec3 size{1.0f};

protected:
    ShapeKey shapeKey() const override;
    ColliderId create(PhysicsSystem& system) override;
};

// A sphere; the radius scales with the largest component of the object's scale.
class SphereCollider final : public Collider {
public:
    Vec3 center{0.0f};
    float radius = 0.5f;

protected:
    ShapeKey shapeKey() const override;
    ColliderId create(PhysicsSystem& system) override;
};

// A capsule along local axis `direction` (0 x, 1 y, 2 z); height is end to end, caps included.
class CapsuleCollider final : public Collider {
public:
    Vec3 center{0.0f};
    float radius = 0.5f;
    float height = 2.0f;
    int direction = 1;

protected:
    ShapeKey shapeKey() const override;
    ColliderId create(PhysicsSystem& system) override;
};

// Static triangle geometry (level meshes): either a Wavefront OBJ asset (`mesh`, a path under
// the assets root, e.g. "meshes/level1.obj", shared by every collider that names it) or inline
// `vertices` with three `indices` per triangle. Surfaces, hit from either side. The inline
// arrays are read when the shape is made; call rebuild() after editing them in place.
class MeshCollider final : public Collider {
public:
    std::string mesh;
    std::vector<Vec3> vertices;
    std::vector<int> indices;

protected:
    ShapeKey shapeKey() const override;
    ColliderId create(PhysicsSystem& system) override;
};

}  // namespace engine
