#pragma once
// Agents walking on a navigation mesh, steered together by DetourCrowd: path following, local
// avoidance and separation. One NavCrowd per mesh; a NavMeshAgent component owns one agent.
//
// Agent state as a caller sees it:
// - setDestination snaps the point onto the mesh and asks for a path; pathPending() is true
//   until a later update() has planned the whole route (long routes take a few updates, the
//   agent walks the first part meanwhile). An unreachable destination gives a partial path to
//   the reachable point closest to it.
// - hasPath() is true from setDestination until the agent arrives (its remaining distance
//   falls to the stopping distance, or to kArrivalDistance), the request fails or resetPath.
//   Arrival clears the move target and the velocity. Over the last metres (three radii, at
//   least 1 m) an agent drops avoidance and separation and follows its path, so destinations by
//   walls and beside parked agents are reached.
// - setStopped(true) zeroes the velocity and holds the agent where it is, keeping its path;
//   false lets it walk on. Other agents can still push a stopped agent aside.
// - update(0) changes nothing (a paused game).

#include <cstdint>
#include <memory>
#include <optional>

#include "engine/math/Types.h"

namespace engine {

class NavMesh;

enum class NavAvoidance : std::uint8_t {
    None,  // no velocity sampling: agents only separate and collide
    Low,
    Medium,  // the default
    High,
};

struct NavAgentParams {
    float radius = 0.5f;            // [m] [0, NavCrowdSettings::maxAgentRadius]
    float height = 2.0f;            // [m] [> 0]
    float maxSpeed = 3.5f;          // [m/s] [>= 0]
    float maxAcceleration = 8.0f;   // [m/s^2] [>= 0]
    float separationWeight = 2.0f;  // push away from close neighbours [>= 0; 0 = off]
    // The agent arrives (hasPath turns false) this far from its destination, measured along
    // the path. [m] [>= 0]
    float stoppingDistance = 0.0f;
    NavAvoidance avoidance = NavAvoidance::Medium;
    bool anticipateTurns = true;  // start turning before a corner
};

struct NavCrowdSettings {
    int maxAgents = 128;          // [1, 4096]
    float maxAgentRadius = 1.0f;  // [m] [> 0] the largest radius addAgent accepts
    // addAgent and warp succeed only with a polygon within this box around the position. [m]
    Vec3 agentSearchHalfExtents{1.0f, 2.0f, 1.0f};
    // setDestination snaps to the closest polygon within this box. [m]
    Vec3 destinationSearchHalfExtents{5.0f, 10.0f, 5.0f};
};

// Names one agent of one crowd. Ids of removed agents stay invalid when the slot is reused.
struct NavAgentId {
    std::int32_t index = -1;
    std::uint32_t generation = 0;

    friend bool operator==(NavAgentId, NavAgentId) = default;
};

class NavCrowd {
public:
    // An agent this close to its destination (along the path) has arrived. [m]
    static constexpr float kArrivalDistance = 0.05f;

    // The mesh must outlive the crowd. Fails (nothing) on bad settings, with a log line.
    static std::optional<NavCrowd> create(NavMesh& mesh, const NavCrowdSettings& settings = {});

    NavCrowd(NavCrowd&&) noexcept;
    NavCrowd& operator=(NavCrowd&&) noexcept;
    ~NavCrowd();

    int capacity() const;
    int agentCount() const;

    // Places an agent at the closest mesh point within the agent search box. Nothing when no
    // polygon lies in that box (the caller's agent is then "not on the mesh"), when the crowd is
    // full, or for params out of their limits (with a log line).
    std::optional<NavAgentId> addAgent(Vec3 position, const NavAgentParams& params = {});
    bool removeAgent(NavAgentId id);
    bool contains(NavAgentId id) const;

    // False when no polygon lies within the destination search box (the agent then carries on
    // with what it was doing) or for an unknown id.
    bool setDestination(NavAgentId id, Vec3 destination);
    // Forgets the destination; the agent slows down and stands.
    void resetPath(NavAgentId id);
    void setStopped(NavAgentId id, bool stopped);
    bool setParams(NavAgentId id, const NavAgentParams& params);
    // Moves the agent to the closest mesh point within the agent search box, dropping its
    // velocity and replanning its path from there. False (agent unchanged) when there is none.
    bool warp(NavAgentId id, Vec3 position);

    // Steps every agent by dt seconds. [s] [dt <= 0 does nothing]
    void update(float dt);

    // Readers return zero / false / default for an unknown id.
    Vec3 position(NavAgentId id) const;
    Vec3 velocity(NavAgentId id) const;
    // The velocity steering asks for this step, after avoidance (before acceleration limits).
    Vec3 desiredVelocity(NavAgentId id) const;
    // The next corner of the path the agent heads for (its position when it has none).
    Vec3 steeringTarget(NavAgentId id) const;
    std::optional<Vec3> destination(NavAgentId id) const;  // as given to setDestination
    NavAgentParams params(NavAgentId id) const;
    bool isStopped(NavAgentId id) const;
    bool hasPath(NavAgentId id) const;
    bool pathPending(NavAgentId id) const;
    // The destination cannot be reached; the path ends at the closest reachable point.
    bool isPathPartial(NavAgentId id) const;
    // Along the path's corners to its end [m]: 0 without a path or after arrival, +infinity
    // while the path is pending or after a failed request.
    float remainingDistance(NavAgentId id) const;
    bool isOnMesh(NavAgentId id) const;

    struct Impl;

private:
    friend struct NavDetourAccess;
    explicit NavCrowd(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
