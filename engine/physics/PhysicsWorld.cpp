// The physics world on Bullet's collision world: collider slots, lazy bounding-box refresh,
// queries and trigger events. Character movement lives in CharacterController.cpp.

#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <string>

#include "engine/core/Log.h"
#include "engine/physics/PhysicsWorldImpl.h"
#include "engine/physics/RayTests.h"

namespace engine {

// Joins a fixed prefix, the calling method and the reason into one line: a stale handle given to
// setPose() logs "physics: setPose: collider 7 no longer exists".
void physics_detail::logError(std::string_view where, std::string_view what) {
    std::string line = "physics: ";
    line += where;
    line += ": ";
    line += what;
    Log::error(line);
}

using namespace physics_detail;

namespace {

bool validLayer(int layer) {
    // Layers index layerMatrix directly, so a number outside this range must be turned away before
    // any lookup.
    return layer >= 0 && layer < layers::kCount;
}

bool checkLayer(int layer, std::string_view where) {
    if (validLayer(layer)) return true;
    logError(where, "layer " + std::to_string(layer) + " is outside 0..31");
    return false;
}

// Normalises `rotation`; false when it cannot be.
bool normalised(Quat& rotation) {
    const float length = glm::length(rotation);
    // The isfinite() test is needed for NaN, which would pass the `< 1e-6f` comparison. `rotation`
    // is changed only on success, so a caller can still report or drop its input.
    if (!std::isfinite(length) || length < 1e-6f) return false;
    rotation /= length;
    return true;
}

uint64_t overlapKey(uint32_t trigger, uint32_t other) {
    // Trigger slot in the high half, the other slot in the low half: trigger 2 and other 5 give
    // 0x0000000200000005. Sorted keys are therefore grouped by trigger. The key has no generation,
    // which is why destroyCollider() must purge the keys of a slot before it is reused.
    return (uint64_t{trigger} << 32) | other;
}

int proxyMask(const PhysicsWorld::Impl::Collider& c) {
    // Trigger wins over mover: a trigger with `mover` set still gets kMaskTrigger alone, so two
    // triggers never form a pair.
    if (c.trigger) return kMaskTrigger;
    return c.mover ? (kMaskSolid | kMaskMover) : kMaskSolid;
}

// Broadphase pairs are only needed between a trigger and a mover: everything else is found by
// queries walking the tree, so no other pair is ever stored.
struct TriggerPairFilter final : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override {
        // The trigger side is compared for equality, which works because proxyMask() gives
        // triggers exactly kMaskTrigger. The answer depends on the masks at the time a pair is
        // made, so a change of mask needs reinsert().
        const int ma = a->m_collisionFilterMask;
        const int mb = b->m_collisionFilterMask;
        return (ma == kMaskTrigger && (mb & kMaskMover) != 0) ||
               (mb == kMaskTrigger && (ma & kMaskMover) != 0);
    }
};

// Exact overlap of two shapes: any contact point at or below zero distance.
struct TouchCallback final : btCollisionWorld::ContactResultCallback {
    bool touching = false;
    btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper*, int, int,
                             const btCollisionObjectWrapper*, int, int) override {
        // Points with a positive distance are near misses and leave the flag alone; one touching
        // point is enough.
        if (point.getDistance() <= 0.0f) touching = true;
        return 0.0f;
    }
};

// A world ray query. Does what btCollisionWorld::rayTest does, with the same group/mask filter
// (layers and trigger mode; disabled colliders are out of the broadphase, ignored pairs do not
// apply to queries), for a fraction of the cost: boxes, spheres and capsules are tested in closed
// form (RayTests.h, which also states the rule for rays starting inside a shape) instead of by
// Bullet's iterative convex cast, any other shape by Bullet's own per-object test; and the
// broadphase trees are walked nearest box first, skipping boxes that start beyond the nearest hit
// so far, so a first-hit ray looks no further than it has to.
class RayQuery {
public:
    RayQuery(const btVector3& from, const btVector3& to, int group, int mask)
        : from_(from), to_(to), group_(group), mask_(mask) {
        const btVector3 delta = to - from;
        for (int i = 0; i < 3; ++i) {
            // A huge inverse instead of an infinite one keeps 0 * inverse finite.
            inverse_[i] = delta[i] == 0.0f ? btScalar(BT_LARGE_FLOAT) : 1.0f / delta[i];
        }
    }

protected:
    bool accepts(const btBroadphaseProxy* proxy) const {
        // Both directions must agree: the proxy's layer group against the query's layer mask, and
        // the query's group against the proxy's mask, which tells triggers from solids.
        return (proxy->m_collisionFilterGroup & mask_) != 0 &&
               (group_ & proxy->m_collisionFilterMask) != 0;
    }

