// Character controllers: an upright capsule moved by convex sweeps in three passes, like most game
// character controllers. Up: the upward part of the move plus the step offset. Sides: the
// horizontal part, sliding along what it hits as if it were a vertical wall (so walls never lift
// the capsule). Down: back down by the step lift and the downward part, snapping onto walkable
// ground. A move that used the step offset but ended higher up on ground steeper than the slope
// limit is redone without it, which is what stops characters from climbing steep slopes.

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/physics/PhysicsWorldImpl.h"

namespace engine {

using namespace physics_detail;

namespace {

constexpr float kMinMove = 1e-5f;       // metres; shorter moves and slides are skipped
constexpr int kMaxSlideIterations = 4;  // planes met per pass
constexpr int kMaxRecoveryIterations = 4;
constexpr float kMinApproach = 0.1f;      // floor of the approach cosine in the skin back-off
constexpr float kClimbTolerance = 1e-3f;  // metres of height gain that count as climbing
constexpr float kWalkableEpsilon = 1e-4f;
constexpr float kProbeOffset = 0.02f;       // metres; ground probe beside a contact point
constexpr float kMaxProbeSlopeTan = 12.0f;  // the probe sees slopes up to about 85 degrees

const btVector3 kUp(0.0f, 1.0f, 0.0f);

struct SweepHit {
    bool hit = false;
    float fraction = 1.0f;               // of the swept reach
    float distance = 0.0f;               // along the sweep, metres
    btVector3 normal{0.0f, 0.0f, 0.0f};  // unit, facing the capsule
    btVector3 point{0.0f, 0.0f, 0.0f};   // on the surface hit
};

// The closest surface that the character's sweep moves into: solid colliders of the layers its
// own collides with, except itself and its ignored pairs.
class SweepCallback final : public btCollisionWorld::ConvexResultCallback {
public:
    SweepCallback(const PhysicsWorld::Impl& world, const PhysicsWorld::Impl::Collider& self,
                  const btVector3& motion)
        : world_(world), self_(self), motion_(motion) {
        m_collisionFilterGroup = kMaskSolid;
        m_collisionFilterMask = static_cast<int>(world.layerMatrix[self.layer]);
    }

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        if (!ConvexResultCallback::needsCollision(proxy)) return false;
        const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        return object != self_.object.get() &&
               !world_.ignores(self_, PhysicsWorld::Impl::slotOf(object));
    }

    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result,
                             bool normalInWorldSpace) override {
        btVector3 normal = normalInWorldSpace
                               ? result.m_hitNormalLocal
                               : result.m_hitCollisionObject->getWorldTransform().getBasis() *
                                     result.m_hitNormalLocal;
        // Surfaces the capsule slides along or leaves do not stop it.
        if (normal.length2() < 1e-12f || normal.dot(motion_) >= 0.0f) return m_closestHitFraction;
        if (result.m_hitFraction > m_closestHitFraction) return m_closestHitFraction;
        m_closestHitFraction = result.m_hitFraction;
        hit.hit = true;
        hit.fraction = result.m_hitFraction;
        hit.normal = normal.normalized();
        hit.point = result.m_hitPointLocal;  // world space for convex sweeps
        return m_closestHitFraction;
    }

    SweepHit hit;

private:
    const PhysicsWorld::Impl& world_;
    const PhysicsWorld::Impl::Collider& self_;
    btVector3 motion_;
};

// Ray probe with the character's filter.
class ProbeCallback final : public btCollisionWorld::ClosestRayResultCallback {
public:
    ProbeCallback(const PhysicsWorld::Impl& world, const PhysicsWorld::Impl::Collider& self,
                  const btVector3& from, const btVector3& to)
        : ClosestRayResultCallback(from, to), world_(world), self_(self) {
        m_collisionFilterGroup = kMaskSolid;
        m_collisionFilterMask = static_cast<int>(world.layerMatrix[self.layer]);
    }

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        if (!ClosestRayResultCallback::needsCollision(proxy)) return false;
        const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        return object != self_.object.get() &&
               !world_.ignores(self_, PhysicsWorld::Impl::slotOf(object));
    }

