// Combat: the attack routine, the shot cycle, turning towards a point, taunts and alerts.
#include <string>

#include "engine/anim/AnimatorComponent.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/math/Math.h"
#include "engine/nav/NavMeshAgent.h"
#include "game/npc/AI.h"
#include "kit/npc/NPCAttack.h"
#include "kit/player/PlayerWalker.h"

namespace game {

using namespace engine;

namespace {
constexpr float kSearchFor = 6.0f;  // seconds a lost target is searched for
}

// The taunt clock restarts before the early return, so an attempt with no audio source or no clips
// still holds off the next taunt for tauntDelay seconds. The empty check also protects the random
// index below, which needs at least one clip.
void AI::playVocal(const std::vector<std::string>& clips, float volume) {
    lastTauntTime = Time::time();
    if (!vocalFx || clips.empty()) return;
    AudioSource& fx = *vocalFx;
    fx.volume = volume;
    fx.pitch = Random::range(0.94f, 1.0f);
    fx.spatialBlend = 1.0f;
    fx.clip = clips[static_cast<std::size_t>(Random::range(0, static_cast<int>(clips.size())))];
    fx.play();
}

// The watch loops await this routine, so watching or patrolling stands still until it returns. It
// runs one pass after another, and its exits enter GivingUp with a reason for the trace.
Routine AI::AttackTarget() {
    enterMode(NpcMode::Attacking, perceived_);
    for (;;) {
        // 1. The first second of a scene is for getting in place.
        if (Time::timeSinceLevelLoad() < 1.0f) co_await WaitSeconds{1.0f};
        float now = Time::time();

        // 2. The engagement is over when the target is gone.
        if (!target ||
            (TargetAIComponent && !TargetAIComponent->isActiveAndEnabled() && !huntPlayer)) {
            // The watch loops start an attack on either heard flag alone, so a stale one would
            // bring the NPC straight back here.
            heardPlayer = heardTarget = damaged = false;
            TargetAIComponent = nullptr;
            timeout = 0.0f;
            enterMode(NpcMode::GivingUp, "its target is gone");
            co_return;
        }

        // 3, 4. Taunts, never before the alert of this engagement.
        if (now > lastTauntTime + tauntDelay) {
            // A failed draw leaves lastTauntTime alone, so once tauntDelay has passed the chance
            // is drawn again on each pass until a taunt plays.
            const float draw = Random::value();
            if (draw < tauntChance && (alertTaunt || alertSnds.empty()) && !tauntSnds.empty())
                playVocal(tauntSnds, tauntVol);
        }
        // playVocal also resets lastTauntTime, so the first taunt comes at least tauntDelay after
        // the alert and does not cut it off.
        if (!alertTaunt && !alertSnds.empty()) {
            playVocal(alertSnds, alertVol);
            alertTaunt = true;
        }

        // 5, 6. Chase what was heard; let go of what is out of range.
        const float dist = math::distance(transform().position(), target->position());
        if (huntPlayer) {
            InitializeAnim();
            target = playerTransform;
            speedAmt = runSpeed;
            if (playerTransform) TravelToPoint(playerTransform->position());
            // With no player transform the next pass ends at step 2, so this continue cannot spin
            // without yielding.
            if (!target) continue;
        } else {
            if (heardPlayer && (targetIsPlayer() || targetIsLean())) {
                InitializeAnim();
                speedAmt = runSpeed;
                SearchTarget(target->position());
            }
            if (heardTarget) {
                InitializeAnim();
                speedAmt = runSpeed;
                SearchTarget(target->position());
            }
            // The distance was measured at the start of the pass. passHead does not run while the
            // watch loops await this routine, so it does not refresh attackRangeAmt during the
            // engagement. A hunting NPC skips this test and never gives up over distance.
            if (dist > attackRangeAmt) {
                target = nullptr;
                speedAmt = walkSpeed;
                enterMode(NpcMode::GivingUp, "its target is out of range");
                co_return;
            }
        }

        // 7, 8. Aim where the target is and look.
        if (pursueTarget && FPSWalker && FPSWalker->leanObj)
            lastVisibleTargetPosition = FPSWalker->leanObj->transform().position();
        else
            lastVisibleTargetPosition = aimPointOf(*target);
        CanSeeTarget();
        now = Time::time();

        bool shot = false;
        if (targetVisible) {
            // 9. In sight: chase from afar, turn and stop within range, shoot when facing it.
            if (mode() != NpcMode::Attacking) enterMode(NpcMode::Attacking, perceived_);
            // Each pass with the target in sight pushes the deadline on: last seen at 100 s, the
            // search ends at 106 s.
            timeout = now + kSearchFor;
            if (dist > shootRange) {
                // A hunting NPC already got its destination from TravelToPoint above.
                if (!huntPlayer) SearchTarget(lastVisibleTargetPosition);
            } else {
                // The turn runs beside this loop instead of being awaited, and `turning` keeps a
                // second one from starting while it lasts.
                if (!turning)
                    start(RotateTowards(lastVisibleTargetPosition, 20.0f, 2.0f, true),
                          "RotateTowards");
                speedAmt = 0.0f;
                SetSpeed(0.0f);
                if (agent) agent->speed = 0.0f;
            }
            InitializeAnim();
            // Only the stored speed goes back to running, ready for the next chase; the agent
            // itself keeps the zero speed set above until it is told to travel again.
            speedAmt = runSpeed;
            const Vec3 v =
                lastVisibleTargetPosition - (transform().position() + transform().up() * eyeHeight);
            // Height is dropped, so only the heading counts, not whether the target stands above
            // or below. With the default 3 degrees, a target 10 units ahead and 0.4 aside (about
            // 2.3 degrees) is shot at, while one 0.6 aside (about 3.4) needs more turning.
            const float angle = math::angle(Vec3{v.x, 0.0f, v.z}, transform().forward());
            if (dist < shootRange && angle < shootAngle) {
                if (attackFinished) {
                    // Awaiting the shot holds the loop for its whole length. `now` is older than
                    // the shot afterwards, and `shot` keeps step 10 from judging the timeout by it
                    // in this pass.
                    co_await start(Shoot(), "Shoot");
                    shot = true;
                } else {
                    speedAmt = 0.0f;
                    SetSpeed(0.0f);
                    if (agent) agent->isStopped = true;
                }
            }
        }
        if (!shot && !targetVisible && !huntPlayer && attackFinished) {
            // 10. Out of sight: search for a while, then give up.
            if (timeout <= now) {
                // Clearing alertTaunt lets the next engagement open with an alert again.
                heardTarget = heardPlayer = alertTaunt = false;
                speedAmt = 0.0f;
                SetSpeed(0.0f);
                if (agent) agent->isStopped = true;
                target = nullptr;
                enterMode(NpcMode::GivingUp, "lost its target for 6 s");
                co_return;
            }
            // The check keeps the trace to one entry per search instead of one per pass.
            if (mode() != NpcMode::Searching)
                enterMode(NpcMode::Searching, "lost sight of its target");
            InitializeAnim();
            speedAmt = runSpeed;
            SetSpeed(runSpeed);
            SearchTarget(lastVisibleTargetPosition);
        }
        // 11.
        if (animInit)
            co_await NextFrame{};
        else
            co_await WaitSeconds{0.3f};
    }
}

// While attackFinished is false, TravelToPoint refuses to move the NPC and SetSpeed does not put
// the idle state over the attack state, so it is cleared before anything else happens.
Routine AI::Shoot() {
    speedAmt = 0.0f;
    attackFinished = false;
    SetSpeed(0.0f);
    if (agent) agent->isStopped = true;
    setAnimState(3);
    if (AnimatorComponent) AnimatorComponent->setTrigger("Attack");
    co_await WaitSeconds{delayShootTime};
    if (NPCAttackComponent) NPCAttackComponent->fire();
    if (cancelAttackTaunt && vocalFx) vocalFx->stop();
    // This outlasts the shot: until it passes, the watch loops give no movement and the idle state
    // is held back.
    attackTime = Time::time() + 2.0f;
    // With the default delay of 0.35 s and no shotDuration, the NPC fires at 0.35 s and is free
    // again between 0.7 and 1.45 s after the start. The random part keeps the rhythm uneven.
    co_await WaitSeconds{delayShootTime + Random::range(shotDuration, shotDuration + 0.75f)};
    attackFinished = true;
}

// The position is taken by value because the routine outlives the call that starts it and also
// overwrites it. The turn does not end on facing the point; it keeps tracking until turnTimer runs
// out or cancelRotate is set.
Routine AI::RotateTowards(Vec3 position, float rotationSpeed, float turnTimer, bool attacking) {
    const float startTime = Time::time();
    SetSpeed(0.0f);
    if (agent) agent->isStopped = true;
    while (Time::time() < startTime + turnTimer && !cancelRotate) {
        turning = true;
        Vec3 a;
        if (pursueTarget && FPSWalker && FPSWalker->leanObj) {
            position = FPSWalker->leanObj->transform().position();
            a = lastVisibleTargetPosition;
        } else {
            // When attacking, the aim is read again each frame and follows a moving target;
            // otherwise the turn goes to the fixed point passed in.
            if (target && attacking && (targetIsPlayer() || targetAiEnabled()))
                a = aimPointOf(*target);
            else
                a = position;
            lastVisibleTargetPosition = a;
        }
        const Vec3 d = a - transform().position();
        if (d.x == 0.0f || d.z == 0.0f) break;
        const Quat want = math::lookRotation(Vec3{d.x, 0.0f, d.z});
        // The turn covers a share of the remaining angle each frame: at 60 frames a second a speed
        // of 20 gives a third, so a 90 degree gap shrinks to 60, then 40.
        const Quat turned =
            math::slerp(transform().rotation(), want, rotationSpeed * Time::deltaTime());
        // Only the yaw is kept, so the body stays upright.
        transform().setRotation(math::fromEuler(0.0f, math::toEuler(turned).y, 0.0f));
        co_await NextFrame{};
    }
    // A cancel request is used up here, so it does not also stop the next turn.
    cancelRotate = false;
    turning = false;
}

}  // namespace game