    // The nearest hit of `object` below `limit` (a fraction of the ray): true with `fraction`
    // and the world-space unit `normal` when there is one.
    bool nearestHit(btCollisionObject* object, btScalar limit, btScalar& fraction,
                    btVector3& normal) const {
        switch (rayTestPrimitive(*object, from_, to_, fraction, normal)) {
            case PrimitiveRay::Hit:
                // rayTestPrimitive() is not told the limit, so its hit is compared here. The
                // comparison is strict: a hit exactly at `limit` does not count.
                return fraction < limit;
            case PrimitiveRay::Miss:
                return false;
            case PrimitiveRay::NotPrimitive:
                break;
        }
        // Meshes report their triangles one by one; the closest-hit callback keeps the nearest.
        btCollisionWorld::ClosestRayResultCallback nearest(from_, to_);
        // Starting the callback at `limit` makes Bullet discard triangles beyond it, so hasHit()
        // already means "nearer than the limit".
        nearest.m_closestHitFraction = limit;
        btCollisionWorld::rayTestSingle(btTransform(btQuaternion::getIdentity(), from_),
                                        btTransform(btQuaternion::getIdentity(), to_), object,
                                        object->getCollisionShape(), object->getWorldTransform(),
                                        nearest);
        if (!nearest.hasHit()) return false;
        fraction = nearest.m_closestHitFraction;
        normal = nearest.m_hitNormalWorld;
        const btCollisionShape* shape = object->getCollisionShape();
        if (shape->getShapeType() == SCALED_TRIANGLE_MESH_SHAPE_PROXYTYPE) {
            // Bullet gives the unscaled triangle's normal: turned by the scale's inverse it is
            // the scaled surface's, facing the ray even when the scale mirrors the mesh.
            const btMatrix3x3& basis = object->getWorldTransform().getBasis();
            // The transposed basis undoes the rotation, then the division applies the inverse
            // scale. With scale (2, 1, 1), a local normal (0.707, 0.707, 0) becomes (0.354, 0.707,
            // 0), and normalising gives (0.447, 0.894, 0), which is perpendicular to the stretched
            // surface.
            const btVector3 local = basis.transpose() * normal / shape->getLocalScaling();
            normal = basis * local.normalized();
        }
        return true;
    }

    // Calls visit(proxy) for each proxy whose box the ray enters before `limit` (a fraction of
    // the ray that `visit` may lower as it goes), nearer boxes first.
    template <typename Visit>
    void walk(const btDbvtBroadphase& broadphase, const btScalar& limit, Visit&& visit) const {
        NodeStack stack;
        // Both trees at once: the dynamic set and the fixed one.
        const btDbvtNode* roots[2] = {broadphase.m_sets[0].m_root, broadphase.m_sets[1].m_root};
        btScalar entries[2] = {0.0f, 0.0f};
        bool crossed[2] = {false, false};
        for (int i = 0; i < 2; ++i) {
            crossed[i] = roots[i] && enters(roots[i]->volume, limit, entries[i]);
        }
        // The nearer root is pushed last so that it is popped first. With only one tree crossed,
        // that tree counts as the nearer one.
        const int nearer = crossed[1] && (!crossed[0] || entries[1] < entries[0]) ? 1 : 0;
        if (crossed[1 - nearer]) stack.push({roots[1 - nearer], entries[1 - nearer]});
        if (crossed[nearer]) stack.push({roots[nearer], entries[nearer]});

        while (!stack.empty()) {
            const NodeStack::Entry top = stack.pop();
            // `limit` is a reference that `visit` may have lowered after this node was pushed, so
            // the test made at push time is repeated here.
            if (top.entry > limit + kBoxSlack) continue;  // a nearer hit was found since
            const btDbvtNode* node = top.node;
            if (node->isleaf()) {
                // Leaves carry the broadphase proxy in their data pointer; inner nodes only lead
                // on to their two children.
                visit(static_cast<btBroadphaseProxy*>(node->data));
                continue;
            }
            btScalar t0 = 0.0f;
            btScalar t1 = 0.0f;
            const bool in0 = enters(node->childs[0]->volume, limit, t0);
            const bool in1 = enters(node->childs[1]->volume, limit, t1);
            if (in0 && in1) {
                // The farther child goes on the stack first: entries 0.2 and 0.5 push 0.5, then
                // 0.2, and 0.2 is popped next. This orders siblings only, not the whole tree, so a
                // visitor must still compare the fractions of its hits.
                const bool firstNearer = t0 <= t1;
                stack.push(firstNearer ? NodeStack::Entry{node->childs[1], t1}
                                       : NodeStack::Entry{node->childs[0], t0});
                stack.push(firstNearer ? NodeStack::Entry{node->childs[0], t0}
                                       : NodeStack::Entry{node->childs[1], t1});
            } else if (in0) {
                stack.push({node->childs[0], t0});
            } else if (in1) {
                stack.push({node->childs[1], t1});
            }
        }
    }

    btVector3 from_;
    btVector3 to_;

private:
    // Fractions; a box whose edge the ray only touches within float rounding still counts.
    static constexpr btScalar kBoxSlack = 1e-6f;

    // Depth-first stack of the walk: inline for any sane tree, spilling over for deep ones.
    class NodeStack {
    public:
        struct Entry {
            const btDbvtNode* node;
            btScalar entry;  // the fraction at which the ray enters the node's box
        };
        bool empty() const { return size_ == 0; }
        void push(const Entry& e) {
            // size_ counts both stores. The 97th entry finds size_ at 96 and goes to spill_, so
            // spill_ holds just the entries from position 96 up.
            if (size_ < kInline) {
                inline_[size_] = e;
            } else {
                spill_.push_back(e);
            }
            ++size_;
        }
        Entry pop() {
            // The stack must not be empty, or size_ would wrap. Decrementing first makes size_ the
            // position of the top entry, which tells which store holds it: after 97 pushes it is
            // 96, so the entry comes from spill_.
            --size_;
            if (size_ < kInline) return inline_[size_];
            const Entry e = spill_.back();
            spill_.pop_back();
            return e;
        }

    private:
        static constexpr std::size_t kInline = 96;
        // Left uninitialised on purpose of cost: only the first size_ entries are ever read, so
        // nothing has to be cleared per ray.
        std::array<Entry, kInline> inline_;
        std::vector<Entry> spill_;
        std::size_t size_ = 0;
    };