private:
    const PhysicsWorld::Impl& world_;
    const PhysicsWorld::Impl::Collider& self_;
};

// Per overlapping collider, the deepest penetration and the direction out of it.
class RecoveryCallback final : public btCollisionWorld::ContactResultCallback {
public:
    RecoveryCallback(const PhysicsWorld::Impl& world, const PhysicsWorld::Impl::Collider& self)
        : world_(world), self_(self) {
        m_collisionFilterGroup = kMaskSolid;
        m_collisionFilterMask = static_cast<int>(world.layerMatrix[self.layer]);
    }

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        if (!ContactResultCallback::needsCollision(proxy)) return false;
        const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        return object != self_.object.get() &&
               !world_.ignores(self_, PhysicsWorld::Impl::slotOf(object));
    }

    btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* a, int, int,
                             const btCollisionObjectWrapper* b, int, int) override {
        const float depth = -point.getDistance();
        if (depth <= kPenetrationSlop) return 0.0f;
        // The normal points from b to a.
        const bool selfIsA = a->getCollisionObject() == self_.object.get();
        const btCollisionObject* other =
            selfIsA ? b->getCollisionObject() : a->getCollisionObject();
        const btVector3 out = selfIsA ? point.m_normalWorldOnB : -point.m_normalWorldOnB;
        for (Push& push : pushes) {
            if (push.object == other) {
                if (depth > push.depth) push = {other, out, depth};
                return 0.0f;
            }
        }
        pushes.push_back({other, out, depth});
        return 0.0f;
    }

    static constexpr float kPenetrationSlop = 1e-4f;

    struct Push {
        const btCollisionObject* object;
        btVector3 direction;
        float depth;
    };
    std::vector<Push> pushes;

private:
    const PhysicsWorld::Impl& world_;
    const PhysicsWorld::Impl::Collider& self_;
};

// One move of one character.
class CharacterMover {
public:
    CharacterMover(PhysicsWorld::Impl& world, PhysicsWorld::Impl::Collider& collider)
        : world_(world),
          c_(collider),
          ch_(*collider.character),
          shape_(static_cast<const btConvexShape*>(collider.object->getCollisionShape())) {}

    struct Result {
        btVector3 end{0.0f, 0.0f, 0.0f};
        CollisionFlags flags = CollisionFlags::None;
        bool stepped = false;      // the step lift was used
        bool overclimbed = false;  // the lift carried it somewhere it may not walk to
    };

    // Pushes the capsule at `centre` out of what it overlaps.
    void recover(btVector3& centre) {
        for (int i = 0; i < kMaxRecoveryIterations; ++i) {
            c_.object->setWorldTransform(btTransform(btQuaternion::getIdentity(), centre));
            RecoveryCallback callback(world_, c_);
            world_.world->contactTest(c_.object.get(), callback);
            if (callback.pushes.empty()) break;
            for (const auto& push : callback.pushes) {
                centre += push.direction * (push.depth + ch_.skinWidth);
            }
        }
    }

