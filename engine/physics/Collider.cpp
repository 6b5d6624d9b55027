/*
 * Ties a collider component to its counterpart in the physics world. Awake() registers the
 * component with the physics system, and enabling or disabling it only puts it in that system's
 * queue. sync() then does the work: it compares the current shape key with the last one and either
 * rebuilds the world's collider or sends over just the state that differs. The derived types take
 * part through shapeKey(), which says when a rebuild is due, and create(), which makes the new
 * collider. releaseHandle() undoes all of this.
 */
#include "engine/physics/Collider.h"

#include <algorithm>
#include <bit>
#include <functional>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/ServiceLink.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsSystem.h"

namespace engine {

// Keys compare bit patterns, not float values. A NaN field therefore equals itself and does not
// force a rebuild at every sync, while a change from 0.0 to -0.0 does count as a change.
std::uint32_t Collider::bitsOf(float f) {
    return std::bit_cast<std::uint32_t>(f);
}

// Repeating the release after OnDestroy() is harmless, because the first call leaves watched_, id_
// and system_ empty.
Collider::~Collider() {
    releaseHandle();
}

void Collider::Awake() {
    // The system clears system_ when it goes first, so a plain pointer is kept (the sync path
    // reads it often).
    std::shared_ptr<PhysicsSystem> sys = findService<PhysicsSystem>(
        *this,
        "physics: a collider woke in a world without a physics system; it does nothing (install "
        "the world services first)",
        "physics: the physics system must be made by PhysicsSystem::install");
    // With system_ left null, markChanged() and bounds() do nothing for this collider.
    if (!sys) return;
    system_ = sys.get();
    sys->add(*this);
    watched_ = &transform();
    watched_->addListener(*this);
}

void Collider::OnEnable() {
    markChanged();
}
// Disabling keeps the handle and the world's collider; the next sync turns it off through
// setEnabled().
void Collider::OnDisable() {
    markChanged();
}

void Collider::OnDestroy() {
    releaseHandle();
}

void Collider::markChanged() {
    // queued_ keeps the collider from entering the queue twice, however many changes come before
    // it is cleared.
    if (!system_ || queued_) return;
    queued_ = true;
    system_->queued_.push_back(this);
}

void Collider::releaseHandle() {
    // The listener is removed even if the system went first and cleared system_; otherwise the
    // transform would keep a reference to a dead collider.
    if (watched_) {
        watched_->removeListener(*this);
        watched_ = nullptr;
    }
    if (PhysicsSystem* sys = system_) {
        if (id_) {
            // The map is keyed by the packed handle, so the entry goes while id_ still holds it.
            sys->byHandle_.erase(id_.packed());
            sys->physics_.destroyCollider(id_);
        }
        sys->remove(*this);
    }
    id_ = {};
    system_ = nullptr;
}

PhysicsSystem* Collider::system() const {
    return system_;
}

std::uint64_t Collider::userDataValue() const {
    return instanceId();
}

std::optional<ColliderBounds> Collider::bounds() const {
    // No sync happens here, so changes since the last one do not show. The result is empty before
    // the first sync and after a shape that could not be created.
    if (!system_ || !id_) return std::nullopt;
    return system_->physics_.bounds(id_);
}

ColliderId Collider::createShape(PhysicsSystem& system, ColliderShape shape) {
    const Transform& t = transform();
    ColliderDesc desc;
    desc.shape = std::move(shape);
    desc.isTrigger = isTrigger_;
    desc.enabled = isActiveAndEnabled();
    desc.mover = mover_;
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
    // Tests created_, not id_, so a failed create() is not retried until the key changes. A
    // capsule with direction 3 logs its error once and stays without a handle; setting direction
    // to 1 changes the key and creates it.
    if (!created_ || !(key == shapeKey_)) {
        if (id_) {
            system.byHandle_.erase(id_.packed());
            w.destroyCollider(id_);
            id_ = {};
        }
        shapeKey_ = std::move(key);
        created_ = true;  // a bad shape is reported once, not at every sync
        id_ = create(system);
        // create() has just read the live transform, enabled state and layer, so recording them
        // now stops the next sync from sending them again.
        poseVersion_ = transform().version();
        appliedEnabled_ = isActiveAndEnabled();
        appliedLayer_ = gameObject().layer();
        if (id_) {
            system.byHandle_[id_.packed()] = this;
            // Ignored pairs are set by handle, so a rebuilt collider has to apply them again under
            // its new one.
            applyIgnores(w);
        }
        appliedTrigger_ = isTrigger_;
        appliedMover_ = mover_;
        return;
    }
    if (id_) {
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
            if (isTrigger_ != appliedTrigger_) w.setTrigger(id_, isTrigger_);
            if (mover_ != appliedMover_) w.setMover(id_, mover_);
        }
        // Virtual: a character sends only its position here, other colliders their full pose.
        syncPose(w);
        syncExtra(w);
    }
    // Recorded without a handle too, since a later rebuild reads the fields themselves.
    appliedTrigger_ = isTrigger_;
    appliedMover_ = mover_;
}