    // Slab test of the segment against a box: true, with the entry fraction, when the segment
    // crosses it before `limit`.
    bool enters(const btDbvtVolume& box, btScalar limit, btScalar& entry) const {
        const btVector3& lo = box.Mins();
        const btVector3& hi = box.Maxs();
        // Starting at 0 makes a ray that begins inside the box enter it at 0, and boxes wholly
        // behind the origin fail because their far fraction is negative.
        btScalar tNear = 0.0f;
        btScalar tFar = limit;
        for (int i = 0; i < 3; ++i) {
            const btScalar a = (lo[i] - from_[i]) * inverse_[i];
            const btScalar b = (hi[i] - from_[i]) * inverse_[i];
            // min and max sort the two planes whichever way the ray runs. For x going from 0 to 10
            // the inverse is 0.1, so a box spanning x 2..4 gives 0.2 and 0.4. With a limit of 0.1,
            // tFar is 0.1 and the box is rejected, as its entry at 0.2 lies beyond the nearest
            // hit.
            tNear = std::max(tNear, std::min(a, b));
            tFar = std::min(tFar, std::max(a, b));
        }
        entry = tNear;
        return tNear <= tFar + kBoxSlack;
    }

    btVector3 inverse_;
    int group_;
    int mask_;
};

// The first hit along the ray.
class ClosestRay final : public RayQuery {
public:
    using RayQuery::RayQuery;

    void run(const btDbvtBroadphase& broadphase) {
        // `fraction` is passed by reference as the walk's limit, so each accepted hit at once
        // prunes the boxes still waiting on the stack.
        walk(broadphase, fraction, [this](btBroadphaseProxy* proxy) {
            if (!accepts(proxy)) return;
            auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
            // Ties go to the lower slot, as in raycastAll, whatever order the walk takes.
            const btScalar limit = hitObject ? std::nextafter(fraction, 2.0f) : 1.0f;
            btScalar t;
            btVector3 n;
            if (!nearestHit(object, limit, t, n)) return;
            if (hitObject && t == fraction && object->getUserIndex() > hitObject->getUserIndex()) {
                return;
            }
            fraction = t;
            normal = n;
            hitObject = object;
        });
    }

    // While this is null nothing was hit, and `fraction` and `normal` hold only their starting
    // values.
    const btCollisionObject* hitObject = nullptr;
    btScalar fraction = 1.0f;
    btVector3 normal{0.0f, 0.0f, 0.0f};
};

// One hit per collider, its nearest, in the broadphase's order; `distance` holds the fraction.
class AllRayHits final : public RayQuery {
public:
    using RayQuery::RayQuery;

    void run(const btDbvtBroadphase& broadphase, std::vector<RaycastHit>& hits) const {
        // The limit stays at the ray's full length, so a hit never hides the colliders behind it.
        const btScalar whole = 1.0f;
        walk(broadphase, whole, [&](btBroadphaseProxy* proxy) {
            if (!accepts(proxy)) return;
            auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
            btScalar t;
            btVector3 n;
            if (!nearestHit(object, whole, t, n)) return;
            RaycastHit& hit = hits.emplace_back();
            // Only the slot, fraction and normal are set here; raycastAll() fills in the
            // generation, user data, point and real distance after sorting.
            hit.collider.index = static_cast<uint32_t>(object->getUserIndex());
            hit.distance = t;
            hit.normal = toVec(n);
        });
    }
};

// Collects the colliders touching a probe object.
struct OverlapCallback final : btCollisionWorld::ContactResultCallback {
    explicit OverlapCallback(const btCollisionObject* probeObject) : probe(probeObject) {}

    btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* a, int, int,
                             const btCollisionObjectWrapper* b, int, int) override {
        if (point.getDistance() > 0.0f) return 0.0f;
        // The probe can arrive as either argument, so the other side has to be picked by comparing
        // with it.
        const btCollisionObject* other =
            a->getCollisionObject() == probe ? b->getCollisionObject() : a->getCollisionObject();
        const uint32_t slot = static_cast<uint32_t>(other->getUserIndex());
        // Drops only consecutive repeats, which keeps a many-point contact from growing the list;
        // overlapSphere() removes the rest after sorting.
        if (slots.empty() || slots.back() != slot) slots.push_back(slot);
        return 0.0f;
    }

    const btCollisionObject* probe;
    std::vector<uint32_t> slots;
};

}  // namespace

// ------------------------------------------------------------------------------------------------
// Impl

PhysicsWorld::Impl::Impl()
    : configuration(std::make_unique<btDefaultCollisionConfiguration>()),
      dispatcher(std::make_unique<btCollisionDispatcher>(configuration.get())),
      broadphase(std::make_unique<btDbvtBroadphase>()),
      pairFilter(std::make_unique<TriggerPairFilter>()) {
    // The pair cache keeps a raw pointer to the filter, which Impl owns. It is set before any
    // collider is inserted, so every pair goes through it.
    broadphase->getOverlappingPairCache()->setOverlapFilterCallback(pairFilter.get());
    world =
        std::make_unique<btCollisionWorld>(dispatcher.get(), broadphase.get(), configuration.get());
    // All bits set: every layer collides with every layer until setLayerCollision() clears some.
    layerMatrix.fill(0xffffffffu);
}

PhysicsWorld::Impl::~Impl() {
    // The world releases its objects' proxies, so it goes while the objects still exist.
    world.reset();
}