    Result move(const btVector3& start, const Vec3& displacement, bool allowStep) {
        Result result;
        btVector3 pos = start;
        const float dy = displacement.y;
        const btVector3 horizontal(displacement.x, 0.0f, displacement.z);
        const bool walking =
            ch_.grounded && dy <= 0.0f && horizontal.length2() > kMinMove * kMinMove;
        const float stepUp = allowStep && walking ? ch_.stepOffset : 0.0f;

        // Up: the rising part of the move, plus the lift that carries the capsule over ledges.
        const float rise = std::max(dy, 0.0f) + stepUp;
        float lifted = 0.0f;
        if (rise > kMinMove) {
            const SweepHit hit = sweep(pos, kUp, rise);
            lifted = hit.hit ? std::max(0.0f, advance(kUp, hit, rise)) : rise;
            pos += kUp * lifted;
            if (hit.hit && dy > 0.0f && lifted < dy) result.flags |= CollisionFlags::Above;
        }
        const float stepLifted = stepUp > 0.0f ? lifted : 0.0f;
        result.stepped = stepUp > 0.0f;

        // Sides.
        if (horizontal.length2() > kMinMove * kMinMove && slide(pos, horizontal, true)) {
            result.flags |= CollisionFlags::Sides;
        }

        // Down: undo the lift, fall by the sinking part, snap onto ground within the step offset.
        const float sink = stepLifted + std::max(-dy, 0.0f);
        const float snap = ch_.grounded && dy <= 0.0f ? ch_.stepOffset : 0.0f;
        const float reach = sink + snap;
        bool landedSteep = false;
        bool landedTooHigh = false;
        if (reach > kMinMove) {
            const SweepHit hit = sweep(pos, -kUp, reach);
            const bool walkable = hit.hit && isWalkable(hit);
            if (hit.hit && (hit.distance <= sink + ch_.skinWidth + kMinMove || walkable)) {
                const float moved = advance(-kUp, hit, reach);
                pos -= kUp * moved;
                result.flags |= CollisionFlags::Below;
                // Resting on a ledge higher than the step offset above the feet: the lift let
                // the capsule's round bottom slip over a ledge it may not climb.
                const float startFeet = start.y() - 0.5f * ch_.height;
                landedTooHigh = hit.point.y() > startFeet + ch_.stepOffset + kClimbTolerance;
                if (!walkable) {
                    landedSteep = true;
                    // Too steep to stand on: what is left of the fall slides down it.
                    const float rest = sink - moved;
                    if (rest > kMinMove) slide(pos, -kUp * rest, false);
                }
            } else {
                pos -= kUp * sink;
            }
        }

        result.end = pos;
        result.overclimbed =
            result.stepped &&
            (landedTooHigh || (landedSteep && pos.y() > start.y() + kClimbTolerance));
        return result;
    }

    bool sawPenetration() const { return sawPenetration_; }

private:
    // Sweeps `length` along the unit `dir`, and the skin width further, so that a move ending
    // within the skin of a surface finds it.
    SweepHit sweep(const btVector3& from, const btVector3& dir, float length) {
        const float reach = length + ch_.skinWidth;
        SweepCallback callback(world_, c_, dir);
        world_.world->convexSweepTest(shape_, btTransform(btQuaternion::getIdentity(), from),
                                      btTransform(btQuaternion::getIdentity(), from + dir * reach),
                                      callback);
        SweepHit hit = callback.hit;
        if (hit.hit) {
            hit.distance = hit.fraction * reach;
            if (hit.fraction <= 0.0f) sawPenetration_ = true;
        }
        return hit;
    }

    // How far to go along `dir`, at most `length`, to stay the skin width off `hit`'s surface.
    // Negative when the capsule already is closer: it then backs off by up to the skin width.
    float advance(const btVector3& dir, const SweepHit& hit, float length) const {
        const float approach = std::max(-dir.dot(hit.normal), kMinApproach);
        return std::clamp(hit.distance - ch_.skinWidth / approach, -ch_.skinWidth, length);
    }