void Collider::syncPose(PhysicsWorld& world) {
    const Transform& t = transform();
    if (t.version() == poseVersion_) return;
    poseVersion_ = t.version();
    world.setPose(id_, t.position(), t.rotation(), t.lossyScale());
}

void Collider::applyIgnores(PhysicsWorld& world) {
    // Drops references to colliders that no longer exist, so the loop below can follow each one.
    std::erase_if(ignoring_, [](const Ref<Collider>& r) { return !r; });
    for (const Ref<Collider>& other : ignoring_)
        if (other->id_) world.ignorePair(id_, other->id_, true);
}

// ---------------------------------------------------------------- shapes

Collider::ShapeKey BoxCollider::shapeKey() const {
    ShapeKey k;
    // Each field that create() passes on is in the key, so changing size.x from 1 to 2 alters
    // bits[3] and rebuilds the box. Scale is left out because syncPose() sends it.
    k.bits = {bitsOf(center_.x),
              bitsOf(center_.y),
              bitsOf(center_.z),
              bitsOf(size_.x),
              bitsOf(size_.y),
              bitsOf(size_.z),
              0,
              0};
    return k;
}

ColliderId BoxCollider::create(PhysicsSystem& system) {
    return createShape(system, BoxShape{center_, size_});
}

Collider::ShapeKey SphereCollider::shapeKey() const {
    ShapeKey k;
    k.bits = {bitsOf(center_.x), bitsOf(center_.y), bitsOf(center_.z), bitsOf(radius_), 0, 0, 0, 0};
    return k;
}

ColliderId SphereCollider::create(PhysicsSystem& system) {
    return createShape(system, SphereShape{center_, radius_});
}

Collider::ShapeKey CapsuleCollider::shapeKey() const {
    ShapeKey k;
    k.bits = {bitsOf(center_.x),
              bitsOf(center_.y),
              bitsOf(center_.z),
              bitsOf(radius_),
              bitsOf(height_),
              static_cast<std::uint32_t>(direction_),
              0,
              0};
    return k;
}

ColliderId CapsuleCollider::create(PhysicsSystem& system) {
    if (direction_ < 0 || direction_ > 2) {
        Log::error("physics: " + gameObject().name() + ": CapsuleCollider.direction " +
                   std::to_string(direction_) + " is not 0 (x), 1 (y) or 2 (z)");
        return {};
    }
    return createShape(system, CapsuleShape{center_, radius_, height_, direction_});
}

Collider::ShapeKey MeshCollider::shapeKey() const {
    ShapeKey k;
    // Vertex and index contents are not compared. Replacing triangles with the same number of
    // others is noticed only through trianglesSet_.
    k.bits[0] = static_cast<std::uint32_t>(vertices_.size());
    k.bits[1] = static_cast<std::uint32_t>(indices_.size());
    const std::size_t h = std::hash<std::string>{}(mesh_);  // no copy of the path per sync
    k.bits[2] = static_cast<std::uint32_t>(h);
    // Widened to 64 bits first, because shifting a 32-bit size_t by 32 would be undefined.
    k.bits[3] = static_cast<std::uint32_t>(static_cast<std::uint64_t>(h) >> 32);
    k.generation = trianglesSet_;
    return k;
}

ColliderId MeshCollider::create(PhysicsSystem& system) {
    const std::string where = "physics: " + gameObject().name() + ": MeshCollider: ";
    std::shared_ptr<const TriangleMeshData> data;
    if (!mesh_.empty()) {
        if (!vertices_.empty() || !indices_.empty())
            Log::warning(where + "both an asset and inline triangles; the asset '" + mesh_ +
                         "' is used");
        data = system.meshAsset(mesh_);
        if (!data) return {};
    } else {
        if (indices_.empty()) {
            Log::error(where +
                       "no triangles: give `mesh` (an OBJ asset) or `vertices` and "
                       "`indices`");
            return {};
        }
        auto inline_ = std::make_shared<TriangleMeshData>();
        // Copied, so later edits to the component's arrays cannot alter the data the shape shares.
        inline_->vertices = vertices_;
        inline_->indices.reserve(indices_.size());
        for (int i : indices_) {
            // Checked before the cast below, which would turn -1 into 4294967295.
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