PhysicsWorld::Impl::Collider* PhysicsWorld::Impl::get(ColliderId id, std::string_view where) {
    // The generation check is what rejects a handle whose slot has since been given to another
    // collider. This variant logs the failure under the caller's name and serves the methods that
    // change something; find() makes the same test silently for the read-only ones.
    if (id.index < slots.size() && id.generation != 0 && slots[id.index].alive &&
        slots[id.index].generation == id.generation) {
        return &slots[id.index];
    }
    logError(where, id.valid() ? "collider " + std::to_string(id.index) + " no longer exists"
                               : std::string("no collider (empty handle)"));
    return nullptr;
}

const PhysicsWorld::Impl::Collider* PhysicsWorld::Impl::find(ColliderId id) const {
    if (id.index < slots.size() && id.generation != 0 && slots[id.index].alive &&
        slots[id.index].generation == id.generation) {
        return &slots[id.index];
    }
    return nullptr;
}

void PhysicsWorld::Impl::addToWorld(Collider& c) {
    // Does nothing for a disabled or already inserted collider, so callers need not check. The
    // proxy takes its group and mask from the fields as they are now, so these must be set first.
    if (c.inWorld || !c.enabled) return;
    world->addCollisionObject(c.object.get(), layerGroup(c.layer), proxyMask(c));
    c.inWorld = true;
}

void PhysicsWorld::Impl::removeFromWorld(Collider& c) {
    if (!c.inWorld) return;
    world->removeCollisionObject(c.object.get());
    c.inWorld = false;
}

void PhysicsWorld::Impl::reinsert(Collider& c) {
    // Bullet drops a proxy's pairs on removal and builds them again on insertion, so the pair
    // filter sees the new mask. A collider outside the world needs nothing: addToWorld() will read
    // its current fields.
    if (!c.inWorld) return;
    removeFromWorld(c);
    addToWorld(c);
}

void PhysicsWorld::Impl::markDirty(uint32_t slot) {
    Collider& c = slots[slot];
    // The flag keeps a slot from being listed again for each move, so a collider moved ten times
    // between queries has its box refreshed once.
    if (c.dirty) return;
    c.dirty = true;
    dirty.push_back(slot);
}

void PhysicsWorld::Impl::flush() {
    if (dirty.empty()) return;
    for (uint32_t slot : dirty) {
        Collider& c = slots[slot];
        // A slot can be listed twice: if it was marked, released and then marked again by its next
        // collider, the first entry clears the flag and the second is skipped here.
        if (!c.dirty) continue;
        c.dirty = false;
        // A collider outside the world has no proxy to update; it gets a fresh box when it is
        // inserted.
        if (c.alive && c.inWorld) world->updateSingleAabb(c.object.get());
    }
    dirty.clear();
}

bool PhysicsWorld::Impl::ignores(const Collider& a, uint32_t otherSlot) const {
    // ignorePair() writes both lists, so looking at one side is enough. The empty test spares the
    // common case a search.
    return !a.ignored.empty() &&
           std::find(a.ignored.begin(), a.ignored.end(), otherSlot) != a.ignored.end();
}

// ------------------------------------------------------------------------------------------------
// Colliders

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {}
// The destructor and the moves are defaulted here, where Impl is a complete type. A moved-from
// world has lost its impl_, so it may only be destroyed or assigned to.
PhysicsWorld::~PhysicsWorld() = default;
PhysicsWorld::PhysicsWorld(PhysicsWorld&&) noexcept = default;
PhysicsWorld& PhysicsWorld::operator=(PhysicsWorld&&) noexcept = default;

namespace {

uint32_t allocateSlot(PhysicsWorld::Impl& w) {
    // The slot released last is reused first; the array grows only when no slot is free.
    if (!w.freeSlots.empty()) {
        const uint32_t slot = w.freeSlots.back();
        w.freeSlots.pop_back();
        return slot;
    }
    w.slots.emplace_back();
    return static_cast<uint32_t>(w.slots.size() - 1);
}

void releaseSlot(PhysicsWorld::Impl& w, uint32_t slot) {
    PhysicsWorld::Impl::Collider& c = w.slots[slot];
    // The new generation makes old handles to this slot stale. It skips 0 on wrap-around, since 0
    // means "no collider": 0xffffffff is followed by 1.
    const uint32_t generation = c.generation + 1 == 0 ? 1 : c.generation + 1;
    // Resetting the slot destroys its Bullet object, so the collider must have left the collision
    // world before this call.
    c = PhysicsWorld::Impl::Collider{};
    c.generation = generation;
    w.freeSlots.push_back(slot);
}

}  // namespace

ColliderId PhysicsWorld::createCollider(const ColliderDesc& desc) {
    constexpr std::string_view kWhere = "createCollider";
    // Layer and pose are checked before a slot is taken, so rejected input leaves the world
    // unchanged and returns the empty handle.
    if (!checkLayer(desc.layer, kWhere)) return {};
    Quat rotation = desc.rotation;
    if (!finiteVec(desc.position) || !finiteVec(desc.scale) || !normalised(rotation)) {
        logError(kWhere, "pose is not finite or rotation is not a rotation");
        return {};
    }

    Impl& w = *impl_;
    const uint32_t slot = allocateSlot(w);
    // Taken only after allocateSlot(), which may grow the slot array.
    Impl::Collider& c = w.slots[slot];
    c.shapeDesc = desc.shape;
    c.trigger = desc.isTrigger;
    c.enabled = desc.enabled;
    c.mover = desc.mover;
    c.layer = desc.layer;
    c.userData = desc.userData;
    c.position = desc.position;
    c.rotation = rotation;
    c.scale = desc.scale;
    c.object = std::make_unique<btCollisionObject>();
    // The slot number stored on the Bullet object is the way back from a query result or a pair to
    // the collider.
    c.object->setUserIndex(static_cast<int>(slot));
    if (!w.buildShape(c, kWhere)) {
        // Nothing has been inserted or counted at this point, so giving the slot back undoes the
        // whole attempt.
        releaseSlot(w, slot);
        return {};
    }
    if (c.trigger) c.object->setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE);
    c.alive = true;
    // The transform has to be in place before insertion, because addToWorld() computes the
    // bounding box from it.
    w.applyTransform(c);
    w.addToWorld(c);
    ++w.liveCount;
    return w.idOf(slot);
}