    // Moves `pos` by `motion`, sliding along the planes it meets. Side passes treat every plane as
    // vertical so that walls and steep slopes never lift the capsule. True when anything was hit.
    bool slide(btVector3& pos, btVector3 motion, bool sidePass) {
        const btVector3 original = motion;
        btVector3 lastPlane(0.0f, 0.0f, 0.0f);
        bool hitAny = false;
        for (int i = 0; i < kMaxSlideIterations; ++i) {
            const float length = motion.length();
            if (length < kMinMove) break;
            const btVector3 dir = motion / length;
            const SweepHit hit = sweep(pos, dir, length);
            if (!hit.hit) {
                pos += motion;
                break;
            }
            hitAny = true;
            const float moved = advance(dir, hit, length);
            pos += dir * moved;

            btVector3 plane = hit.normal;
            if (sidePass) {
                plane.setY(0.0f);
                plane = plane.length2() > 1e-6f ? plane.normalized() : hit.normal;
            }
            btVector3 rest = dir * (length - moved);
            const float into = rest.dot(plane);
            if (into < 0.0f) rest -= plane * into;
            if (!lastPlane.isZero() && rest.dot(lastPlane) < 0.0f) {
                // Pushed back into the previous plane: follow the crease of the two.
                btVector3 crease = lastPlane.cross(plane);
                if (sidePass || crease.length2() < 1e-8f) break;
                crease.normalize();
                rest = crease * rest.dot(crease);
            }
            if (rest.dot(original) <= 0.0f) break;
            lastPlane = plane;
            motion = rest;
        }
        return hitAny;
    }

    // Ground under a contact is walkable when its normal is within the slope limit. An edge's
    // contact normal leans even when the top beside it is flat (a stair's nose), so a leaning
    // contact is judged by the surface just past the contact point, away from the capsule.
    bool isWalkable(const SweepHit& hit) const {
        if (hit.normal.y() >= ch_.cosSlopeLimit - kWalkableEpsilon) return true;
        btVector3 away(-hit.normal.x(), 0.0f, -hit.normal.z());
        if (away.length2() < 1e-8f) return false;
        away.normalize();
        // From high enough to start above any slope the probe can judge, never under it.
        const btVector3 beside = hit.point + away * kProbeOffset;
        const btVector3 from = beside + kUp * (kProbeOffset * kMaxProbeSlopeTan);
        const btVector3 to = beside - kUp * (kProbeOffset * kMaxProbeSlopeTan);
        ProbeCallback probe(world_, c_, from, to);
        world_.world->rayTest(from, to, probe);
        if (!probe.hasHit() || probe.m_hitNormalWorld.length2() < 1e-12f) return false;
        return probe.m_hitNormalWorld.normalized().y() >= ch_.cosSlopeLimit - kWalkableEpsilon;
    }

    PhysicsWorld::Impl& world_;
    PhysicsWorld::Impl::Collider& c_;
    CharacterState& ch_;
    const btConvexShape* shape_;
    bool sawPenetration_ = false;
};

}  // namespace

CollisionFlags PhysicsWorld::Impl::moveCharacter(uint32_t slot, const Vec3& displacement) {
    flush();
    Collider& c = slots[slot];
    CharacterState& ch = *c.character;
    CharacterMover mover(*this, c);

    btVector3 start = toBt(ch.position + ch.center);
    if (ch.needsRecovery) {
        mover.recover(start);
        ch.needsRecovery = false;
    }
    CharacterMover::Result result = mover.move(start, displacement, true);
    if (result.overclimbed) {
        result = mover.move(start, displacement, false);
    } else if (result.stepped && hasAny(result.flags, CollisionFlags::Sides)) {
        // The lift can also be what blocks the way (an overhang at head height): keep whichever
        // gets further.
        const btVector3 wanted(displacement.x, 0.0f, displacement.z);
        const CharacterMover::Result level = mover.move(start, displacement, false);
        if ((level.end - start).dot(wanted) > (result.end - start).dot(wanted) + kMinMove) {
            result = level;
        }
    }

    ch.position = toVec(result.end) - ch.center;
    ch.flags = result.flags;
    ch.grounded = hasAny(result.flags, CollisionFlags::Below);
    ch.needsRecovery = mover.sawPenetration();
    c.position = ch.position;
    applyTransform(c);
    markDirty(slot);
    return result.flags;
}

// ------------------------------------------------------------------------------------------------
// Public character calls

