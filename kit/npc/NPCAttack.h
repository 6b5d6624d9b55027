#pragma once
// An NPC's gun. fire() is one attack: unless reloading or the last shot began less than
// `fireRate` ago, one shot from the NPC's eye point towards the agent's
// lastVisibleTargetPosition, spread inside `inaccuracy` degrees, cast against the agent's
// searchMask; the first thing hit that is not the NPC itself takes `damage` through its damage
// component (the player body, another NPC's damage component, a soldier's hit box). Muzzle
// flash, tracer and shot sound go with each shot. The rest of the burst follows on its own, one
// shot every `fireRate` seconds (the remainder carried across frames), while the agent's target
// is the player, the player's lean object or an enabled NPC.

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/math/Types.h"
#include "engine/physics/Physics.h"

namespace kit {

class NpcAgent;

class NPCAttack : public engine::Behaviour {
public:
    // ---- settings
    int burstSize = 3;
    float fireRate = 0.12f;  // seconds between shots
    float damage = 14.0f;
    float inaccuracy = 2.5f;  // cone half-angle, degrees
    float range = 120.0f;
    int bulletsPerClip = 30;
    float reloadTime = 2.0f;
    engine::Ref<engine::GameObject> muzzleFlash;  // copied at the muzzle per shot
    engine::Ref<engine::GameObject> tracer;       // copied along the shot, stretched to its length
    std::string fireSound;                        // clip played from the NPC per shot
    float fireVolume = 1.0f;

    // ---- state
    int bulletsLeft = 30;
    bool reloading = false;
    float reloadEndTime = 0.0f;
    float lastShotTime = -10.0f;
    int burstLeft = 0;
    int shotsFired = 0;
    int shotsHit = 0;

    void Awake() override;
    void Update() override;

    // One attack; false when reloading or too soon after the last shot.
    bool fire();
    void Fire() { fire(); }

private:
    bool targetStillValid(NpcAgent& ai);
    void shoot(NpcAgent& ai);
    double nextBurstShot_ = 0.0;
    std::vector<engine::RayHit> hits_;  // kept between shots
};

}  // namespace kit
