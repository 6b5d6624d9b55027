/*
 * Wraps a DetourCrowd and pairs each Detour agent with a slot at the same index. The slot holds
 * what Detour does not track: the caller's parameters, the destination as given, the stopped and
 * arrived flags, and a generation that exposes stale ids. Calls that change an agent look up its
 * slot first, then hand Detour freshly converted parameters or a move request. update() steps
 * Detour, then reads its corners back to switch the final approach and detect arrival. The readers
 * combine slot flags with Detour's target state, so the two must be changed together.
 */
#include "engine/nav/NavCrowd.h"

#include <DetourCommon.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>
#include <vector>

#include "engine/core/Log.h"
#include "engine/nav/detail/NavDetour.h"

namespace engine {
namespace {

using namespace nav_detail;

// The error text in create() spells this limit out as 4096, so change both together.
constexpr int kMaxCrowdAgents = 4096;
// Neighbours and walls within this many radii take part in avoidance; corridors are shortcut
// over this many radii. Scaled by radius so that a crowd of small and large agents behaves alike.
constexpr float kCollisionRangeRadii = 12.0f;
// With a radius of 0.5 m, avoidance looks 6 m around the agent and corridors are shortcut over 15
// m; a zero radius counts as 0.1 m and gives 1.2 m and 3 m.
constexpr float kPathOptimizationRadii = 30.0f;
constexpr float kMinRangeRadius = 0.1f;  // [m] a zero radius still needs positive ranges
// The final approach (no avoidance) covers Detour's slow-down zone (two radii) and a little more.
constexpr float kFinalApproachRadii = 3.0f;
constexpr float kMinFinalApproach = 1.0f;  // [m]

// Sampling patterns for the three avoidance qualities (Detour's adaptive sampler: directions
// per ring, rings, refinement depth). The other weights keep Detour's defaults. Direction
// counts must be odd: with an even count this Detour version leaves one sample of its pattern
// uninitialized, and runs stop repeating.
struct AvoidancePattern {
    unsigned char divs, rings, depth;
};
// Ordered Low, Medium, High. toDetour picks an entry by the enum value minus one, and create()
// copies entry i to Detour's avoidance slot i, so the order must match the enum.
constexpr AvoidancePattern kAvoidancePatterns[] = {{5, 1, 2}, {7, 2, 2}, {7, 3, 3}};
static_assert(kAvoidancePatterns[0].divs % 2 == 1 && kAvoidancePatterns[1].divs % 2 == 1 &&
              kAvoidancePatterns[2].divs % 2 == 1);

bool finite3(Vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// These are the states between a move request and its finished route. A failed request is not
// pending, which lets pathPending() end even when no route was found.
bool pendingState(unsigned char s) {
    return s == DT_CROWDAGENT_TARGET_REQUESTING || s == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
           s == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
}

// Returns a message for the first field out of range, or an empty string when all pass. Each float
// is tested with isfinite first, because a NaN makes every comparison false and would slip past
// the range checks.
std::string paramsProblem(const NavAgentParams& p, float maxRadius) {
    char buf[160];
    auto bad = [&](const char* field, float v, const char* limit) {
        std::snprintf(buf, sizeof buf, "navigation agent: %s is %g, must be %s", field, double(v),
                      limit);
        return std::string(buf);
    };
    if (!std::isfinite(p.radius) || p.radius < 0.0f || p.radius > maxRadius)
        return bad("radius", p.radius, "in [0, the crowd's maxAgentRadius]");
    if (!std::isfinite(p.height) || p.height <= 0.0f) return bad("height", p.height, "> 0");
    if (!std::isfinite(p.maxSpeed) || p.maxSpeed < 0.0f) return bad("maxSpeed", p.maxSpeed, ">= 0");
    if (!std::isfinite(p.maxAcceleration) || p.maxAcceleration < 0.0f)
        return bad("maxAcceleration", p.maxAcceleration, ">= 0");
    if (!std::isfinite(p.separationWeight) || p.separationWeight < 0.0f)
        return bad("separationWeight", p.separationWeight, ">= 0");
    if (!std::isfinite(p.stoppingDistance) || p.stoppingDistance < 0.0f)
        return bad("stoppingDistance", p.stoppingDistance, ">= 0");
    // A value cast from outside the enum would select a pattern past the three that exist.
    if (p.avoidance > NavAvoidance::High)
        return bad("avoidance", float(int(p.avoidance)), "None..High");
    return {};
}

// Builds the complete Detour parameter set from the slot's view of the agent. It is rebuilt
// whenever the parameters, the stopped flag or the final approach change, so no caller has to
// patch single flags.
dtCrowdAgentParams toDetour(const NavAgentParams& p, bool stopped, bool finalApproach) {
    dtCrowdAgentParams d{};
    d.radius = p.radius;
    d.height = p.height;
    d.maxAcceleration = p.maxAcceleration;
    // A stopped agent keeps its corridor but may not move: Detour scales every desired velocity
    // (path, separation, avoidance) by the max speed.
    d.maxSpeed = stopped ? 0.0f : p.maxSpeed;
    const float rangeRadius = std::max(p.radius, kMinRangeRadius);
    d.collisionQueryRange = rangeRadius * kCollisionRangeRadii;
    d.pathOptimizationRange = rangeRadius * kPathOptimizationRadii;
    d.separationWeight = p.separationWeight;
    d.updateFlags = DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;
    if (p.anticipateTurns) d.updateFlags |= DT_CROWD_ANTICIPATE_TURNS;
    if (p.separationWeight > 0.0f && !finalApproach) d.updateFlags |= DT_CROWD_SEPARATION;
    if (p.avoidance != NavAvoidance::None && !finalApproach) {
        d.updateFlags |= DT_CROWD_OBSTACLE_AVOIDANCE;
        // None has no pattern, so Low (1) maps to slot 0 and High (3) to slot 2.
        d.obstacleAvoidanceType = static_cast<unsigned char>(int(p.avoidance) - 1);
    }
    // Velocity sampling divides by the max speed: an agent that may not move does not steer.
    if (d.maxSpeed <= 0.0f)
        d.updateFlags &=
            static_cast<unsigned char>(~(DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION));
    // All agents share filter 0, the one create() fills with the filter also used for snapping
    // positions.
    d.queryFilterType = 0;
    d.userData = nullptr;
    return d;
}

// Clears the actual, the adjusted and the desired velocity together with the pending displacement,
// so nothing left over from the last step carries the agent on.
void zeroMotion(dtCrowdAgent& ag) {
    for (int i = 0; i < 3; ++i) ag.vel[i] = ag.nvel[i] = ag.dvel[i] = ag.disp[i] = 0.0f;
    ag.desiredSpeed = 0.0f;
}

}  // namespace

struct NavCrowd::Impl {
    struct Slot {
        // Survives reuse of the slot and goes up on removal; an id is valid only while its
        // generation equals this one.
        std::uint32_t generation = 0;
        bool used = false;
        bool stopped = false;
        // Stays true after arrival, so destination() still answers; hasPath() tells the two apart
        // through `arrived`.
        bool hasDestination = false;
        bool arrived = false;
        bool finalApproach =
            false;  // avoidance and separation off for the last metres (see update)
        NavAgentParams params;
        Vec3 destination{0.0f};
        // Remaining distance, computed on demand once per update.
        mutable bool remainingValid = false;
        mutable float remaining = 0.0f;
    };