namespace {

bool validCharacterShape(float radius, float height, std::string_view where) {
    if (std::isfinite(radius) && radius > 0.0f && std::isfinite(height) && height >= 0.0f) {
        return true;
    }
    logError(where, "character radius must be finite and positive, height finite");
    return false;
}

PhysicsWorld::Impl::Collider* characterOf(PhysicsWorld::Impl& w, ColliderId id,
                                          std::string_view where) {
    PhysicsWorld::Impl::Collider* c = w.get(id, where);
    if (c && !c->character) {
        logError(where, "collider " + std::to_string(id.index) + " is not a character");
        return nullptr;
    }
    return c;
}

void syncCapsuleDesc(PhysicsWorld::Impl::Collider& c) {
    const CharacterState& ch = *c.character;
    c.shapeDesc = CapsuleShape{ch.center, ch.radius, std::max(ch.height, 2.0f * ch.radius), 1};
}

}  // namespace

ColliderId PhysicsWorld::createCharacter(const CharacterDesc& desc) {
    constexpr std::string_view kWhere = "createCharacter";
    if (!validCharacterShape(desc.radius, desc.height, kWhere)) return {};
    if (!std::isfinite(desc.stepOffset) || desc.stepOffset < 0.0f ||
        !std::isfinite(desc.slopeLimitDeg) || desc.slopeLimitDeg < 0.0f ||
        desc.slopeLimitDeg > 90.0f || !std::isfinite(desc.skinWidth) || desc.skinWidth <= 0.0f ||
        !finiteVec(desc.center) || !finiteVec(desc.position)) {
        logError(kWhere,
                 "step offset must be >= 0, slope limit in 0..90 degrees, skin width > 0 and "
                 "centre and position finite");
        return {};
    }
    if (desc.layer < 0 || desc.layer >= layers::kCount) {
        logError(kWhere, "layer " + std::to_string(desc.layer) + " is outside 0..31");
        return {};
    }

    ColliderDesc base;
    base.shape = CapsuleShape{desc.center, desc.radius, desc.height, 1};
    base.enabled = desc.enabled;
    base.mover = true;
    base.layer = desc.layer;
    base.userData = desc.userData;
    base.position = desc.position;
    const ColliderId id = createCollider(base);
    if (!id) return {};

    Impl& w = *impl_;
    Impl::Collider& c = w.slots[id.index];
    auto ch = std::make_unique<CharacterState>();
    ch->radius = desc.radius;
    ch->height = std::max(desc.height, 2.0f * desc.radius);
    ch->center = desc.center;
    ch->stepOffset = desc.stepOffset;
    ch->slopeLimitDeg = desc.slopeLimitDeg;
    ch->cosSlopeLimit = std::cos(glm::radians(desc.slopeLimitDeg));
    ch->skinWidth = desc.skinWidth;
    ch->position = desc.position;
    c.character = std::move(ch);
    c.rotation = kQuatIdentity;
    w.buildShape(c, kWhere);
    w.applyTransform(c);
    w.markDirty(id.index);
    return id;
}

bool PhysicsWorld::isCharacter(ColliderId id) const {
    const Impl::Collider* c = impl_->find(id);
    return c && c->character;
}

CollisionFlags PhysicsWorld::move(ColliderId character, const Vec3& displacement) {
    Impl::Collider* c = characterOf(*impl_, character, "move");
    if (!c) return CollisionFlags::None;
    if (!finiteVec(displacement)) {
        logError("move", "displacement is not finite");
        return CollisionFlags::None;
    }
    if (!c->enabled) return CollisionFlags::None;
    return impl_->moveCharacter(character.index, displacement);
}

bool PhysicsWorld::isGrounded(ColliderId character) const {
    const Impl::Collider* c = impl_->find(character);
    return c && c->character && c->character->grounded;
}

CollisionFlags PhysicsWorld::collisionFlags(ColliderId character) const {
    const Impl::Collider* c = impl_->find(character);
    return c && c->character ? c->character->flags : CollisionFlags::None;
}

Vec3 PhysicsWorld::characterPosition(ColliderId character) const {
    const Impl::Collider* c = impl_->find(character);
    return c && c->character ? c->character->position : Vec3(0.0f);
}