void PhysicsWorld::destroyCollider(ColliderId id) {
    Impl& w = *impl_;
    Impl::Collider* c = w.get(id, "destroyCollider");
    if (!c) return;
    w.removeFromWorld(*c);
    // The ignore lists hold bare slot numbers, so a leftover entry would make the next collider in
    // this slot ignored as well.
    for (uint32_t other : c->ignored) {
        auto& list = w.slots[other].ignored;
        list.erase(std::remove(list.begin(), list.end(), id.index), list.end());
    }
    // Forgetting the overlaps here means the next step() emits no Exit for the destroyed collider,
    // whose handle could no longer be resolved. Erasing keeps the remaining keys in sorted order.
    std::erase_if(w.overlaps, [&](uint64_t key) {
        return static_cast<uint32_t>(key >> 32) == id.index ||
               static_cast<uint32_t>(key) == id.index;
    });
    // Key and use count are read before releaseSlot() resets the slot and drops its mesh
    // reference. Afterwards the pointer serves only as a map key and is not followed.
    const TriangleMeshData* meshKey = c->mesh ? c->mesh->data.get() : nullptr;
    const bool lastMeshUser = c->mesh && c->mesh.use_count() == 1;
    releaseSlot(w, id.index);
    if (lastMeshUser) w.meshes.erase(meshKey);
    --w.liveCount;
}

bool PhysicsWorld::isValid(ColliderId id) const {
    return impl_->find(id) != nullptr;
}

std::size_t PhysicsWorld::colliderCount() const {
    return impl_->liveCount;
}

void PhysicsWorld::setPose(ColliderId id, const Vec3& position, const Quat& rotation,
                           const Vec3& lossyScale) {
    constexpr std::string_view kWhere = "setPose";
    Impl& w = *impl_;
    Impl::Collider* c = w.get(id, kWhere);
    if (!c) return;
    Quat q = rotation;
    if (!finiteVec(position) || !finiteVec(lossyScale) || !normalised(q)) {
        logError(kWhere, "pose is not finite or rotation is not a rotation");
        return;
    }
    // Characters take only the position; rotation and scale are checked above but otherwise
    // ignored.
    if (c->character) {
        setCharacterPosition(id, position);
        return;
    }
    // An unchanged pose returns early, so it neither rebuilds the shape nor marks the box dirty.
    if (position == c->position && q == c->rotation && lossyScale == c->scale) return;

    const bool isMesh = std::holds_alternative<TriangleMeshShape>(c->shapeDesc);
    // Only a change of scale can need a new shape. For the other shapes the sign does not matter,
    // so going from (1, 1, 1) to (-1, 1, 1) keeps the shape, while a mesh is mirrored by it and
    // must be rebuilt.
    const bool rebuild =
        isMesh ? lossyScale != c->scale : glm::abs(lossyScale) != glm::abs(c->scale);
    const Vec3 oldScale = c->scale;
    c->position = position;
    c->rotation = q;
    c->scale = lossyScale;
    // If the new scale gives no usable shape, the shape is rebuilt with the old scale; the new
    // position and rotation are kept all the same.
    if (rebuild && !w.buildShape(*c, kWhere)) {
        c->scale = oldScale;
        w.buildShape(*c, kWhere);
    }
    w.applyTransform(*c);
    w.markDirty(id.index);
}

void PhysicsWorld::setEnabled(ColliderId id, bool enabled) {
    Impl::Collider* c = impl_->get(id, "setEnabled");
    if (!c || c->enabled == enabled) return;
    // Set before addToWorld(), which refuses disabled colliders. Disabling removes the proxy and
    // its pairs, so overlaps that existed at the last step end with an Exit event in the next one.
    c->enabled = enabled;
    if (enabled) {
        impl_->addToWorld(*c);  // computes the bounding box from the current pose
    } else {
        impl_->removeFromWorld(*c);
    }
}

void PhysicsWorld::setLayer(ColliderId id, int layer) {
    Impl::Collider* c = impl_->get(id, "setLayer");
    if (!c || !checkLayer(layer, "setLayer") || c->layer == layer) return;
    c->layer = layer;
    // The group can be patched in place because the pair filter looks only at masks, and step()
    // checks the layers of each pair itself. Outside the world there is no proxy, and addToWorld()
    // uses the new layer later.
    if (c->inWorld) c->object->getBroadphaseHandle()->m_collisionFilterGroup = layerGroup(layer);
}

void PhysicsWorld::setTrigger(ColliderId id, bool isTrigger) {
    Impl::Collider* c = impl_->get(id, "setTrigger");
    if (!c || c->trigger == isTrigger) return;
    if (c->character) {
        logError("setTrigger", "a character cannot be a trigger");
        return;
    }
    c->trigger = isTrigger;
    c->object->setCollisionFlags(isTrigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0);
    // The trigger state is part of the proxy's mask, so pairs have to be formed anew.
    impl_->reinsert(*c);
}

