#pragma once
// An enemy's health. Hits and explosions lower hitPoints; the first time they fall to 0 or below
// after a hit, the enemy dies exactly once: DieFunction is called on the first death handler of
// this object (kit::DeathHandler, the mission's Die; logged when there is none), every
// collider below the enemy is switched off so later shots pass through, its soldier behaviour and
// navigation agent stop, and the body drops over `dropTime`. Later hits change nothing.

#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/math/Types.h"

namespace kit {

class EnemyHealth : public engine::Behaviour {
public:
    float hitPoints = 100.0f;
    float maxHitPoints = 100.0f;
    float dropTime = 0.6f;  // seconds the body takes to fall over
    engine::Ref<engine::Transform> body;  // the part that falls over; this object when empty

    bool dead = false;
    int deathCalls = 0;     // how often DieFunction was called (0 or 1)
    float lastHitTime = -10.0f;
    engine::Vec3 lastAttackerPos{0.0f};

    // Damage from a shot or an explosion; `from` is where it came from.
    void applyDamage(float amount, const engine::Vec3& from, bool explosion = false);
    void ApplyDamage(float amount) { applyDamage(amount, transform().position()); }

private:
    void die();
    engine::Quat dropFrom_{1.0f, 0.0f, 0.0f, 0.0f};
};

// A hit box: a collider on a part of an enemy, tagged "HitBox" on the HitBox layer, that passes
// damage times its multiplier to its owner (head 10, body 1, limbs less). A head's template is
// copied by the player's weapon on a headshot (see WeaponBehavior).
class HitBox : public engine::Behaviour {
public:
    float damageMultiplier = 1.0f;
    engine::Ref<engine::GameObject> headshotTemplate;
    engine::Ref<EnemyHealth> owner;  // found in the parents when empty

    void Awake() override;
    // Damage times the multiplier to the owner; false without an owner.
    bool takeDamage(float amount, const engine::Vec3& from);
    EnemyHealth* resolveOwner();
};

// Area damage around `center`: full at the centre, falling off linearly to 0 at `radius`, to every
// enemy (once each, whatever number of hit boxes are in range) and to the player body when close.
// Walls between the centre and a target block it. Returns how many took damage.
int applyExplosion(const engine::Vec3& center, float radius, float damage);

}  // namespace kit
