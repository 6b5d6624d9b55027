#include "engine/physics/Collider.h"

#include <algorithm>
#include <bit>
#include <functional>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsSystem.h"

namespace engine {

std::uint32_t Collider::bitsOf(float f) {
    return std::bit_cast<std::uint32_t>(f);
}

Collider::~Collider() {
    releaseHandle();
}

void Collider::Awake() {
    PhysicsSystem* sys = world().service<PhysicsSystem>();
    if (!sys) {
        static bool warned = false;
        if (!warned) {
            warned = true;
            Log::warning(
                "physics: a collider woke in a world without a physics system; it does "
                "nothing (install the world services first)");
        }
        return;
    }
    std::weak_ptr<PhysicsSystem> weak = sys->weak_from_this();
    if (weak.expired()) {
        Log::error("physics: the physics system must be made by PhysicsSystem::install");
        return;
    }
    system_ = std::move(weak);
    sys->add(*this);
}

void Collider::OnDestroy() {
    releaseHandle();
}

void Collider::releaseHandle() {
    if (std::shared_ptr<PhysicsSystem> sys = system_.lock()) {
        if (id_) {
            sys->byHandle_.erase(id_.packed());
            sys->physics_.destroyCollider(id_);
        }
        sys->remove(*this);
    }
    id_ = {};
    system_.reset();
}

PhysicsSystem* Collider::system() const {
    return system_.lock().get();
}

std::uint64_t Collider::userDataValue() const {
    return instanceId();
}

std::optional<ColliderBounds> Collider::bounds() const {
    std::shared_ptr<PhysicsSystem> sys = system_.lock();
    if (!sys || !id_) return std::nullopt;
    return sys->physics_.bounds(id_);
}

ColliderId Collider::createShape(PhysicsSystem& system, ColliderShape shape) {
    const Transform& t = transform();
    ColliderDesc desc;
    desc.shape = std::move(shape);
    desc.isTrigger = isTrigger;
    desc.enabled = isActiveAndEnabled();
    desc.mover = mover;
    desc.layer = gameObject().layer();
    desc.userData = userDataValue();
    desc.position = t.position();
    desc.rotation = t.rotation();
    desc.scale = t.lossyScale();
    return system.physicsWorld().createCollider(desc);
}

void Collider::sync(PhysicsSystem& system) {
    PhysicsWorld& w = system.physicsWorld();
    ShapeKey key = shapeKey();
    if (!created_ || !(key == shapeKey_)) {
        if (id_) {
            system.byHandle_.erase(id_.packed());
            w.destroyCollider(id_);
            id_ = {};
        }
        shapeKey_ = std::move(key);
        created_ = true;  // a bad shape is reported once, not at every sync
        id_ = create(system);
        poseVersion_ = transform().version();
        appliedEnabled_ = isActiveAndEnabled();
        appliedLayer_ = gameObject().layer();
        appliedTrigger_ = isTrigger;
        appliedMover_ = mover;
        if (id_) {
            system.byHandle_[id_.packed()] = this;
            applyIgnores(w);
        }
        return;
    }
    if (!id_) return;
    const bool enabled = isActiveAndEnabled();
    if (enabled != appliedEnabled_) {
        w.setEnabled(id_, enabled);
        appliedEnabled_ = enabled;
    }
    if (const int layer = gameObject().layer(); layer != appliedLayer_) {
        w.setLayer(id_, layer);
        appliedLayer_ = layer;
    }
    if (!isCharacter()) {
        if (isTrigger != appliedTrigger_) {
            w.setTrigger(id_, isTrigger);
            appliedTrigger_ = isTrigger;
        }
        if (mover != appliedMover_) {
            w.setMover(id_, mover);
            appliedMover_ = mover;
        }
    }
    syncPose(w);
    syncExtra(w);
}

void Collider::syncPose(PhysicsWorld& world) {
    const Transform& t = transform();
    if (t.version() == poseVersion_) return;
    poseVersion_ = t.version();
    world.setPose(id_, t.position(), t.rotation(), t.lossyScale());
}

void Collider::applyIgnores(PhysicsWorld& world) {
    std::erase_if(ignoring_, [](const Ref<Collider>& r) { return !r; });
    for (const Ref<Collider>& other : ignoring_)
        if (other->id_) world.ignorePair(id_, other->id_, true);
}

// ---------------------------------------------------------------- shapes

Collider::ShapeKey BoxCollider::shapeKey() const {
    ShapeKey k;
    k.bits = {bitsOf(center.x),
              bitsOf(center.y),
              bitsOf(center.z),
              bitsOf(size.x),
              bitsOf(size.y),
              bitsOf(size.z),
              0,
              0};
    return k;
}

ColliderId BoxCollider::create(PhysicsSystem& system) {
    return createShape(system, BoxShape{center, size});
}

Collider::ShapeKey SphereCollider::shapeKey() const {
    ShapeKey k;
    k.bits = {bitsOf(center.x), bitsOf(center.y), bitsOf(center.z), bitsOf(radius), 0, 0, 0, 0};
    return k;
}

ColliderId SphereCollider::create(PhysicsSystem& system) {
    return createShape(system, SphereShape{center, radius});
}

Collider::ShapeKey CapsuleCollider::shapeKey() const {
    ShapeKey k;
    k.bits = {bitsOf(center.x),
              bitsOf(center.y),
              bitsOf(center.z),
              bitsOf(radius),
              bitsOf(height),
              static_cast<std::uint32_t>(direction),
              0,
              0};
    return k;
}

ColliderId CapsuleCollider::create(PhysicsSystem& system) {
    if (direction < 0 || direction > 2) {
        Log::error("physics: " + gameObject().name() + ": CapsuleCollider.direction " +
                   std::to_string(direction) + " is not 0 (x), 1 (y) or 2 (z)");
        return {};
    }
    return createShape(system, CapsuleShape{center, radius, height, direction});
}

Collider::ShapeKey MeshCollider::shapeKey() const {
    ShapeKey k;
    k.bits[0] = static_cast<std::uint32_t>(vertices.size());
    k.bits[1] = static_cast<std::uint32_t>(indices.size());
    const std::size_t h = std::hash<std::string>{}(mesh);  // no copy of the path per sync
    k.bits[2] = static_cast<std::uint32_t>(h);
    k.bits[3] = static_cast<std::uint32_t>(static_cast<std::uint64_t>(h) >> 32);
    k.rebuilds = rebuildCount();
    return k;
}

ColliderId MeshCollider::create(PhysicsSystem& system) {
    const std::string where = "physics: " + gameObject().name() + ": MeshCollider: ";
    std::shared_ptr<const TriangleMeshData> data;
    if (!mesh.empty()) {
        if (!vertices.empty() || !indices.empty())
            Log::warning(where + "both an asset and inline triangles; the asset '" + mesh +
                         "' is used");
        data = system.meshAsset(mesh);
        if (!data) return {};
    } else {
        if (indices.empty()) {
            Log::error(where +
                       "no triangles: give `mesh` (an OBJ asset) or `vertices` and "
                       "`indices`");
            return {};
        }
        auto inline_ = std::make_shared<TriangleMeshData>();
        inline_->vertices = vertices;
        inline_->indices.reserve(indices.size());
        for (int i : indices) {
            if (i < 0) {
                Log::error(where + "negative index " + std::to_string(i) + " in `indices`");
                return {};
            }
            inline_->indices.push_back(static_cast<std::uint32_t>(i));
        }
        data = std::move(inline_);
    }
    return createShape(system, TriangleMeshShape{std::move(data)});
}

}  // namespace engine