void PhysicsWorld::setMover(ColliderId id, bool mover) {
    Impl::Collider* c = impl_->get(id, "setMover");
    if (!c || c->mover == mover) return;
    if (c->character) {
        logError("setMover", "characters always are movers");
        return;
    }
    c->mover = mover;
    impl_->reinsert(*c);
}

void PhysicsWorld::setUserData(ColliderId id, uint64_t userData) {
    if (Impl::Collider* c = impl_->get(id, "setUserData")) c->userData = userData;
}

bool PhysicsWorld::isEnabled(ColliderId id) const {
    const Impl::Collider* c = impl_->find(id);
    return c && c->enabled;
}

int PhysicsWorld::layer(ColliderId id) const {
    const Impl::Collider* c = impl_->find(id);
    // -1 marks an invalid handle and cannot be mistaken for a layer.
    return c ? c->layer : -1;
}

bool PhysicsWorld::isTrigger(ColliderId id) const {
    const Impl::Collider* c = impl_->find(id);
    return c && c->trigger;
}

bool PhysicsWorld::isMover(ColliderId id) const {
    const Impl::Collider* c = impl_->find(id);
    return c && c->mover;
}

uint64_t PhysicsWorld::userData(ColliderId id) const {
    const Impl::Collider* c = impl_->find(id);
    return c ? c->userData : 0;
}

std::optional<ColliderBounds> PhysicsWorld::bounds(ColliderId id) const {
    const Impl::Collider* c = impl_->find(id);
    if (!c) return std::nullopt;
    btVector3 min, max;
    // Computed from the shape and current transform and not from the broadphase box, so no flush()
    // is needed and disabled colliders have bounds too.
    c->object->getCollisionShape()->getAabb(c->object->getWorldTransform(), min, max);
    return ColliderBounds{toVec(min), toVec(max)};
}

// ------------------------------------------------------------------------------------------------
// Layers and ignored pairs

void PhysicsWorld::setLayerCollision(int layerA, int layerB, bool collide) {
    if (!checkLayer(layerA, "setLayerCollision") || !checkLayer(layerB, "setLayerCollision")) {
        return;
    }
    auto& m = impl_->layerMatrix;
    if (collide) {
        // Both rows are written so that the matrix stays symmetric and a test may start from
        // either layer. For layers 3 and 5, row 3 gets the bit of 5 and row 5 the bit of 3.
        // Clearing a bit ends current overlaps of these layers with an Exit at the next step().
        m[layerA] |= layers::bit(layerB);
        m[layerB] |= layers::bit(layerA);
    } else {
        m[layerA] &= ~layers::bit(layerB);
        m[layerB] &= ~layers::bit(layerA);
    }
}

bool PhysicsWorld::layersCollide(int layerA, int layerB) const {
    if (!validLayer(layerA) || !validLayer(layerB)) return false;
    return (impl_->layerMatrix[layerA] & layers::bit(layerB)) != 0;
}

uint32_t PhysicsWorld::collisionMask(int layer) const {
    // An invalid layer collides with nothing.
    return validLayer(layer) ? impl_->layerMatrix[layer] : 0;
}

void PhysicsWorld::ignorePair(ColliderId a, ColliderId b, bool ignore) {
    Impl& w = *impl_;
    Impl::Collider* ca = w.get(a, "ignorePair");
    Impl::Collider* cb = w.get(b, "ignorePair");
    if (!ca || !cb) return;
    if (a == b) {
        logError("ignorePair", "a collider cannot ignore itself");
        return;
    }
    auto& la = ca->ignored;
    auto& lb = cb->ignored;
    // Both lists always change together, so one look at `a` tells the state of the pair. It also
    // keeps repeated calls from adding duplicates.
    const bool present = w.ignores(*ca, b.index);
    if (ignore && !present) {
        la.push_back(b.index);
        lb.push_back(a.index);
    } else if (!ignore && present) {
        la.erase(std::remove(la.begin(), la.end(), b.index), la.end());
        lb.erase(std::remove(lb.begin(), lb.end(), a.index), lb.end());
    }
}

bool PhysicsWorld::isPairIgnored(ColliderId a, ColliderId b) const {
    const Impl::Collider* ca = impl_->find(a);
    return ca && impl_->find(b) && impl_->ignores(*ca, b.index);
}

// ------------------------------------------------------------------------------------------------
// Queries

namespace {

// A ray from `origin` along `direction` for up to `maxDistance`, clamped; false when there is
// nothing to cast (logging the non-finite case).
bool prepareRay(const Vec3& origin, const Vec3& direction, float maxDistance,
                std::string_view where, Vec3& unit, float& length) {
    // Only NaN is refused for the distance: infinity passes and is clamped to kMaxQueryDistance
    // below.
    if (!finiteVec(origin) || !finiteVec(direction) || std::isnan(maxDistance)) {
        logError(where, "origin, direction and distance must be finite");
        return false;
    }
    const float directionLength = glm::length(direction);
    // A zero direction or a distance of zero or less is a silent miss, not an error. It also keeps
    // the division below from dividing by zero.
    if (directionLength <= 0.0f || maxDistance <= 0.0f) return false;
    unit = direction / directionLength;
    length = std::min(maxDistance, PhysicsWorld::kMaxQueryDistance);
    return true;
}

}  // namespace

