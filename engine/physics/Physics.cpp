/*
 * Answers game-code queries by forwarding them to the current world's PhysicsWorld and translating
 * its handle-based results into collider components. Each query first goes through queryable,
 * which finds the system and syncs it, so results match the latest moves and field changes. Hits
 * then pass through toHit, while overlaps resolve their ids directly. Ignored pairs are recorded
 * on the colliders themselves as well as in the physics world, whereas layer rules go to the
 * world's matrix alone.
 */
#include "engine/physics/Physics.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsSystem.h"

namespace engine {

GameObject* RayHit::gameObject() const {
    Collider* c = collider();
    return c ? &c->gameObject() : nullptr;
}

Transform* RayHit::transform() const {
    Collider* c = collider();
    return c ? &c->transform() : nullptr;
}

namespace {

// The current world's physics, synced for a query; null when there is none.
PhysicsSystem* queryable() {
    // Syncing here rather than in each query means none can run on stale poses. Callers must still
    // handle null.
    PhysicsSystem* sys = PhysicsSystem::current();
    if (sys) sys->sync();
    return sys;
}

// The default infinite distance becomes kMaxQueryDistance; shorter and negative values pass
// through unchanged.
float clampDistance(float d) {
    return std::min(d, PhysicsWorld::kMaxQueryDistance);
}

RayHit toHit(const PhysicsSystem& sys, const RaycastHit& h) {
    RayHit hit;
    hit.point = h.point;
    hit.normal = h.normal;
    hit.distance = h.distance;
    // The handle is resolved to a component right away, so the hit carries a weak reference and no
    // physics id.
    hit.colliderRef = sys.colliderOf(h.collider);
    return hit;
}

// A miss leaves `out` untouched, so a reused RayHit still holds its earlier values; callers must
// go by the return value.
bool report(const PhysicsSystem& sys, const std::optional<RaycastHit>& h, RayHit& out) {
    if (!h) return false;
    out = toHit(sys, *h);
    return true;
}

}  // namespace

bool Physics::raycast(const Vec3& origin, const Vec3& direction, float maxDistance,
                      std::uint32_t layerMask, TriggerMode triggers) {
    RayHit ignored;
    return raycast(origin, direction, ignored, maxDistance, layerMask, triggers);
}

bool Physics::raycast(const Vec3& origin, const Vec3& direction, RayHit& hit, float maxDistance,
                      std::uint32_t layerMask, TriggerMode triggers) {
    PhysicsSystem* sys = queryable();
    if (!sys) return false;
    return report(*sys,
                  sys->physicsWorld().raycast(origin, direction, clampDistance(maxDistance),
                                              layerMask, triggers),
                  hit);
}

std::vector<RayHit> Physics::raycastAll(const Vec3& origin, const Vec3& direction,
                                        float maxDistance, std::uint32_t layerMask,
                                        TriggerMode triggers) {
    std::vector<RayHit> out;
    PhysicsSystem* sys = queryable();
    if (!sys) return out;
    for (const RaycastHit& h : sys->physicsWorld().raycastAll(
             origin, direction, clampDistance(maxDistance), layerMask, triggers))
        out.push_back(toHit(*sys, h));
    return out;
}

void Physics::raycastAll(const Vec3& origin, const Vec3& direction, float maxDistance,
                         std::uint32_t layerMask, std::vector<RayHit>& out, TriggerMode triggers) {
    // Clearing comes before the system check, so a world without physics yields an empty list
    // rather than the previous results.
    out.clear();
    PhysicsSystem* sys = queryable();
    if (!sys) return;
    // Keeps its capacity between calls, one buffer per thread, so repeated casts need not allocate
    // for the raw hits.
    static thread_local std::vector<RaycastHit> scratch;
    sys->physicsWorld().raycastAll(origin, direction, clampDistance(maxDistance), layerMask,
                                   triggers, scratch);
    for (const RaycastHit& h : scratch) out.push_back(toHit(*sys, h));
}

bool Physics::linecast(const Vec3& from, const Vec3& to, std::uint32_t layerMask,
                       TriggerMode triggers) {
    RayHit ignored;
    return linecast(from, to, ignored, layerMask, triggers);
}

bool Physics::linecast(const Vec3& from, const Vec3& to, RayHit& hit, std::uint32_t layerMask,
                       TriggerMode triggers) {
    PhysicsSystem* sys = queryable();
    if (!sys) return false;
    // No distance clamp is applied here, since the two end points fix the length.
    return report(*sys, sys->physicsWorld().linecast(from, to, layerMask, triggers), hit);
}

bool Physics::sphereCast(const Vec3& origin, float radius, const Vec3& direction, RayHit& hit,
                         float maxDistance, std::uint32_t layerMask, TriggerMode triggers) {
    PhysicsSystem* sys = queryable();
    if (!sys) return false;
    return report(*sys,
                  sys->physicsWorld().sphereCast(origin, radius, direction,
                                                 clampDistance(maxDistance), layerMask, triggers),
                  hit);
}

std::vector<Collider*> Physics::overlapSphere(const Vec3& center, float radius,
                                              std::uint32_t layerMask, TriggerMode triggers) {
    std::vector<Collider*> out;
    PhysicsSystem* sys = queryable();
    if (!sys) return out;
    // Ids that resolve to no component are dropped, so the returned list holds no null pointers.
    for (ColliderId id : sys->physicsWorld().overlapSphere(center, radius, layerMask, triggers))
        if (Collider* c = sys->colliderOf(id)) out.push_back(c);
    return out;
}

// Updates both colliders' partner lists first, then the physics world if both share a system. The
// lists are written even when that last step is skipped.
void Physics::ignoreCollision(Collider& a, Collider& b, bool ignore) {
    if (&a == &b) return;
    // Removes the partner and, in passing, references to destroyed colliders. Running it before
    // the add keeps entries unique: ignoring the same pair twice still leaves one entry on each
    // side.
    auto forget = [](Collider& c, const Collider& other) {
        std::erase_if(c.ignoring_, [&](const Ref<Collider>& r) { return !r || r.get() == &other; });
    };
    forget(a, b);
    forget(b, a);
    if (ignore) {
        a.ignoring_.emplace_back(&b);
        b.ignoring_.emplace_back(&a);
    }
    PhysicsSystem* sys = a.system();
    if (!sys || sys != b.system()) return;
    // A collider gets its handle at a sync, so one just added would have none without this call. A
    // handle can still be invalid afterwards, for example with bad shape fields, hence the test
    // below.
    sys->sync();
    if (a.id_ && b.id_) sys->physicsWorld().ignorePair(a.id_, b.id_, ignore);
}

// Looking at one list is enough because ignoreCollision writes both sides. Destroyed partners
// resolve to null and never match.
bool Physics::isCollisionIgnored(const Collider& a, const Collider& b) {
    return std::any_of(a.ignoring_.begin(), a.ignoring_.end(),
                       [&](const Ref<Collider>& r) { return r.get() == &b; });
}

// The world stores whether layers collide, so the flag is inverted. Poses do not matter here, so
// no sync is made; without a current system the call does nothing and is not remembered.
void Physics::ignoreLayerCollision(int layerA, int layerB, bool ignore) {
    if (PhysicsSystem* sys = PhysicsSystem::current())
        sys->physicsWorld().setLayerCollision(layerA, layerB, !ignore);
}

bool Physics::isLayerCollisionIgnored(int layerA, int layerB) {
    PhysicsSystem* sys = PhysicsSystem::current();
    // Without a physics system this reports false, meaning not ignored.
    return sys && !sys->physicsWorld().layersCollide(layerA, layerB);
}

}  // namespace engine