    NavMesh::Impl* mesh = nullptr;
    CrowdPtr crowd;
    NavCrowdSettings settings;
    dtQueryFilter filter;
    std::vector<Slot> slots;
    int count = 0;
    int highWater = 0;                    // slots at and past this index are unused
    // Even the const remainingDistance() writes here, so calls on one crowd must not run on two
    // threads at once. It is kept between calls to reuse its memory.
    mutable std::vector<float> straight;  // scratch for remainingDistance
    mutable std::vector<dtPolyRef> straightRefs;

    // The gate for every id from outside: it returns null for an index out of range, a free slot
    // or an older generation. After removing {3, 0} the slot's generation is 1, so that id no
    // longer matches even when a new agent takes index 3.
    const Slot* slot(NavAgentId id) const {
        if (id.index < 0 || id.index >= int(slots.size())) return nullptr;
        const Slot& s = slots[std::size_t(id.index)];
        return s.used && s.generation == id.generation ? &s : nullptr;
    }
    Slot* slot(NavAgentId id) { return const_cast<Slot*>(std::as_const(*this).slot(id)); }
    // Does no checking of its own; call it, like editable(), only once slot(id) has succeeded.
    const dtCrowdAgent* agent(NavAgentId id) const { return crowd->getAgent(id.index); }
    dtCrowdAgent* editable(NavAgentId id) { return crowd->getEditableAgent(id.index); }