std::optional<RaycastHit> PhysicsWorld::raycast(const Vec3& origin, const Vec3& direction,
                                                float maxDistance, uint32_t layerMask,
                                                TriggerMode triggers) const {
    Vec3 unit;
    float length = 0.0f;
    if (!prepareRay(origin, direction, maxDistance, "raycast", unit, length)) return std::nullopt;
    Impl& w = *impl_;
    // Moves only mark boxes dirty, so they are refreshed before the trees are walked. Although the
    // query is const, this writes to the broadphase through impl_.
    w.flush();
    const btVector3 from = toBt(origin);
    const btVector3 to = toBt(origin + unit * length);
    ClosestRay ray(from, to, queryGroup(triggers), static_cast<int>(layerMask));
    ray.run(*w.broadphase);
    if (!ray.hitObject) return std::nullopt;

    btVector3 point;
    point.setInterpolate3(from, to, ray.fraction);
    // The fraction runs over the clamped length: 0.25 of a 20 metre ray is a distance of 5.
    return w.hitOf(ray.hitObject, point, ray.normal, ray.fraction * length);
}

void PhysicsWorld::raycastAll(const Vec3& origin, const Vec3& direction, float maxDistance,
                              uint32_t layerMask, TriggerMode triggers,
                              std::vector<RaycastHit>& out) const {
    out.clear();
    Vec3 unit;
    float length = 0.0f;
    if (!prepareRay(origin, direction, maxDistance, "raycastAll", unit, length)) return;
    Impl& w = *impl_;
    w.flush();
    const btVector3 from = toBt(origin);
    const btVector3 to = toBt(origin + unit * length);
    AllRayHits ray(from, to, queryGroup(triggers), static_cast<int>(layerMask));
    ray.run(*w.broadphase, out);

    // The broadphase reports in its own order.
    std::sort(out.begin(), out.end(), [](const RaycastHit& a, const RaycastHit& b) {
        return a.distance < b.distance ||
               (a.distance == b.distance && a.collider.index < b.collider.index);
    });
    for (RaycastHit& hit : out) {
        const float fraction = hit.distance;
        hit.point = origin + unit * (fraction * length);
        hit.distance = fraction * length;
        const float n = glm::length(hit.normal);
        if (n > 0.0f) hit.normal /= n;
        // The hit carries only a slot so far; adding the slot's current generation turns it into a
        // full handle.
        hit.collider.generation = w.slots[hit.collider.index].generation;
        hit.userData = w.slots[hit.collider.index].userData;
    }
}

std::vector<RaycastHit> PhysicsWorld::raycastAll(const Vec3& origin, const Vec3& direction,
                                                 float maxDistance, uint32_t layerMask,
                                                 TriggerMode triggers) const {
    std::vector<RaycastHit> hits;
    raycastAll(origin, direction, maxDistance, layerMask, triggers, hits);
    return hits;
}

std::optional<RaycastHit> PhysicsWorld::linecast(const Vec3& from, const Vec3& to,
                                                 uint32_t layerMask, TriggerMode triggers) const {
    if (!finiteVec(from) || !finiteVec(to)) {
        logError("linecast", "end points must be finite");
        return std::nullopt;
    }
    // The segment's length is the maximum distance, so a line from (0, 0, 0) to (3, 4, 0) reaches
    // 5 metres. Equal end points give a zero direction, and raycast() returns no hit.
    return raycast(from, to - from, glm::length(to - from), layerMask, triggers);
}

std::optional<RaycastHit> PhysicsWorld::sphereCast(const Vec3& origin, float radius,
                                                   const Vec3& direction, float maxDistance,
                                                   uint32_t layerMask, TriggerMode triggers) const {
    if (!std::isfinite(radius) || radius < 0.0f) {
        logError("sphereCast", "radius must be finite and not negative");
        return std::nullopt;
    }
    // A sphere without size is a ray, so it takes the cheaper path.
    if (radius == 0.0f) return raycast(origin, direction, maxDistance, layerMask, triggers);
    Vec3 unit;
    float length = 0.0f;
    if (!prepareRay(origin, direction, maxDistance, "sphereCast", unit, length)) {
        return std::nullopt;
    }
    Impl& w = *impl_;
    w.flush();
    const btVector3 from = toBt(origin);
    const btVector3 to = toBt(origin + unit * length);
    btSphereShape sphere(radius);
    btTransform start(btQuaternion::getIdentity(), from);
    btTransform end(btQuaternion::getIdentity(), to);
    btCollisionWorld::ClosestConvexResultCallback callback(from, to);
    // Sphere casts use Bullet's own sweep instead of RayQuery, so the same group and mask are
    // handed to its callback filter.
    callback.m_collisionFilterGroup = queryGroup(triggers);
    callback.m_collisionFilterMask = static_cast<int>(layerMask);
    w.world->convexSweepTest(&sphere, start, end, callback);
    if (!callback.hasHit()) return std::nullopt;

    return w.hitOf(callback.m_hitCollisionObject, callback.m_hitPointWorld,
                   callback.m_hitNormalWorld, callback.m_closestHitFraction * length);
}