void PhysicsWorld::setCharacterPosition(ColliderId character, const Vec3& position) {
    Impl::Collider* c = characterOf(*impl_, character, "setCharacterPosition");
    if (!c) return;
    if (!finiteVec(position)) {
        logError("setCharacterPosition", "position is not finite");
        return;
    }
    if (c->character->position == position) return;
    c->character->position = position;
    c->character->needsRecovery = true;
    c->position = position;
    impl_->applyTransform(*c);
    impl_->markDirty(character.index);
}

std::optional<CharacterDesc> PhysicsWorld::characterDesc(ColliderId character) const {
    const Impl::Collider* c = impl_->find(character);
    if (!c || !c->character) return std::nullopt;
    const CharacterState& ch = *c->character;
    CharacterDesc desc;
    desc.radius = ch.radius;
    desc.height = ch.height;
    desc.center = ch.center;
    desc.stepOffset = ch.stepOffset;
    desc.slopeLimitDeg = ch.slopeLimitDeg;
    desc.skinWidth = ch.skinWidth;
    desc.layer = c->layer;
    desc.userData = c->userData;
    desc.enabled = c->enabled;
    desc.position = ch.position;
    return desc;
}

namespace {

void reshape(PhysicsWorld::Impl& w, PhysicsWorld::Impl::Collider& c, uint32_t slot,
             std::string_view where) {
    CharacterState& ch = *c.character;
    ch.height = std::max(ch.height, 2.0f * ch.radius);
    ch.needsRecovery = true;
    syncCapsuleDesc(c);
    w.buildShape(c, where);
    w.applyTransform(c);
    w.markDirty(slot);
}

}  // namespace

void PhysicsWorld::setCharacterRadius(ColliderId character, float radius) {
    constexpr std::string_view kWhere = "setCharacterRadius";
    Impl::Collider* c = characterOf(*impl_, character, kWhere);
    if (!c || !validCharacterShape(radius, c->character->height, kWhere)) return;
    c->character->radius = radius;
    reshape(*impl_, *c, character.index, kWhere);
}

void PhysicsWorld::setCharacterHeight(ColliderId character, float height) {
    constexpr std::string_view kWhere = "setCharacterHeight";
    Impl::Collider* c = characterOf(*impl_, character, kWhere);
    if (!c || !validCharacterShape(c->character->radius, height, kWhere)) return;
    c->character->height = height;
    reshape(*impl_, *c, character.index, kWhere);
}

void PhysicsWorld::setCharacterCenter(ColliderId character, const Vec3& center) {
    constexpr std::string_view kWhere = "setCharacterCenter";
    Impl::Collider* c = characterOf(*impl_, character, kWhere);
    if (!c) return;
    if (!finiteVec(center)) {
        logError(kWhere, "centre is not finite");
        return;
    }
    c->character->center = center;
    reshape(*impl_, *c, character.index, kWhere);
}

void PhysicsWorld::setCharacterStepOffset(ColliderId character, float stepOffset) {
    Impl::Collider* c = characterOf(*impl_, character, "setCharacterStepOffset");
    if (!c) return;
    if (!std::isfinite(stepOffset) || stepOffset < 0.0f) {
        logError("setCharacterStepOffset", "step offset must be finite and not negative");
        return;
    }
    c->character->stepOffset = stepOffset;
}

void PhysicsWorld::setCharacterSlopeLimit(ColliderId character, float slopeLimitDeg) {
    Impl::Collider* c = characterOf(*impl_, character, "setCharacterSlopeLimit");
    if (!c) return;
    if (!std::isfinite(slopeLimitDeg) || slopeLimitDeg < 0.0f || slopeLimitDeg > 90.0f) {
        logError("setCharacterSlopeLimit", "slope limit must be in 0..90 degrees");
        return;
    }
    c->character->slopeLimitDeg = slopeLimitDeg;
    c->character->cosSlopeLimit = std::cos(glm::radians(slopeLimitDeg));
}

}  // namespace engine
