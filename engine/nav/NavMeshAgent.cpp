/*
 * Keeps one game object and one crowd agent in step. Enabling registers with the navigation system
 * and places the agent; around each crowd step, beforeStep pushes changed fields and outside moves
 * into the crowd, and afterStep copies the resulting pose back to the object. An empty id_ means
 * the agent is not on the mesh, and the getters then fall back to zero, false or the object's own
 * position.
 */
#include "engine/nav/NavMeshAgent.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/math/Math.h"
#include "engine/nav/NavigationSystem.h"

namespace engine {

NavMeshAgent::~NavMeshAgent() {
    release();
}

// angularSpeed is left out because the crowd does not turn the object; afterStep does that itself.
NavAgentParams NavMeshAgent::params() const {
    NavAgentParams p;
    p.radius = radius;
    p.height = height;
    p.maxSpeed = speed;
    p.maxAcceleration = acceleration;
    p.stoppingDistance = stoppingDistance;
    return p;
}

// The shared_ptr is let go on return, so use the pointer at once and do not store it.
NavCrowd* NavMeshAgent::crowd() const {
    std::shared_ptr<NavigationSystem> sys = system_.lock();
    return sys ? sys->crowd() : nullptr;
}

void NavMeshAgent::OnEnable() {
    NavigationSystem* sys = system_.connect(
        *this,
        "navigation: an agent was enabled in a world without a navigation system; "
        "it stays off the mesh (install the world services first)",
        "navigation: the navigation system must be made by NavigationSystem::install");
    if (!sys) return;
    // Registered before and regardless of placement: an agent that finds no mesh stays in the
    // system's list without an id.
    sys->add(*this);
    place(*sys);
}

void NavMeshAgent::OnDisable() {
    release();
}

// unplace needs both the id and the system, so it runs before either is reset. The id is dropped
// even when the system is already gone, since it means nothing to another crowd.
void NavMeshAgent::release() {
    if (std::shared_ptr<NavigationSystem> sys = system_.lock()) {
        unplace(*sys);
        sys->remove(*this);
    }
    id_.reset();
    system_.reset();
}

// Forgets the old id without removing it from the crowd, so a caller whose agent is still there
// must unplace it first. The crowd pointer is fetched only after a possible growCrowd, so that it
// is the one in use afterwards.
void NavMeshAgent::place(NavigationSystem& system) {
    id_.reset();
    if (system.crowd() && system.crowd()->agentCount() >= system.crowd()->capacity())
        system.growCrowd();
    NavCrowd* c = system.crowd();
    if (!c) return;
    Transform& t = transform();
    id_ = c->addAgent(t.position(), params());
    if (!id_) return;
    applied_ = params();
    appliedStopped_ = false;
    if (isStopped) {
        c->setStopped(*id_, true);
        appliedStopped_ = true;
    }
    if (updatePosition) t.setPosition(c->position(*id_));
    // Recorded after the snap to the mesh; otherwise the next beforeStep would take this move for
    // one made by outside code and warp the agent.
    poseVersion_ = t.version();
    posedAt_ = t.position();
}

void NavMeshAgent::unplace(NavigationSystem& system) {
    if (id_)
        if (NavCrowd* c = system.crowd()) c->removeAgent(*id_);
    id_.reset();
}

void NavMeshAgent::beforeStep(NavigationSystem& system) {
    NavCrowd* c = system.crowd();
    if (!id_ || !c) return;
    const NavAgentParams p = params();
    if (p.radius != applied_.radius || p.height != applied_.height ||
        p.maxSpeed != applied_.maxSpeed || p.maxAcceleration != applied_.maxAcceleration ||
        p.stoppingDistance != applied_.stoppingDistance) {
        c->setParams(*id_, p);  // refused values are logged once, then kept as applied
        applied_ = p;
    }
    if (isStopped != appliedStopped_) {
        c->setStopped(*id_, isStopped);
        appliedStopped_ = isStopped;
    }
    Transform& t = transform();
    if (updatePosition && t.version() != poseVersion_) {
        // Code moved the object: the agent goes where it was put (when that is on the mesh).
        // A change of rotation alone (a soldier turning to aim) keeps the agent walking.
        const Vec3 p = t.position();
        // The limit is a squared distance: 1e-8 stands for 0.1 mm, so a 1 mm move (1e-6) warps and
        // a pure turn (0) does not. The pose is recorded whatever warp returns, so a refused move
        // is not tried again, and afterStep puts the object back at the crowd's position.
        if (math::sqrMagnitude(p - posedAt_) > 1e-8f) c->warp(*id_, p);
        poseVersion_ = t.version();
        posedAt_ = p;
    }
}

void NavMeshAgent::afterStep(float dt) {
    NavCrowd* c = crowd();
    if (!id_ || !c) return;
    Transform& t = transform();
    if (updatePosition) t.setPosition(c->position(*id_));
    if (updateRotation && angularSpeed > 0.0f) {
        Vec3 v = c->velocity(*id_);
        v.y = 0.0f;
        // Below 0.01 m/s (1e-4 squared) the direction is mostly noise, and a zero vector has none,
        // so the object keeps its facing. Dropping y above keeps it upright on ramps.
        if (math::sqrMagnitude(v) > 1e-4f) {
            const Quat target = math::lookRotation(math::normalized(v), kVecUp);
            // A cap per step, not a fixed turn: 120 degrees/s over 0.02 s allows up to 2.4
            // degrees.
            t.setRotation(math::rotateTowards(t.rotation(), target, angularSpeed * dt));
        }
    }
    poseVersion_ = t.version();
    posedAt_ = t.position();
}

bool NavMeshAgent::setDestination(const Vec3& target) {
    std::shared_ptr<NavigationSystem> sys = system_.lock();
    NavCrowd* c = sys ? sys->crowd() : nullptr;
    if (!id_ || !c) {
        // Logs once per component, so a script that calls this every frame does not flood the log.
        if (!warnedOffMesh_) {
            warnedOffMesh_ = true;
            Log::warning("navigation: " + gameObject().name() +
                         ": setDestination on an agent that is not on the navigation mesh");
        }
        return false;
    }
    beforeStep(*sys);  // the path starts where code may have just put the object
    return c->setDestination(*id_, target);
}

Vec3 NavMeshAgent::destination() const {
    NavCrowd* c = crowd();
    if (id_ && c)
        if (std::optional<Vec3> d = c->destination(*id_)) return *d;
    return transform().position();
}

void NavMeshAgent::resetPath() {
    if (NavCrowd* c = crowd(); c && id_) c->resetPath(*id_);
}

bool NavMeshAgent::warp(const Vec3& position) {
    std::shared_ptr<NavigationSystem> sys = system_.lock();
    NavCrowd* c = sys ? sys->crowd() : nullptr;
    if (!c) return false;
    Transform& t = transform();
    // place() reads the object's position, so the object has to move first; it is put back if no
    // mesh point is found there.
    if (!id_) {
        const Vec3 was = t.position();
        t.setPosition(position);
        place(*sys);
        if (!id_) {
            t.setPosition(was);
            return false;
        }
        return true;
    }
    if (!c->warp(*id_, position)) return false;
    if (updatePosition) t.setPosition(c->position(*id_));
    poseVersion_ = t.version();
    posedAt_ = t.position();
    return true;
}

bool NavMeshAgent::isOnNavMesh() const {
    NavCrowd* c = crowd();
    return id_ && c && c->isOnMesh(*id_);
}

bool NavMeshAgent::hasPath() const {
    NavCrowd* c = crowd();
    return id_ && c && c->hasPath(*id_);
}

bool NavMeshAgent::pathPending() const {
    NavCrowd* c = crowd();
    return id_ && c && c->pathPending(*id_);
}

bool NavMeshAgent::isPathPartial() const {
    NavCrowd* c = crowd();
    return id_ && c && c->isPathPartial(*id_);
}

// 0 is also the answer off the mesh, so it does not prove arrival by itself; check isOnNavMesh()
// too.
float NavMeshAgent::remainingDistance() const {
    NavCrowd* c = crowd();
    return id_ && c ? c->remainingDistance(*id_) : 0.0f;
}

Vec3 NavMeshAgent::velocity() const {
    NavCrowd* c = crowd();
    return id_ && c ? c->velocity(*id_) : Vec3(0.0f);
}

Vec3 NavMeshAgent::desiredVelocity() const {
    NavCrowd* c = crowd();
    return id_ && c ? c->desiredVelocity(*id_) : Vec3(0.0f);
}

Vec3 NavMeshAgent::steeringTarget() const {
    NavCrowd* c = crowd();
    return id_ && c ? c->steeringTarget(*id_) : transform().position();
}

Vec3 NavMeshAgent::nextPosition() const {
    NavCrowd* c = crowd();
    return id_ && c ? c->position(*id_) : transform().position();
}

}  // namespace engine