std::vector<ColliderId> PhysicsWorld::overlapSphere(const Vec3& center, float radius,
                                                    uint32_t layerMask,
                                                    TriggerMode triggers) const {
    if (!finiteVec(center) || !std::isfinite(radius) || radius < 0.0f) {
        logError("overlapSphere", "centre must be finite and radius finite and not negative");
        return {};
    }
    Impl& w = *impl_;
    w.flush();
    // A radius of 0 is raised to a tiny sphere, so that asking about a single point still has a
    // shape to test.
    btSphereShape sphere(std::max(radius, 1e-4f));
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), toBt(center)));
    OverlapCallback callback(&probe);
    callback.m_collisionFilterGroup = queryGroup(triggers);
    callback.m_collisionFilterMask = static_cast<int>(layerMask);
    w.world->contactTest(&probe, callback);

    // unique() removes only neighbours, so the slots are sorted first. The handles therefore come
    // back in slot order.
    std::sort(callback.slots.begin(), callback.slots.end());
    callback.slots.erase(std::unique(callback.slots.begin(), callback.slots.end()),
                         callback.slots.end());
    std::vector<ColliderId> result;
    result.reserve(callback.slots.size());
    for (uint32_t slot : callback.slots) result.push_back(w.idOf(slot));
    return result;
}

// ------------------------------------------------------------------------------------------------
// Triggers

const std::vector<TriggerEvent>& PhysicsWorld::step() {
    Impl& w = *impl_;
    w.flush();
    // Also lets the broadphase drop pairs that stopped overlapping and rebalance its trees.
    w.world->computeOverlappingPairs();

    auto& current = w.scratchOverlaps;
    current.clear();
    btBroadphasePairArray& pairs =
        w.broadphase->getOverlappingPairCache()->getOverlappingPairArray();
    for (int i = 0; i < pairs.size(); ++i) {
        btBroadphaseProxy* p0 = pairs[i].m_pProxy0;
        btBroadphaseProxy* p1 = pairs[i].m_pProxy1;
        // Stale pairs linger until the broadphase's incremental clean-up reaches them.
        if (!TestAabbAgainstAabb2(p0->m_aabbMin, p0->m_aabbMax, p1->m_aabbMin, p1->m_aabbMax)) {
            continue;
        }
        auto* o0 = static_cast<btCollisionObject*>(p0->m_clientObject);
        auto* o1 = static_cast<btCollisionObject*>(p1->m_clientObject);
        uint32_t triggerSlot = Impl::slotOf(o0);
        uint32_t otherSlot = Impl::slotOf(o1);
        // Bullet's order within a pair is not fixed; after the swap the trigger comes first, as
        // overlapKey() expects.
        if (!w.slots[triggerSlot].trigger) std::swap(triggerSlot, otherSlot);
        const Impl::Collider& trigger = w.slots[triggerSlot];
        const Impl::Collider& other = w.slots[otherSlot];
        if (!trigger.trigger || other.trigger || !other.mover) continue;
        // Layers and ignored pairs are checked at every step, not when a pair is formed, so
        // changing either takes effect at the next step without reinserting colliders.
        if ((w.layerMatrix[trigger.layer] & layers::bit(other.layer)) == 0) continue;
        if (w.ignores(trigger, otherSlot)) continue;

        TouchCallback touch;
        w.world->contactPairTest(trigger.object.get(), other.object.get(), touch);
        if (touch.touching) current.push_back(overlapKey(triggerSlot, otherSlot));
    }
    // The merges below and the binary search in isOverlapping() both rely on this order.
    std::sort(current.begin(), current.end());

    w.events.clear();
    // Unpacks a key into full handles. Keys of destroyed colliders were purged earlier, so both
    // slots still belong to the colliders that overlapped.
    auto emit = [&](TriggerEvent::Kind kind, uint64_t key) {
        const uint32_t t = static_cast<uint32_t>(key >> 32);
        const uint32_t o = static_cast<uint32_t>(key);
        w.events.push_back({kind, w.idOf(t), w.idOf(o), w.slots[t].userData, w.slots[o].userData});
    };
    std::vector<uint64_t>& previous = w.overlaps;
    std::size_t a = 0;
    // Walks both sorted lists together and reports what only the old one holds; the second loop
    // does the reverse. With previous {10, 20} and current {20, 30}, 10 exits, 30 enters and 20
    // stays silent. All exits come before all enters.
    for (std::size_t b = 0; a < previous.size(); ++a) {
        while (b < current.size() && current[b] < previous[a]) ++b;
        if (b == current.size() || current[b] != previous[a]) {
            emit(TriggerEvent::Kind::Exit, previous[a]);
        }
    }
    a = 0;
    for (std::size_t b = 0; b < current.size(); ++b) {
        while (a < previous.size() && previous[a] < current[b]) ++a;
        if (a == previous.size() || previous[a] != current[b]) {
            emit(TriggerEvent::Kind::Enter, current[b]);
        }
    }
    // The new set becomes the reference for the next step, and the old buffer is kept as scratch
    // space for reuse.
    previous.swap(current);
    // The reference stays valid, but its contents are replaced by the next step().
    return w.events;
}

const std::vector<TriggerEvent>& PhysicsWorld::triggerEvents() const {
    return impl_->events;
}

bool PhysicsWorld::isOverlapping(ColliderId trigger, ColliderId other) const {
    if (!impl_->find(trigger) || !impl_->find(other)) return false;
    // Answers from the set kept by the last step(), so moves made since then do not show. The
    // order of the arguments matters: swapped handles form a different key.
    return std::binary_search(impl_->overlaps.begin(), impl_->overlaps.end(),
                              overlapKey(trigger.index, other.index));
}

// ------------------------------------------------------------------------------------------------
// Maintenance

void PhysicsWorld::optimizeBroadphase() {
    // Pending moves go in first, so the trees are optimised around the current boxes.
    impl_->flush();
    impl_->broadphase->optimize();
}

}  // namespace engine
