#pragma once
// Collider components: the scene side of the physics world. A collider takes its object's layer
// and follows its object's transform; the physics system pushes both (and any changed field) to
// the physics world before every query and in the physics stage of each frame.
//
// Every change reaches the system as it happens, so a sync (before each query, and each frame)
// touches only the colliders that changed: moves through the transform (a listener queues the
// collider), enabling and disabling through OnEnable/OnDisable, field setters directly, layer
// changes through the world's layer counter (a rare pass over all colliders). That is why the
// fields have setters: a query after a few moves costs a few colliders, not the scene.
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
// Fields, in registry order: Collider: isTrigger, mover; then the shape's own. Scenes and
// instantiate set them through the registry before the collider wakes.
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
#include "engine/core/SlotList.h"
#include "engine/core/Transform.h"
#include "engine/math/Types.h"
#include "engine/physics/PhysicsTypes.h"

namespace engine {

class PhysicsSystem;
class PhysicsWorld;
void registerPhysicsTypes();

class Collider : public Behaviour, private TransformListener {
public:
    ~Collider() override;

    // Seen by queries only when they ask for triggers.
    bool isTrigger() const { return isTrigger_; }
    void setTrigger(bool on) { setField(isTrigger_, on); }
    // Raises trigger events (see above).
    bool mover() const { return mover_; }
    void setMover(bool on) { setField(mover_, on); }

    // The physics world's handle: invalid before the first sync, without a physics system, or
    // when the fields describe no valid shape (that is logged once per change).
    ColliderId handle() const { return id_; }
    // World-space bounds as of the last sync.
    std::optional<ColliderBounds> bounds() const;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

protected:
    Collider() = default;

    template <class T>
    void setField(T& field, T value) {
        field = std::move(value);
        markChanged();
    }

    // What the shape fields hold now; a change rebuilds the shape. Compared bit for bit.
    struct ShapeKey {
        std::array<std::uint32_t, 8> bits{};
        std::uint32_t generation = 0;  // for shapes whose data the bits cannot hold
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
    std::uint64_t userDataValue() const;
    PhysicsSystem* system() const;

    // What the physics world has been told.
    std::uint64_t poseVersion_ = ~std::uint64_t{0};
    bool appliedEnabled_ = false;

private:
    friend class PhysicsSystem;
    friend class Physics;
    friend void registerPhysicsTypes();
    void sync(PhysicsSystem& system);
    void releaseHandle();
    void applyIgnores(PhysicsWorld& world);
    // Queues this collider for the next sync.
    void markChanged();
    void transformChanged() override { markChanged(); }
    void transformDestroyed() override { watched_ = nullptr; }

    PhysicsSystem* system_ = nullptr;  // cleared by the system when it goes first
    Transform* watched_ = nullptr;     // the transform this collider listens to
    bool queued_ = false;              // in the system's list of colliders to sync
    bool isTrigger_ = false;
    bool mover_ = false;
    ColliderId id_;
    bool created_ = false;  // a creation was attempted for shapeKey_
    ShapeKey shapeKey_;
    int appliedLayer_ = -1;
    bool appliedTrigger_ = false;
    bool appliedMover_ = false;
    template <class, SlotOrder>
    friend class SlotList;
    int slot_ = -1;                        // index in the system's list (SlotList)
    std::vector<Ref<Collider>> ignoring_;  // Physics::ignoreCollision partners
};

// A box: `size` full edge lengths around `center`, in the object's local space.
class BoxCollider final : public Collider {
public:
    const Vec3& center() const { return center_; }
    void setCenter(const Vec3& c) { setField(center_, c); }
    const Vec3& size() const { return size_; }
    void setSize(const Vec3& s) { setField(size_, s); }

protected:
    ShapeKey shapeKey() const override;
    ColliderId create(PhysicsSystem& system) override;

private:
    friend void registerPhysicsTypes();
    Vec3 center_{0.0f};
    Vec3 size_{1.0f};
};

// A sphere; the radius scales with the largest component of the object's scale.
class SphereCollider final : public Collider {
public:
    const Vec3& center() const { return center_; }
    void setCenter(const Vec3& c) { setField(center_, c); }
    float radius() const { return radius_; }
    void setRadius(float r) { setField(radius_, r); }

protected:
    ShapeKey shapeKey() const override;
    ColliderId create(PhysicsSystem& system) override;

private:
    friend void registerPhysicsTypes();
    Vec3 center_{0.0f};
    float radius_ = 0.5f;
};

// A capsule along local axis `direction` (0 x, 1 y, 2 z); height is end to end, caps included.
class CapsuleCollider final : public Collider {
public:
    const Vec3& center() const { return center_; }
    void setCenter(const Vec3& c) { setField(center_, c); }
    float radius() const { return radius_; }
    void setRadius(float r) { setField(radius_, r); }
    float height() const { return height_; }
    void setHeight(float h) { setField(height_, h); }
    int direction() const { return direction_; }
    void setDirection(int axis) { setField(direction_, axis); }

protected:
    ShapeKey shapeKey() const override;
    ColliderId create(PhysicsSystem& system) override;

private:
    friend void registerPhysicsTypes();
    Vec3 center_{0.0f};
    float radius_ = 0.5f;
    float height_ = 2.0f;
    int direction_ = 1;
};

// Static triangle geometry (level meshes): either a Wavefront OBJ asset (`mesh`, a path under
// the assets root, e.g. "meshes/level1.obj", shared by every collider that names it) or inline
// `vertices` with three `indices` per triangle. Surfaces, hit from either side.
class MeshCollider final : public Collider {
public:
    const std::string& mesh() const { return mesh_; }
    void setMesh(std::string path) { setField(mesh_, std::move(path)); }
    const std::vector<Vec3>& vertices() const { return vertices_; }
    const std::vector<int>& indices() const { return indices_; }
    // Always rebuilds the shape: new triangles may keep the old counts.
    void setTriangles(std::vector<Vec3> vertices, std::vector<int> indices) {
        vertices_ = std::move(vertices);
        ++trianglesSet_;
        setField(indices_, std::move(indices));
    }

protected:
    ShapeKey shapeKey() const override;
    ColliderId create(PhysicsSystem& system) override;

private:
    friend void registerPhysicsTypes();
    std::string mesh_;
    std::vector<Vec3> vertices_;
    std::vector<int> indices_;
    std::uint32_t trianglesSet_ = 0;
};

}  // namespace engine
