#pragma once

#include <string>
// The enemy package's soldier: a simple, solid fighter for the missions before the NPC agents.
//
//   Idle   → sees the player (range, field of view, line of sight through the search layers), hears
//            the player's gunfire, or is hit → Alert.
//   Alert  → turns to the player; after the reaction delay, while the player is visible, fires
//            bursts with inaccuracy; keeps a line of fire by moving on the navigation mesh
//            (closer when far or out of sight, holding when in its preferred band); forgets the
//            player after `forgetTime` out of sight and returns to Idle.
//
// Cover: an alerted soldier with a navigation agent takes the nearest free cover point (see
// CoverPoint) within `coverSearchRadius` that hides it from the player, crouches behind it, and
// stands (or steps out by the point's peek offset) to fire for `peekTime` between hiding spells
// of about `hideTime`. When the player gets round its cover, or it is hit twice there, it runs to
// another. The search scans only the active points (a handful per arena) at repath time, so its
// cost grows with the number of soldiers only. Without cover in reach it keeps its own slot
// round the player instead of running to the player's very spot, so soldiers do not bunch up.
//
// Perception runs at `thinkInterval` (staggered between soldiers), aiming and shooting every frame.
// With a navigation agent, aiming turns `model` (a child holding the hit boxes and the muzzle)
// rather than the object itself, which the agent owns while it walks; the model eases back to the
// walking direction when the player is out of sight.

#include <cstdint>

#include "engine/core/ActorRegistry.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/math/Types.h"

namespace engine {
class NavMeshAgent;
}

namespace kit {

class CoverPoint;
class EnemyHealth;
class PlayerBody;
class PlayerWalker;

class Soldier : public engine::Behaviour {
public:
    enum class State : int { Idle, Alert, Dead };

    // ---- settings
    float sightRange = 45.0f;
    float fieldOfView = 130.0f;      // full cone, degrees
    float hearingRange = 35.0f;
    float eyeHeight = 1.6f;          // above the object's origin (its feet)
    float reactionTime = 0.6f;       // from first sight to first shot
    int burstSize = 3;
    float shotInterval = 0.12f;
    float burstPause = 1.1f;
    float shotDamage = 22.0f;
    float inaccuracy = 2.5f;         // cone half-angle, degrees, at 10 m
    float turnSpeed = 300.0f;        // degrees per second
    float walkSpeed = 2.2f;
    float runSpeed = 4.2f;
    float preferredDistance = 14.0f;
    float repathInterval = 1.0f;
    float forgetTime = 10.0f;
    float thinkInterval = 0.1f;
    int searchMask = 0;              // 0: the NPC search layers
    bool useCover = true;
    float coverSearchRadius = 14.0f;
    float hideTime = 1.4f;                  // seconds behind cover between peeks (±20 %)
    float peekTime = 1.6f;                  // seconds out of cover to fire
    float crouchDepth = 0.55f;              // how far the model drops behind cover
    engine::Ref<engine::Transform> model;   // turns to aim; this object when empty (see below)
    engine::Ref<engine::Transform> muzzle;  // shots start here; the eye when empty
    engine::Ref<engine::GameObject> muzzleFlash;
    std::string fireSound;  // clip asset played (3D, from the soldier) at each shot

    // ---- state
    State state = State::Idle;
    bool targetVisible = false;
    bool heardPlayer = false;
    engine::Vec3 lastKnownPlayerPos{0.0f};
    float lastSeenTime = -100.0f;
    float firstSeenTime = -100.0f;
    int shotsFired = 0;
    int shotsHit = 0;
    bool inCover = false;  // at its cover point
    bool peeking = false;  // out of cover to fire
    int coverMoves = 0;    // times it left a cover for another under fire

    void Start() override;
    void Update() override;
    void OnDisable() override;

    // Called by its health when hit: turns on the attacker.
    void provoke(const engine::Vec3& from);
    engine::Vec3 eyePoint() const;

private:
    void think(float now);
    bool canSee(const engine::Vec3& aimPoint, float now);
    bool hears(float now);
    void turnTowards(const engine::Vec3& point, float dt);
    engine::Transform& aimTransform() const { return model ? *model : transform(); }
    void shootAt(const engine::Vec3& aimPoint);
    void move(float now);
    engine::Vec3 playerAimPoint() const;
    bool findPlayer();
    // Cover
    void takeCover(float now, const engine::Vec3& threat);
    CoverPoint* pickCover(const engine::Vec3& threat) const;
    void releaseCover();
    void updateCover(float now, float dt);
    engine::Vec3 playerEye() const;

    engine::Ref<engine::GameObject> player_;
    engine::Ref<PlayerBody> body_;
    engine::Ref<PlayerWalker> walker_;
    engine::Ref<engine::NavMeshAgent> agent_;
    engine::ActorLink playerLink_{"FPS Player"};
    engine::ActorLink weaponsLink_{"FPS Weapons"};
    float nextThink_ = 0.0f;
    float nextShot_ = 0.0f;
    int burstLeft_ = 0;
    float nextRepath_ = 0.0f;
    engine::Ref<CoverPoint> cover_;
    engine::Ref<CoverPoint> leftCover_;  // not taken again straight away
    float coverPhaseEnd_ = 0.0f;
    int hitsAtCover_ = 0;
    float crouch_ = 0.0f;     // 0 standing .. 1 crouched
    float slotAngle_ = 0.0f;  // its own bearing round the player when it has no cover
};

}  // namespace kit
