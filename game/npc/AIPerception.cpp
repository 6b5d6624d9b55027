// Perception: whom the agent is after and whether it can see or hear that target.
#include <cmath>

#include "engine/core/Time.h"
#include "engine/math/Math.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Collider.h"
#include "game/npc/AI.h"
#include "kit/player/KitLinks.h"
#include "kit/player/PlayerWalker.h"
#include "kit/player/PlayerWeapons.h"
#include "kit/player/WeaponBehavior.h"

namespace game {

using namespace engine;

namespace {
// Used both ways in time: timeout is set to now plus 6, while attackedTime is compared as a start.
// A hit at 10 counts until 16.
constexpr float kAlertFor = 6.0f;      // seconds a hit or a sighting keeps the agent alert
constexpr float kHeardShotFor = 2.0f;  // a player's shot is heard this long after it began
constexpr float kDropQuietFor = 2.5f;  // letting go of a carried object masks shots this long
constexpr float kBehindDot = -0.45f;   // about 116.7° off the facing
constexpr float kLeanNear = 2.0f;      // closer than this, a leaning player is just the player
constexpr float kLeanAmount = 0.1f;
}  // namespace

// The 1.8 fallback keeps the height usable without a walker. CanSeeTarget aims at a quarter of it,
// so 0.45 above the player's position.
float AI::playerCapsuleHeight() const {
    return FPSWalker ? FPSWalker->capsuleHeight() : 1.8f;
}

// Compares transforms by address, so a target that is the player's lean object is not "the player"
// here. Callers that mean either one ask targetIsLean as well.
bool AI::targetIsPlayer() const {
    return target && playerTransform && target.get() == playerTransform.get();
}

bool AI::targetIsLean() const {
    return target && FPSWalker && FPSWalker->leanObj &&
           target.get() == &FPSWalker->leanObj->transform();
}

bool AI::targetAiEnabled() const {
    return TargetAIComponent && TargetAIComponent->isActiveAndEnabled();
}

// Goes along the target's own up axis, so a tilted target moves the point sideways too. A
// targetEyeHeight of 0 gives the bare position, as used for the lean object.
Vec3 AI::aimPointOf(const Transform& t) const {
    return t.position() + t.up() * targetEyeHeight;
}

bool AI::capsuleOrLean(const Collider* c) const {
    if (!c || !FPSWalker) return false;
    return c == FPSWalker->capsule.get() || c == FPSWalker->leanCol.get();
}

// Picks the target first, then tests the line to it, since the test needs the targetEyeHeight that
// belongs to that choice. Early returns leave the remaining fields as the previous call set them.
void AI::CanSeeTarget() {
    const float now = Time::time();
    // 1. Just spawned: still finding its feet.
    if (now < spawnTime + 1.0f) return;

    // 2. A target that is gone.
    if ((TargetAIComponent && !TargetAIComponent->isActiveAndEnabled()) ||
        (target && !target->gameObject().activeInHierarchy())) {
        // Both references go together: target may be set without an AI component, and an AI
        // component that is switched off must not leave its transform behind as a target.
        TargetAIComponent = nullptr;
        target = nullptr;
        targetVisible = false;
        heardTarget = false;
        return;
    }

    const Vec3 eye = transform().position() + upVec * eyeHeight;

    // 3. The player: hearing and leaning. A friendly NPC ignores the player until provoked.
    const bool ignoresPlayer = factionNum == 1 && !playerAttacked;
    if (!ignoresPlayer && FPSWalker && FPSWalker->capsule && playerTransform) {
        const float capsuleHeight = playerCapsuleHeight();
        // One distance, from the eye to the player's quarter height, serves both the hearing range
        // and the lean tests.
        const float d =
            math::distance(eye, playerTransform->position() + upVec * (0.25f * capsuleHeight));
        bool checkLean = true;
        // A hunting agent is put back on the player in each call, whatever it was after, and needs
        // no shot to find him.
        if (huntPlayer) {
            target = playerTransform;
            targetEyeHeight = 0.25f * capsuleHeight;
        } else if (!heardPlayer) {
            kit::WeaponBehavior* weapon =
                PlayerWeaponsComponent ? PlayerWeaponsComponent->current() : nullptr;
            // An agent busy with another NPC is not drawn away by the player's shots.
            const bool quietTarget = !target || targetIsPlayer() || targetIsLean();
            if (weapon) WeaponBehaviorComponent = weapon;
            // Example: a shot begun at 10 is heard before 12. If the player dropped an object at
            // 9, shots stay masked up to 11.5, which leaves only the last half second.
            if (now > FPSWalker->dropTime + kDropQuietFor && d < listenRange && quietTarget &&
                weapon && now < weapon->shootStartTime + kHeardShotFor && !weapon->silentShots) {
                // A leaning target is kept as it is, because switching to the player's transform
                // would lose the leaning part.
                if (targetIsLean()) {
                    targetEyeHeight = 0.0f;
                    pursueTarget = true;
                } else {
                    target = playerTransform;
                    targetEyeHeight = 0.25f * capsuleHeight;
                }
                heardPlayer = true;
                timeout = now + kAlertFor;
                perceived_ = "heard the player shoot";
                // No sight test in this call. heardPlayer is now set, so the next call skips the
                // hearing branch and reaches it.
                return;
            }
        }
        if (checkLean && d < attackRangeAmt) {
            const float lean = std::fabs(FPSWalker->leanAmt);
            GameObject* leanObj = FPSWalker->leanObj.get();
            // The lean object becomes the target only for an agent already alerted by a hit or a
            // shot. An unaware one keeps aiming at the body.
            if (d > kLeanNear && lean > kLeanAmount && targetIsPlayer() && leanObj &&
                (now < attackedTime + kAlertFor || heardPlayer)) {
                targetEyeHeight = 0.0f;
                target = &leanObj->transform();
            }
            // Undoes the swap once the player is near or upright again. At a lean of exactly 0.1
            // beyond 2 units neither test holds, so the target stays as it is.
            if ((d < kLeanNear || lean < kLeanAmount) && targetIsLean()) {
                target = playerTransform;
                targetEyeHeight = 0.25f * capsuleHeight;
            }
        }
    }

    // 4. The line of sight.
    if (targetIsPlayer() || targetIsLean() || (target && targetAiEnabled())) {
        targetPos = aimPointOf(*target);
        const Vec3 to = targetPos - eye;
        targetDistance = math::magnitude(to);
        // With the eye exactly on the aim point there is no direction, and dividing by zero would
        // spoil the dot product and the ray.
        targetDirection = targetDistance > 0.0f ? to / targetDistance : Vec3{0.0f};
        // Out of range counts as blocked without casting a ray.
        if (targetDistance > attackRangeAmt) {
            targetVisible = false;
            sightBlocked = true;
            return;
        }
        Physics::raycastAll(eye, targetDirection, targetDistance,
                            static_cast<std::uint32_t>(searchMask), hits);
        sightBlocked = false;
        const bool player = targetIsPlayer();
        // Only a calm agent can miss a player behind it: a hunt, a recent alert or hit, a heard
        // shot or a sprinting player skips this. Directly behind gives a dot of -1 and is missed;
        // straight to the side gives 0 and goes on to the ray hits.
        if (!huntPlayer && now > timeout && now > attackedTime + kAlertFor && player &&
            !heardPlayer && !(FPSWalker && FPSWalker->sprintActive)) {
            if (math::dot(targetDirection, transform().forward()) < kBehindDot) {
                playerIsBehind = true;
                sightBlocked = true;
                targetVisible = false;
                return;
            }
        }
        playerIsBehind = false;
        const Transform& self = transform();
        // Hits are taken in list order and the first deciding one ends the loop. The agent's own
        // colliders are passed over, and a ray that meets nothing leaves the sight open.
        for (const RayHit& h : hits) {
            const Transform* t = h.transform();
            if (!t) continue;
            const bool onTarget = kit::belongsTo(*t, *target);
            if (!onTarget && !kit::belongsTo(*t, self)) {
                sightBlocked = true;
                break;
            }
            // Reached for hits on the target or on the agent itself. It keeps an unprovoked
            // friendly agent from seeing the player even when he is its target.
            if (ignoresPlayer && capsuleOrLean(h.collider())) {
                sightBlocked = true;
                break;
            }
            if (onTarget) {
                attackHit = h;
                break;
            }
        }
        if (!sightBlocked) {
            targetVisible = true;
            pursueTarget = targetIsLean();
            perceived_ = player || pursueTarget ? "saw the player" : "saw a hostile NPC";
            return;
        }
        // Sight failed, but a target NPC whose attackTime still lies ahead gives itself away
        // within listenRange. This extends the alert only; targetVisible still ends up false
        // below.
        if (TargetAIComponent && !huntPlayer && TargetAIComponent->attackTime > now &&
            math::distance(transform().position(), target->position()) < listenRange) {
            heardTarget = true;
            timeout = now + kAlertFor;
            perceived_ = "heard its target fire";
        }
    }
    // 5.
    targetVisible = false;
}

// Heads for the target's present position, not the argument. Nothing happens while an attack is
// unfinished or during a hunt. Without a valid target it ends the alert by clearing damaged and
// timeout.
void AI::SearchTarget(const Vec3& /*position*/) {
    if (!attackFinished) return;
    if (targetIsPlayer() || targetIsLean() || targetAiEnabled()) {
        if (!huntPlayer) {
            speedAmt = runSpeed;
            TravelToPoint(target->position());
        }
    } else {
        damaged = false;
        timeout = 0.0f;
    }
}

}  // namespace game
