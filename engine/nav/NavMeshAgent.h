#pragma once
// The navigation agent component: one agent of the NavigationSystem's crowd, walking its object
// over the scene's navigation mesh.
//
// Placement: enabling the agent (also the first activation) puts it on the mesh at the closest
// mesh point within a small box around its object (NavCrowdSettings::agentSearchHalfExtents,
// 1 x 2 x 1 m each way) and moves the object there. With no polygon in that box, or no mesh in
// the scene, the agent is enabled but not on the mesh (isOnNavMesh() false): it does nothing
// until it is enabled again or warped. Disabling takes it off the mesh. When the system's mesh
// changes (a scene load), agents kept across the load are placed again on the new mesh.
//
// Each frame, in the navigation stage (after LateUpdate): changed fields reach the crowd, an
// object moved by code is warped to where it was put, the crowd steps by the scaled frame time
// (time scale 0 holds every agent), then each agent moves its object (updatePosition) and, while
// it moves, turns it to face its velocity at up to angularSpeed degrees a second
// (updateRotation). Fields take effect in that stage, so `agent.isStopped = true` in an Update
// holds the agent in the same frame.
//
// Path state follows NavCrowd (see NavCrowd.h): pathPending() until a crowd update has planned
// the route, hasPath() until arrival within stoppingDistance, remainingDistance() along the path.
//
// Fields, in registry order: radius, height, speed, angularSpeed, acceleration,
// stoppingDistance, isStopped, updatePosition, updateRotation. Operation by name: "ResetPath".

#include <cstdint>
#include <memory>
#include <optional>

#include "engine/core/Component.h"
#include "engine/core/ServiceLink.h"
#include "engine/core/SlotList.h"
#include "engine/math/Types.h"
#include "engine/nav/NavCrowd.h"

namespace engine {

class NavigationSystem;

class NavMeshAgent final : public Behaviour {
public:
    // ---- fields
    float radius = 0.5f;            // [m] [0, 2]
    float height = 2.0f;            // [m] [> 0]
    float speed = 3.5f;             // top speed [m/s]
    float angularSpeed = 120.0f;    // turning rate [degrees/s]
    float acceleration = 8.0f;      // [m/s^2]
    float stoppingDistance = 0.0f;  // arrival distance along the path [m]
    bool isStopped = false;         // hold where it is, keeping the path
    bool updatePosition = true;     // the agent moves its object
    bool updateRotation = true;     // the agent turns its object

    ~NavMeshAgent() override;

    // Asks for a path to the mesh point closest to `target` (within 5 x 10 x 5 m). False when the
    // agent is not on the mesh or no polygon lies near the target (the agent carries on).
    bool setDestination(const Vec3& target);
    // The destination asked for, or the object's position without one.
    Vec3 destination() const;
    void resetPath();
    // Moves the agent (and its object) to the closest mesh point within the placement box,
    // dropping its velocity; places an agent that is not on the mesh. False when there is none.
    bool warp(const Vec3& position);

    bool isOnNavMesh() const;
    bool hasPath() const;
    bool pathPending() const;
    bool isPathPartial() const;
    float remainingDistance() const;
    Vec3 velocity() const;
    Vec3 desiredVelocity() const;
    Vec3 steeringTarget() const;
    // Where the crowd has the agent (the object's position unless updatePosition is off).
    Vec3 nextPosition() const;

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class NavigationSystem;
    NavAgentParams params() const;
    NavCrowd* crowd() const;
    void place(NavigationSystem& system);
    void unplace(NavigationSystem& system);
    void beforeStep(NavigationSystem& system);
    void afterStep(float dt);
    void release();

    ServiceLink<NavigationSystem> system_;
    std::optional<NavAgentId> id_;  // on the crowd
    template <class, SlotOrder>
    friend class SlotList;
    int slot_ = -1;                 // in the system's list of enabled agents
    NavAgentParams applied_;        // what the crowd has
    bool appliedStopped_ = false;
    std::uint64_t poseVersion_ = 0;  // the transform as the agent last left it
    Vec3 posedAt_{0.0f};             // ... and its position then: turning the object is no move
    bool warnedOffMesh_ = false;
};

}  // namespace engine