    // Corner path length from the agent's position; `complete` when it reaches the path's end.
    static float cornerDistance(const dtCrowdAgent& ag, bool& complete) {
        const float* pos = ag.npos;
        // With no corners there is nothing to sum, so the straight line to the corridor's target
        // counts as the whole path.
        if (ag.ncorners == 0) {
            complete = true;
            return dtVdist(pos, ag.corridor.getTarget());
        }
        float d = dtVdist(pos, &ag.cornerVerts[0]);
        for (int i = 1; i < ag.ncorners; ++i)
            d += dtVdist(&ag.cornerVerts[(i - 1) * 3], &ag.cornerVerts[i * 3]);
        // Detour marks the corner that ends the path. Without that mark the list stops early and
        // the sum is only a lower bound on the remaining distance.
        complete = (ag.cornerFlags[ag.ncorners - 1] & DT_STRAIGHTPATH_END) != 0;
        return d;
    }

    // The whole straight path along the corridor, for when the crowd's few corners stop short.
    float corridorDistance(const dtCrowdAgent& ag) const {
        const dtPathCorridor& c = ag.corridor;
        // A string-pulled path turns at most once per crossing between polygons, plus its two
        // ends, so this is enough: 5 polygons give room for 7 points, or 21 floats.
        const int maxPoints = c.getPathCount() + 2;
        straight.resize(std::size_t(maxPoints) * 3);
        int n = 0;
        crowd->getNavMeshQuery()->findStraightPath(c.getPos(), c.getTarget(), c.getPath(),
                                                   c.getPathCount(), straight.data(), nullptr,
                                                   nullptr, &n, maxPoints);
        // If the query yields no points, fall back to the straight-line distance rather than
        // report zero, which would read as arrived.
        if (n == 0) return dtVdist(ag.npos, c.getTarget());
        float d = dtVdist(ag.npos, &straight[0]);
        for (int i = 1; i < n; ++i)
            d += dtVdist(&straight[std::size_t(i - 1) * 3], &straight[std::size_t(i) * 3]);
        return d;
    }

