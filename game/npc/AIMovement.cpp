// Movement: standing watch, patrolling, travelling, the speed-to-animation mapping, footsteps and
// the model's yaw offset.
#include <string>

#include "engine/anim/AnimatorComponent.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/math/Math.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Collider.h"
#include "game/npc/AI.h"
#include "kit/npc/NPCRegistry.h"
#include "kit/npc/WaypointGroup.h"
#include "kit/player/PlayerWalker.h"

namespace game {

using namespace engine;

namespace {
constexpr float kPassWait = 0.3f;    // seconds between passes of the mode routines
constexpr float kYawSpeed = 180.0f;  // degrees a second of the model's yaw offset

// Height is left out and the rest is rounded: x 12.6 and z -3.4 give "ordered to (13, -3)".
std::string orderedReason(const Vec3& p) {
    return "ordered to (" + std::to_string(static_cast<int>(std::lround(p.x))) + ", " +
           std::to_string(static_cast<int>(std::lround(p.z))) + ")";
}
}  // namespace

// H2, H3: the effective attack range and, once, no collisions with the player capsule.
void AI::passHead() {
    const float now = Time::time();
    // For 6 s after being attacked the NPC reaches six times as far, 180 instead of 30 with the
    // defaults. The initial attackedTime of -16 keeps a fresh NPC from counting as attacked at
    // time 0.
    attackRangeAmt = now < attackedTime + 6.0f ? attackRange * 6.0f : attackRange;
    if (playerObj && playerObj->activeInHierarchy() && !collisionState && FPSWalker &&
        FPSWalker->capsule) {
        for (const Ref<Collider>& c : colliders)
            if (c) Physics::ignoreCollision(*c, *FPSWalker->capsule);
        // Set only once the player and its capsule were there, so the attempt repeats on later
        // passes until then.
        collisionState = true;
    }
}

// Callers set speedAmt first. The destination must be given before SetSpeed, which shows walking
// or running only when the agent has a path or one is pending.
void AI::TravelToPoint(const Vec3& position) {
    if (!attackFinished) return;  // a shot in progress holds the NPC where it is
    if (agent) {
        agent->setDestination(position);
        agent->isStopped = false;
        agent->speed = speedAmt;
    }
    SetSpeed(speedAmt);
}

// Changes the animation state and the footstep interval, not the agent's own speed. With walkSpeed
// 1 and runSpeed 6, a speed of 6 runs and exactly 1 walks, since the run test is strict. A
// positive speed without a path counts as standing.
void AI::SetSpeed(float speed) {
    // A destination just asked for counts as a path: the crowd plans it in its next update.
    const bool hasPath = agent && (agent->hasPath() || agent->pathPending());
    if (speed > walkSpeed && hasPath) {
        setAnimState(2);
        stepInterval = runStepTime;
    } else if (speed > 0.0f && hasPath) {
        setAnimState(1);
        stepInterval = walkStepTime;
    } else {
        // The idle state waits until the shot and the time after it are over. The interval of -1
        // is set regardless, which silences the footsteps and selects the idle yaw.
        if (attackFinished && attackTime < Time::time()) setAnimState(0);
        stepInterval = -1.0f;
    }
}

void AI::stopMoving() {
    speedAmt = 0.0f;
    if (agent) agent->isStopped = true;
    SetSpeed(0.0f);
    if (attackFinished && attackTime < Time::time()) setAnimState(0);
}

// Walks the list back and forth, with countBackwards holding the direction between calls: three
// waypoints give 0, 1, 2, 1, 0, 1. An index outside the list gives null, which Patrol answers by
// standing watch. The caller must have checked waypointGroup.
Transform* AI::PickNextWaypoint(Transform* /*currentWaypoint*/, int curWaypointNumber) {
    const auto& list = waypointGroup->waypoints;
    const int c = static_cast<int>(list.size());
    const int n = curWaypointNumber;
    auto entry = [&](int i) -> Transform* {
        return i >= 0 && i < c ? list[static_cast<std::size_t>(i)].get() : nullptr;
    };
    if (countBackwards) {
        if (n == 0) {
            countBackwards = false;
            return entry(1);
        }
        return entry(n - 1);
    }
    if (n < c - 1) return entry(n + 1);
    countBackwards = true;
    return entry(n - 1);
}

// Follows the player: stops within the arrival distance, runs beyond twice it, and in between
// keeps its speed but walks once 2 s have passed since it last chose to run.
bool AI::followThePlayer(bool initAnim) {
    if (!playerObj) {
        stopMoving();
        return false;
    }
    const float now = Time::time();
    const Vec3 p = playerObj->transform().position();
    const float d = math::distance(p, transform().position());
    // With the default 2.5 the NPC stops at up to 2.5 units and runs beyond 5. The band between,
    // with its 2 s delay, keeps it from flipping between running and walking when the player
    // hovers around 5.
    if (d > pickNextDestDist) {
        if (d > 2.0f * pickNextDestDist) {
            speedAmt = runSpeed;
            lastRunTime = now;
        } else if (lastRunTime + 2.0f < now) {
            speedAmt = walkSpeed;
        }
        if (initAnim) InitializeAnim();
        TravelToPoint(p);
        return true;
    }
    stopMoving();
    return false;
}

// Runs until the NPC starts hunting. It then starts the next routine without awaiting it and
// returns, so one mode routine replaces the other instead of nesting in it.
Routine AI::StandWatch() {
    for (;;) {
        if (huntPlayer) {
            start(SpawnNPC(), "SpawnNPC");
            co_return;
        }
        // Comes first in the pass because attackRangeAmt, set here, is what the registry search
        // below receives.
        passHead();
        CanSeeTarget();
        if ((target && targetVisible) || heardPlayer || heardTarget) {
            co_await start(AttackTarget(), "AttackTarget");
        } else if (NPCRegistryComponent) {
            NPCRegistryComponent->findClosestTarget(gameObject(), *this, transform().position(),
                                                    attackRangeAmt, factionNum);
        }
        if (attackTime < Time::time()) {
            // An ordered move wins over following here: with both flags set the NPC holds
            // startPosition.
            if (!followPlayer || orderedMove) {
                if (orderedMove) {
                    if (mode() != NpcMode::HoldingPosition)
                        enterMode(NpcMode::HoldingPosition, orderedReason(startPosition));
                } else if (mode() != NpcMode::StandingWatch) {
                    enterMode(NpcMode::StandingWatch,
                              followed ? "sent by a move trigger" : "at its post");
                }
                // The arrival distance leaves slack around the post, so a small displacement does
                // not send the NPC walking back.
                if (math::distance(startPosition, transform().position()) > pickNextDestDist) {
                    speedAmt = orderedMove ? runSpeed : walkSpeed;
                    InitializeAnim();
                    TravelToPoint(startPosition);
                } else {
                    stopMoving();
                }
            } else {
                if (mode() != NpcMode::Following)
                    enterMode(NpcMode::Following, "ordered to follow");
                followThePlayer(true);
            }
        }
        if (animInit)
            co_await NextFrame{};
        else
            co_await WaitSeconds{kPassWait};
    }
}

// Each pass checks for arrival, then looks for targets, then moves. Ending the patrol, losing the
// route and starting to hunt all hand over to another routine and return.
Routine AI::Patrol() {
    if (mode() != NpcMode::Patrolling) enterMode(NpcMode::Patrolling, "has a waypoint group");
    for (;;) {
        if (huntPlayer) {
            start(SpawnNPC(), "SpawnNPC");
            co_return;
        }
        // Also catches a null waypoint returned by PickNextWaypoint on the pass before.
        if (!curWayPoint || !waypointGroup) {
            start(StandWatch(), "StandWatch");
            co_return;
        }
        // Read before the waypoint may advance, so on the pass that arrives the NPC is still sent
        // to the old point, and the new one takes effect on the next pass.
        const Vec3 w = curWayPoint->position();
        const float d = math::distance(w, transform().position());
        const auto& list = waypointGroup->waypoints;
        const int c = static_cast<int>(list.size());
        int n = 0;
        // The index is looked up afresh each pass. A waypoint listed twice resolves to its first
        // place, and one not in the list counts as index 0.
        for (int i = 0; i < c; ++i)
            if (list[static_cast<std::size_t>(i)].get() == curWayPoint.get()) {
                n = i;
                break;
            }

        bool endPatrol = false;
        if (patrolOnce && n == c - 1) {
            endPatrol = d < pickNextDestDist;
        } else if (d < pickNextDestDist) {
            // A single waypoint leaves nowhere to go next, so reaching it ends the patrol even
            // without patrolOnce.
            if (c == 1) {
                endPatrol = true;
            } else {
                curWayPoint = PickNextWaypoint(curWayPoint.get(), n);
                // A spawned NPC may run to its first waypoint, but walks from there on.
                if (spawned) walkOnPatrol = true;
            }
        }
        if (endPatrol) {
            speedAmt = 0.0f;
            // StandWatch returns the NPC to startPosition, so the last waypoint becomes its post.
            // Entering the mode here keeps this reason in the trace, because StandWatch does not
            // enter a mode that is already current.
            startPosition = w;
            enterMode(NpcMode::StandingWatch, "end of its patrol");
            start(StandWatch(), "StandWatch");
            co_return;
        }

        passHead();
        CanSeeTarget();
        if ((target && targetVisible) || heardPlayer || heardTarget) {
            co_await start(AttackTarget(), "AttackTarget");
            co_await WaitSeconds{kPassWait};
            // Starts the pass over, so the hunting flag and the waypoint are checked again after a
            // fight that may have changed them.
            continue;
        }
        if (NPCRegistryComponent)
            NPCRegistryComponent->findClosestTarget(gameObject(), *this, transform().position(),
                                                    attackRangeAmt, factionNum);
        if (attackTime >= Time::time()) {
            co_await WaitSeconds{kPassWait};
            continue;
        }
        // Equal flags mean the route: neither order is given, or both are. The two branches below
        // therefore each handle exactly one order.
        if (orderedMove == followPlayer) {
            if (mode() != NpcMode::Patrolling) enterMode(NpcMode::Patrolling, "back on its route");
            speedAmt = walkOnPatrol ? walkSpeed : runSpeed;
            TravelToPoint(w);
        } else if (followPlayer) {
            if (mode() != NpcMode::Following) enterMode(NpcMode::Following, "ordered to follow");
            // Passes false because this loop waits a fixed 0.3 s and does not pace itself by
            // animInit as StandWatch does.
            followThePlayer(false);
        } else {
            if (mode() != NpcMode::HoldingPosition)
                enterMode(NpcMode::HoldingPosition, orderedReason(startPosition));
            if (math::distance(startPosition, transform().position()) > pickNextDestDist) {
                speedAmt = runSpeed;
                TravelToPoint(startPosition);
            } else {
                stopMoving();
                // Once the ordered place is reached StandWatch takes over for good; orderedMove is
                // still set, so it goes on holding the position.
                start(StandWatch(), "StandWatch");
                co_return;
            }
        }
        co_await WaitSeconds{kPassWait};
    }
}

// SetSpeed controls this loop through stepInterval alone. A change from walking to running is
// heard only after the wait already under way.
Routine AI::PlayFootSteps() {
    for (;;) {
        if (!footSteps.empty() && stepInterval > 0.0f && footstepsFx) {
            AudioSource& fx = *footstepsFx;
            fx.pitch = 1.0f;
            fx.volume = footStepVol;
            fx.clip = footSteps[static_cast<std::size_t>(
                Random::range(0, static_cast<int>(footSteps.size())))];
            fx.play();
        }
        if (stepInterval > 0.0f)
            co_await WaitSeconds{stepInterval};
        else
            co_await NextFrame{};
    }
}

Routine AI::UpdateModelYaw() {
    for (;;) {
        // The footstep interval doubles as the sign of movement, so the yaw changes together with
        // the walk and run states. At 180 degrees a second, an offset of 90 degrees takes half a
        // second.
        const float goal = stepInterval > 0.0f ? movingYaw : idleYaw;
        yawAmt = math::moveTowards(yawAmt, goal, kYawSpeed * Time::deltaTime());
        // Only the animated child is turned, so the NPC's own heading, which aiming uses, stays as
        // it is.
        if (objectWithAnims) objectWithAnims->setLocalRotation(math::angleAxis(yawAmt, kVecUp));
        co_await NextFrame{};
    }
}

}  // namespace game