    // Tries the corners Detour has already computed and walks the whole corridor only when they
    // stop short of the end.
    float pathDistance(const dtCrowdAgent& ag) const {
        bool complete = false;
        const float corners = cornerDistance(ag, complete);
        return complete ? corners : corridorDistance(ag);
    }
};

// These members are defined here because the unique_ptr needs the complete Impl to destroy it.
NavCrowd::NavCrowd(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
NavCrowd::NavCrowd(NavCrowd&&) noexcept = default;
NavCrowd& NavCrowd::operator=(NavCrowd&&) noexcept = default;
NavCrowd::~NavCrowd() = default;

dtCrowd* NavDetourAccess::crowd(NavCrowd& c) {
    return c.impl_->crowd.get();
}

std::optional<NavCrowd> NavCrowd::create(NavMesh& mesh, const NavCrowdSettings& settings) {
    if (settings.maxAgents < 1 || settings.maxAgents > kMaxCrowdAgents) {
        Log::error("navigation crowd: maxAgents is " + std::to_string(settings.maxAgents) +
                   ", must be in [1, 4096]");
        return std::nullopt;
    }
    if (!std::isfinite(settings.maxAgentRadius) || settings.maxAgentRadius <= 0.0f) {
        Log::error("navigation crowd: maxAgentRadius must be > 0");
        return std::nullopt;
    }
    for (const Vec3& e : {settings.agentSearchHalfExtents, settings.destinationSearchHalfExtents}) {
        if (!finite3(e) || e.x <= 0.0f || e.y <= 0.0f || e.z <= 0.0f) {
            Log::error("navigation crowd: search half extents must be > 0");
            return std::nullopt;
        }
    }
    auto impl = std::make_unique<Impl>();
    impl->mesh = mesh.impl_.get();
    impl->settings = settings;
    impl->crowd.reset(dtAllocCrowd());
    if (!impl->crowd ||
        !impl->crowd->init(settings.maxAgents, settings.maxAgentRadius, impl->mesh->mesh.get())) {
        Log::error("navigation crowd: Detour could not create the crowd (out of memory)");
        return std::nullopt;
    }
    // The same filter goes to Detour and stays here for the snapping searches, so a point is never
    // snapped to a polygon that the agents' own paths would refuse.
    impl->filter = walkFilter();
    *impl->crowd->getEditableFilter(0) = impl->filter;
    // A copy, not a reference: the first pass of the loop overwrites slot 0, from which it was
    // read.
    const dtObstacleAvoidanceParams base = *impl->crowd->getObstacleAvoidanceParams(0);
    for (int i = 0; i < 3; ++i) {
        dtObstacleAvoidanceParams p = base;
        p.adaptiveDivs = kAvoidancePatterns[i].divs;
        p.adaptiveRings = kAvoidancePatterns[i].rings;
        p.adaptiveDepth = kAvoidancePatterns[i].depth;
        impl->crowd->setObstacleAvoidanceParams(i, &p);
    }
    // Sized once to the crowd's capacity, so every index Detour hands out has a slot.
    impl->slots.resize(std::size_t(settings.maxAgents));
    return NavCrowd(std::move(impl));
}

int NavCrowd::capacity() const {
    return impl_->settings.maxAgents;
}
int NavCrowd::agentCount() const {
    return impl_->count;
}

std::optional<NavAgentId> NavCrowd::addAgent(Vec3 position, const NavAgentParams& params) {
    Impl& m = *impl_;
    if (std::string why = paramsProblem(params, m.settings.maxAgentRadius); !why.empty()) {
        Log::warning(why);
        return std::nullopt;
    }
    // A bad position or a full crowd is refused without a log line, unlike bad parameters.
    if (!finite3(position) || m.count >= m.settings.maxAgents) return std::nullopt;
    float nearest[3];
    const dtPolyRef ref =
        findNearestInBox(*m.crowd->getNavMeshQuery(), ptr(position),
                         ptr(m.settings.agentSearchHalfExtents), m.filter, nearest);
    if (ref == 0) return std::nullopt;
    const dtCrowdAgentParams dp = toDetour(params, false, false);
    const int index = m.crowd->addAgent(nearest, &dp);
    if (index < 0) return std::nullopt;
    // Detour places the agent again with its own (coarser) search; keep the polygon found here.
    dtCrowdAgent& ag = *m.crowd->getEditableAgent(index);
    ag.corridor.reset(ref, nearest);
    dtVcopy(ag.npos, nearest);
    // Detour's own search may have missed and left the agent invalid; with the polygon set above
    // it can walk.
    ag.state = DT_CROWDAGENT_STATE_WALKING;
    Impl::Slot& s = m.slots[std::size_t(index)];
    // The reset below would put the generation back to 0 and make ids of earlier agents in this
    // slot valid again, so it is carried across.
    const std::uint32_t generation = s.generation;
    s = Impl::Slot{};
    s.generation = generation;
    s.used = true;
    s.params = params;
    ++m.count;
    // update() visits only the slots below this mark, so it must cover the new index.
    m.highWater = std::max(m.highWater, index + 1);
    return NavAgentId{index, generation};
}

bool NavCrowd::removeAgent(NavAgentId id) {
    Impl& m = *impl_;
    Impl::Slot* s = m.slot(id);
    if (!s) return false;
    m.crowd->removeAgent(id.index);
    s->used = false;
    // Invalidates every copy of the id at once, before the slot can be handed out again.
    ++s->generation;
    // The mark then drops past all free slots at the end: with 0, 1 and 4 in use it is 5, and
    // removing 4 brings it to 2.
    --m.count;
    while (m.highWater > 0 && !m.slots[std::size_t(m.highWater - 1)].used) --m.highWater;
    return true;
}

bool NavCrowd::contains(NavAgentId id) const {
    return impl_->slot(id) != nullptr;
}

bool NavCrowd::setDestination(NavAgentId id, Vec3 destination) {
    Impl& m = *impl_;
    Impl::Slot* s = m.slot(id);
    if (!s || !finite3(destination)) return false;
    float nearest[3];
    const dtPolyRef ref =
        findNearestInBox(*m.crowd->getNavMeshQuery(), ptr(destination),
                         ptr(m.settings.destinationSearchHalfExtents), m.filter, nearest);
    // The slot is written only after both steps succeed, so a refused destination leaves the old
    // one in force.
    if (ref == 0 || !m.crowd->requestMoveTarget(id.index, ref, nearest)) return false;
    s->hasDestination = true;
    s->arrived = false;
    // Keeps the caller's point, not the snapped one; warp() snaps it afresh.
    s->destination = destination;
    s->remainingValid = false;
    return true;
}

void NavCrowd::resetPath(NavAgentId id) {
    Impl& m = *impl_;
    Impl::Slot* s = m.slot(id);
    if (!s) return;
    // Leaves the velocity alone, so the agent brakes within its acceleration limit. A final
    // approach still switched on is ended by the next update(), which sees the agent as no longer
    // moving.
    m.crowd->resetMoveTarget(id.index);
    s->hasDestination = false;
    s->arrived = false;
    s->remainingValid = false;
}

void NavCrowd::setStopped(NavAgentId id, bool stopped) {
    Impl& m = *impl_;
    Impl::Slot* s = m.slot(id);
    if (!s || s->stopped == stopped) return;
    s->stopped = stopped;
    const dtCrowdAgentParams dp = toDetour(s->params, stopped, s->finalApproach);
    m.crowd->updateAgentParameters(id.index, &dp);
    // A max speed of zero alone would only brake the agent: from 3.5 m/s at 8 m/s^2 that takes
    // about 0.44 s.
    if (stopped) zeroMotion(*m.editable(id));
}

bool NavCrowd::setParams(NavAgentId id, const NavAgentParams& params) {
    Impl& m = *impl_;
    Impl::Slot* s = m.slot(id);
    if (!s) return false;
    if (std::string why = paramsProblem(params, m.settings.maxAgentRadius); !why.empty()) {
        Log::warning(why);
        return false;
    }
    // Nothing is stored until the check has passed. The stopped flag and the final approach are
    // carried into the new Detour parameters, so changing them does not set a stopped agent
    // walking.
    s->params = params;
    const dtCrowdAgentParams dp = toDetour(params, s->stopped, s->finalApproach);
    m.crowd->updateAgentParameters(id.index, &dp);
    return true;
}

bool NavCrowd::warp(NavAgentId id, Vec3 position) {
    Impl& m = *impl_;
    Impl::Slot* s = m.slot(id);
    if (!s || !finite3(position)) return false;
    float nearest[3];
    const dtPolyRef ref =
        findNearestInBox(*m.crowd->getNavMeshQuery(), ptr(position),
                         ptr(m.settings.agentSearchHalfExtents), m.filter, nearest);
    // Up to here nothing has changed, which is what keeps a failed warp free of side effects.
    if (ref == 0) return false;
    // What dtCrowd::addAgent sets up, minus the slot allocation, so the id stays.
    dtCrowdAgent& ag = *m.editable(id);
    ag.corridor.reset(ref, nearest);
    // The cached walls, and below them the neighbours and corners, belong to the old place and
    // would steer the agent wrongly at the new one.
    ag.boundary.reset();
    ag.partial = false;
    ag.topologyOptTime = 0.0f;
    ag.targetReplanTime = 0.0f;
    ag.nneis = 0;
    ag.ncorners = 0;
    zeroMotion(ag);
    dtVcopy(ag.npos, nearest);
    ag.state = DT_CROWDAGENT_STATE_WALKING;
    s->remainingValid = false;
    // The corridor must already start at the new position, because the new request is planned from
    // there. If the destination can't be requested again, the path is dropped rather than left
    // pointing along the old route.
    if (s->hasDestination && !s->arrived) {
        const Vec3 destination = s->destination;
        if (!setDestination(id, destination)) resetPath(id);
    } else {
        m.crowd->resetMoveTarget(id.index);
    }
    return true;
}

void NavCrowd::update(float dt) {
    Impl& m = *impl_;
    // Written as a negated comparison so that NaN is turned away along with zero and negative
    // steps.
    if (!(dt > 0.0f) || !std::isfinite(dt)) return;
    m.crowd->update(dt, nullptr);

    for (int i = 0; i < m.highWater; ++i) {
        Impl::Slot& s = m.slots[std::size_t(i)];
        // The agent has moved, so the cached distance is out of date; remainingDistance() measures
        // again if asked.
        s.remainingValid = false;
        if (!s.used) continue;
        dtCrowdAgent& ag = *m.crowd->getEditableAgent(i);
        // Requires a finished route. While a request is pending the corners may lead only to the
        // end of a first partial stretch, which must not count as arrival.
        const bool moving = s.hasDestination && !s.arrived && !s.stopped &&
                            ag.targetState == DT_CROWDAGENT_TARGET_VALID;
        bool complete = false;
        const float corners = moving ? Impl::cornerDistance(ag, complete) : 0.0f;

        // Near the end Detour slows the pull of the path down to nothing, and two other pulls win:
        // velocity sampling keeps away from the mesh border (so a destination on it, like an
        // off-mesh point clamped onto it, is never reached) and separation keeps away from
        // agents parked nearby. Over the last stretch the agent follows its path without either;
        // overlapping agents are still pushed apart.
        const bool finalApproach =
            moving && complete &&
            corners <= std::max(kFinalApproachRadii * s.params.radius, kMinFinalApproach);
        // Parameters go to Detour only when the state flips, not on each step.
        if (finalApproach != s.finalApproach) {
            s.finalApproach = finalApproach;
            const dtCrowdAgentParams dp = toDetour(s.params, s.stopped, finalApproach);
            m.crowd->updateAgentParameters(i, &dp);
        }

        // Arrival: Detour slows agents down near the end but never ends a move request itself.
        if (!moving) continue;
        // With the default stopping distance of 0 an agent arrives within 0.05 m; with 2 it
        // arrives within 2 m.
        const float threshold = std::max(s.params.stoppingDistance, kArrivalDistance);
        // The corners cover at least the start of the path, so if they already exceed the
        // threshold the full length does too and the costlier corridor walk is skipped.
        if (corners > threshold) continue;
        const float remaining = complete ? corners : m.corridorDistance(ag);
        // Say the threshold is 2 m and the listed corners add up to 1.2 m but the whole route to 6
        // m: the agent walks on, and the 6 m are cached for remainingDistance().
        if (remaining > threshold) {
            s.remaining = remaining;
            s.remainingValid = true;
            continue;
        }
        m.crowd->resetMoveTarget(i);
        zeroMotion(ag);
        s.arrived = true;
        // Restored now rather than by the next update(), which steps Detour before it reaches this
        // loop; the parked agent would otherwise go one step without separation and avoidance.
        if (s.finalApproach) {
            s.finalApproach = false;
            const dtCrowdAgentParams dp = toDetour(s.params, s.stopped, false);
            m.crowd->updateAgentParameters(i, &dp);
        }
    }
}

Vec3 NavCrowd::position(NavAgentId id) const {
    return impl_->slot(id) ? toVec3(impl_->agent(id)->npos) : Vec3(0.0f);
}

Vec3 NavCrowd::velocity(NavAgentId id) const {
    return impl_->slot(id) ? toVec3(impl_->agent(id)->vel) : Vec3(0.0f);
}

// Reads the velocity after avoidance has adjusted it, where velocity() gives the one actually
// reached.
Vec3 NavCrowd::desiredVelocity(NavAgentId id) const {
    return impl_->slot(id) ? toVec3(impl_->agent(id)->nvel) : Vec3(0.0f);
}

Vec3 NavCrowd::steeringTarget(NavAgentId id) const {
    const Impl::Slot* s = impl_->slot(id);
    if (!s) return Vec3(0.0f);
    const dtCrowdAgent& ag = *impl_->agent(id);
    // Corners can outlive the path they were computed for, so hasPath() is asked before they are
    // used.
    if (!hasPath(id) || ag.ncorners == 0) return toVec3(ag.npos);
    return toVec3(&ag.cornerVerts[0]);
}

std::optional<Vec3> NavCrowd::destination(NavAgentId id) const {
    const Impl::Slot* s = impl_->slot(id);
    if (!s || !s->hasDestination) return std::nullopt;
    return s->destination;
}

NavAgentParams NavCrowd::params(NavAgentId id) const {
    const Impl::Slot* s = impl_->slot(id);
    return s ? s->params : NavAgentParams{};
}

bool NavCrowd::isStopped(NavAgentId id) const {
    const Impl::Slot* s = impl_->slot(id);
    return s && s->stopped;
}

// Needs agreement from both sides: the slot must have a destination not yet reached, and Detour
// must not have dropped or failed the request. A pending request counts as having a path.
bool NavCrowd::hasPath(NavAgentId id) const {
    const Impl::Slot* s = impl_->slot(id);
    if (!s || !s->hasDestination || s->arrived) return false;
    const unsigned char state = impl_->agent(id)->targetState;
    return state != DT_CROWDAGENT_TARGET_NONE && state != DT_CROWDAGENT_TARGET_FAILED &&
           state != DT_CROWDAGENT_TARGET_VELOCITY;
}

bool NavCrowd::pathPending(NavAgentId id) const {
    const Impl::Slot* s = impl_->slot(id);
    return s && s->hasDestination && !s->arrived && pendingState(impl_->agent(id)->targetState);
}

// Waits for the request to finish, since the flag does not describe the final route before then.
bool NavCrowd::isPathPartial(NavAgentId id) const {
    return hasPath(id) && !pathPending(id) && impl_->agent(id)->partial;
}

float NavCrowd::remainingDistance(NavAgentId id) const {
    const Impl::Slot* s = impl_->slot(id);
    if (!s || !s->hasDestination || s->arrived) return 0.0f;
    const dtCrowdAgent& ag = *impl_->agent(id);
    // Infinity keeps a test such as "remaining < 1" from passing before a route is known or after
    // it has failed.
    if (ag.targetState != DT_CROWDAGENT_TARGET_VALID) return std::numeric_limits<float>::infinity();
    // Several calls between two updates measure the path once; the cache fields are mutable so
    // this const method can fill them.
    if (!s->remainingValid) {
        s->remaining = impl_->pathDistance(ag);
        s->remainingValid = true;
    }
    return s->remaining;
}

bool NavCrowd::isOnMesh(NavAgentId id) const {
    if (!impl_->slot(id)) return false;
    const dtCrowdAgent& ag = *impl_->agent(id);
    // An agent can lose its footing after it was added, when Detour no longer finds a valid
    // polygon for it, so a live id alone is not enough.
    return ag.active && ag.state != DT_CROWDAGENT_STATE_INVALID && ag.corridor.getFirstPoly() != 0;
}

}  // namespace engine
